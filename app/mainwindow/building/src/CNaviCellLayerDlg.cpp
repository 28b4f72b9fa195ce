/*
 * Two wizards that build a cell from a crystal file chosen on their first page. CNaviCellLayerDlg
 * stacks the repeated crystal with the document's system, while CNaviCellInfDlg makes the system
 * from the repeated crystal alone. In both, the multiplicity page points at the file page's
 * m_crystal, so it repeats whatever that page loaded last. Nothing is built until Execute, which
 * first refuses if the file page has no crystal and then passes on the values the pages hold.
 */
#include "VeltBuildingDialogs/CNaviCellLayerDlg.h"

#include "VeltBuilding/InfiniteChainCell.h"
#include "VeltBuilding/LayeredCell.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;
using Dir = CNaviCellLayerDirPg;
using Dist = CNaviCellLayerDistPg;

// WS_GROUP on the first axis button and on the first order button splits the five radio buttons
// into two independent choices. Without the second flag, choosing an order would clear the axis.
const bool registeredDir = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {Dir::IDD,
     "Direction",
     true,
     {{{0,
        Ctl::Group,
        "Stacking axis",
        0,
        {{{Dir::IDC_AXIS_A, Ctl::Radio, "&a", WS_GROUP}},
         {{Dir::IDC_AXIS_B, Ctl::Radio, "b"}},
         {{Dir::IDC_AXIS_C, Ctl::Radio, "&c"}}}}},
      {{0,
        Ctl::Group,
        "Order",
        0,
        {{{Dir::IDC_ABOVE, Ctl::Radio, "The layer goes ab&ove the system", WS_GROUP}},
         {{Dir::IDC_BELOW, Ctl::Radio, "The system goes above the &layer"}}}}},
      {{0, Ctl::Stretch}}}});

const bool registeredDist = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {Dist::IDD,
     "Distance",
     true,
     {{{0, Ctl::Static, "Gap between the blocks (Å):"}, {Dist::IDC_DISTANCE, Ctl::Edit, "", 0, {}, 100}},
      {{Dist::IDC_BOTH_SIDES, Ctl::Check, "A gap on both &sides of the upper block"}},
      {{0, Ctl::Stretch}}}});

CString Text(UINT id)
{
    return platform::LoadResourceString(id);
}

// The title is passed twice, so the page has the same text in both places.
void SetTexts(velt::wd::CSuperPropDlg& page, int step, UINT title, UINT desc)
{
    page.SetPage(step, Text(title), Text(title), Text(desc));
}

} // namespace

void CNaviCellLayerDirPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    // DDX_Radio takes the first button of a group and exchanges a zero-based index: a, b and c
    // give 0, 1 and 2 in m_nAxis, and above and below give 0 and 1 in m_nOrder. Reordering the
    // buttons in the template would change what the values mean.
    DDX_Radio(dx, IDC_AXIS_A, m_nAxis);
    DDX_Radio(dx, IDC_ABOVE, m_nOrder);
}

void CNaviCellLayerDistPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_DISTANCE, m_dDistance);
    DDX_Check(dx, IDC_BOTH_SIDES, m_nBothSides);
}

// ------------------------------------------------------------- layered

CNaviCellLayerDlg::CNaviCellLayerDlg(velt::doc::CZepDoc* doc, CWnd* parent)
    : CSuperWizDlg(parent), m_doc(doc), m_filePage(std::make_unique<CNaviCellLayerFilePg>(doc, this)),
      m_dirPage(this), m_distPage(this),
      m_multPage(std::make_unique<CNaviCellLayerMultPg>(doc, &m_filePage->m_crystal, this))
{
    SetDialogTitle(Text(IDS_TITLE));
    // Layer mode makes the file page compare the crystal's angles with the system's, and the page
    // cannot be left while they differ.
    m_filePage->m_nMode = CNaviCellLayerFilePg::MODE_LAYER;
    SetTexts(*m_filePage, 1, 6151, 6161);
    // The text ids do not follow the page order: this page is step 2 but uses 6153 and 6163, while
    // the direction page is step 3 and uses 6152 and 6162.
    SetTexts(*m_multPage, 2, 6153, 6163);
    SetTexts(m_dirPage, 3, 6152, 6162);
    SetTexts(m_distPage, 4, 6154, 6164);
    InsertPage(0, m_filePage.get(), CNaviCellLayerFilePg::IDD);
    InsertPage(1, m_multPage.get(), CNaviCellLayerMultPg::IDD);
    InsertPage(2, &m_dirPage, CNaviCellLayerDirPg::IDD);
    InsertPage(3, &m_distPage, CNaviCellLayerDistPg::IDD);
}

