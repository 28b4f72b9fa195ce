/*
 * Lets the user fill a cell template with chosen components through a wizard: one component page
 * per kind in the template, then a last page for the layer multiples. The constructor opens the
 * template and creates the pages, and Run refuses to show the wizard if the template is unusable.
 * SetActive builds m_result when the last page is entered, and Execute passes the same choices,
 * with the three multiples, to the template and the document.
 */
#include "VeltBuildingDialogs/CNaviCellTemplateDlg.h"

#include "VeltDB/DbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/GlView.h"
#include "VeltGC/Renderer.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace velt::builddlg {

namespace {

enum : UINT {
    IDS_KIND_TITLE = 6131,
    IDS_KIND_LABEL = 6132,
    IDS_KIND_DESC = 6133,
    IDS_MULT_LABEL = 6134,
    IDS_MULT_TITLE = 6153,
    IDD_COMPONENT = 215,
    IDD_MULT = 251
};

CString TemplateText(UINT id)
{
    return platform::LoadResourceString(id);
}

velt::gc::GlView* MainGlView(CNaviCellPreviewPg& preview)
{
    // The result is null while the preview has no renderer, so callers test it before use.
    velt::gc::Renderer* renderer = preview.GetRenderer();
    return renderer ? renderer->GetView(0, 0) : nullptr;
}

} // namespace

CNaviCellTemplateDlg::CNaviCellTemplateDlg(velt::doc::CZepDoc* doc, const CString& title, const CString& path,
                                           CWnd* parent)
    : CSuperWizDlg(parent), m_doc(doc)
{
    SetDialogTitle(title);
    // Without an opened template no page is created and m_multPage stays empty, which is why Run
    // and Execute test IsUsable first.
    if (!m_template.Open(path))
        return;
    m_shown = m_template.GetTemplate();
    m_kindCount = m_template.GetKindCount();
    for (int i = 0; i < m_kindCount; ++i) {
        auto page = std::make_unique<CNaviCellComponentPg>(this);
        const CString name = m_template.GetKindName(i);
        CString pageTitle, label;
        pageTitle.Format("%s (%s)", name.GetString(), TemplateText(IDS_KIND_TITLE).GetString());
        label.Format("%s (%s)", name.GetString(), TemplateText(IDS_KIND_LABEL).GetString());
        page->SetPage(i + 1, pageTitle, label, TemplateText(IDS_KIND_DESC));
        page->EnableKeepEntry(TRUE);
        // The wizard gets a bare pointer while m_compPages keeps ownership. Step i, kind i and
        // m_compPages[i] share one index, which ShowKind and SetActive rely on.
        InsertPage(i, page.get(), IDD_COMPONENT);
        m_compPages.push_back(std::move(page));
    }
    // The page is given the address of m_result, which BuildResult fills before the page becomes
    // active.
    m_multPage = std::make_unique<CNaviCellLayerMultPg>(m_doc, &m_result, this);
    m_multPage->SetResultIsSystem(true);
    m_multPage->SetPage(m_kindCount + 1, TemplateText(IDS_MULT_TITLE), TemplateText(IDS_MULT_LABEL),
                        TemplateText(IDS_MULT_LABEL));
    InsertPage(m_kindCount, m_multPage.get(), IDD_MULT);
}

CNaviCellTemplateDlg::~CNaviCellTemplateDlg() = default;

void CNaviCellTemplateDlg::ReportUnusable() const
{
    platform::MessageBoxRequest box;
    box.text.Format(TemplateText(IDS_TEMPLATE_UNUSABLE), m_template.GetPath().GetString());
    box.type = MB_OK | MB_ICONEXCLAMATION;
    box.stringId = IDS_TEMPLATE_UNUSABLE;
    platform::ShowMessageBox(box);
}

int CNaviCellTemplateDlg::Run()
{
    if (!IsUsable()) {
        ReportUnusable();
        return IDCANCEL;
    }
    return static_cast<int>(DoModal());
}

BOOL CNaviCellTemplateDlg::OnInitDialog()
{
    const BOOL result = CSuperWizDlg::OnInitDialog();
    for (int i = 0; i < m_kindCount; ++i)
        ShowKind(i);
    return result;
}

// The component page's preview shows the template in grey with kind
// highlighted.
void CNaviCellTemplateDlg::ShowKind(int kind)
{
    // A preview without a widget has nothing to draw on, so that kind is skipped.
    CNaviCellPreviewPg& preview = m_compPages[static_cast<size_t>(kind)]->GetPreview();
    if (!preview.GetWidget())
        return;
    preview.SetCrystal(&m_shown, TRUE);
    // Kinds are matched by component name, so several molecules in the cell can light up for one
    // kind.
    const CString name = *m_shown.GetMolTypeAt(kind);
    if (velt::gc::GcMolCrystal* gc = preview.GetGcMolCrystal())
        for (velt::gc::GcMolecule* molecule : gc->GetMolList())
            if (molecule->GetDbComp() && molecule->GetDbComp()->GetName() == name)
                molecule->EnableSpot(1);
    preview.Init();
    preview.Draw();
}

// The entries point at m_atom or m_molecule inside the pages instead of copying them, so they must
// be used while the pages exist. Their order is the order of the kinds.
std::vector<velt::building::TemplateKindChoice> CNaviCellTemplateDlg::Choices() const
{
    std::vector<velt::building::TemplateKindChoice> choices;
    for (const auto& page : m_compPages) {
        velt::building::TemplateKindChoice c;
        c.keep = page->m_nKeepChosen != 0;
        if (page->m_nMode == CNaviWidgetCompList::MODE_ATOM)
            c.atom = &page->m_atom;
        else
            c.molecule = &page->m_molecule;
        choices.push_back(c);
    }
    return choices;
}

bool CNaviCellTemplateDlg::BuildResult()
{
    return m_template.BuildResult(Choices(), m_result);
}

int CNaviCellTemplateDlg::SetActive(int step)
{
    // With 2 kinds, steps 0 and 1 are component pages and step 2 is the multiples page. The system
    // is rebuilt on each entry to that step, so that choices changed after going back are taken
    // up.
    if (step == m_kindCount) {
        BuildResult();
    } else if (step >= 0 && step < m_kindCount) {
        // Every kind's preview keeps the orientation of the one left.
        const int from = GetCurrentStep();
        if (from >= 0 && from < m_kindCount && from != step) {
            velt::gc::GlView* source = MainGlView(m_compPages[static_cast<size_t>(from)]->GetPreview());
            velt::gc::GlView* target = MainGlView(m_compPages[static_cast<size_t>(step)]->GetPreview());
            if (source && target) {
                target->SetProjectionMatrix(source->GetProjectionMatrix());
                target->LoadRotMatrix(source->GetRotMatrix());
            }
        }
    }
    return CSuperWizDlg::SetActive(step);
}

int CNaviCellTemplateDlg::Execute()
{
    if (!m_doc || !IsUsable())
        return 0;
    return m_template.Execute(*m_doc, Choices(), m_multPage->m_na, m_multPage->m_nb, m_multPage->m_nc) ? 1 : 0;
}

} // namespace velt::builddlg