CNaviCellLayerDlg::~CNaviCellLayerDlg()
{
    // The pages' windows go with the frame's, before the pages themselves.
    DestroyWindow();
}

// Returns FALSE before the document is touched if no crystal is loaded or the user does not answer
// Yes. After that the stacking is planned from the crystal and the present system, and Apply is
// the one step here that is given the document to change.
int CNaviCellLayerDlg::Execute()
{
    if (!m_filePage->HasCrystal()) {
        AfxMessageBox(CNaviCellLayerFilePg::IDS_MSG_CRYSTAL_UNREADABLE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const CString question = platform::FormatC("%s\n%s", Text(IDS_CONFIRM).GetString(), Text(IDS_GO_ON).GetString()).c_str();
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    velt::building::LayerStacking s;
    s.axis = m_dirPage.m_nAxis;
    s.order = m_dirPage.m_nOrder;
    s.distance = m_distPage.m_dDistance;
    s.bothSides = m_distPage.m_nBothSides;
    s.counts[0] = m_multPage->m_na;
    s.counts[1] = m_multPage->m_nb;
    s.counts[2] = m_multPage->m_nc;
    const velt::building::LayeredCell plan(m_filePage->m_crystal, m_doc->GetSystem(), s);
    if (plan.InPlaneDiffers()) {
        // The resource text is a C format string: it must take the pair's name, then a letter and
        // a length for each of the two axes, in this order.
        const std::string notice = platform::FormatC(Text(IDS_IN_PLANE_DIFFERS).GetString(), plan.PairName(),
                                                     plan.InPlaneLetter(0), plan.InPlaneLength(0),
                                                     plan.InPlaneLetter(1), plan.InPlaneLength(1));
        // This is a notice and not a question: the build goes on after it.
        AfxMessageBox(notice.c_str(), MB_OK | MB_ICONINFORMATION);
    }
    plan.Apply(*m_doc);
    return TRUE;
}

// -------------------------------------------------------- infinite chain

CNaviCellInfDlg::CNaviCellInfDlg(velt::doc::CZepDoc* doc, CWnd* parent)
    : CSuperWizDlg(parent), m_doc(doc), m_filePage(std::make_unique<CNaviCellLayerFilePg>(doc, this)),
      m_multPage(std::make_unique<CNaviCellLayerMultPg>(doc, &m_filePage->m_crystal, this))
{
    SetDialogTitle(Text(IDS_TITLE));
    SetTexts(*m_filePage, 1, 6401, 6411);
    SetTexts(*m_multPage, 2, 6402, 6412);
    // The result replaces the document's system, so the page shows the repeated lengths in the
    // system fields too.
    m_multPage->SetResultIsSystem(true);
    InsertPage(0, m_filePage.get(), CNaviCellLayerFilePg::IDD);
    InsertPage(1, m_multPage.get(), CNaviCellLayerMultPg::IDD);
    // Has to come before the file page's OnInitDialog, which copies the settings key and chooses
    // the starting folder from it.
    m_filePage->UsePolymerFolders();
}

CNaviCellInfDlg::~CNaviCellInfDlg()
{
    DestroyWindow();
}

int CNaviCellInfDlg::Execute()
{
    // Only a chain file read whole replaces the document's system.
    if (!m_filePage->HasCrystal()) {
        AfxMessageBox(CNaviCellLayerFilePg::IDS_MSG_CRYSTAL_UNREADABLE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return velt::building::BuildInfiniteChainCell(*m_doc, m_filePage->m_crystal, m_multPage->m_na, m_multPage->m_nb,
                                                  m_multPage->m_nc)
               ? TRUE
               : FALSE;
}

} // namespace velt::builddlg
