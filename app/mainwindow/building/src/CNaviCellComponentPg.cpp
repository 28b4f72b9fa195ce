/*
 * Lets the user pick a molecule or an element from a folder list and previews the molecule.
 * OnInitDialog hands the page's controls and the addresses of its fields to the picker, which from
 * then on sorts the control notifications; OnCommand turns the picker's answer into a preview
 * redraw and the state of the New button. UpdateDataEx sets the frame caption when called with
 * zero, and otherwise decides whether the current choice can be used.
 */
#include "VeltBuildingDialogs/CNaviCellComponentPg.h"

#include "platform/Resources.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredNaviCellComponentPg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellComponentPg::IDD,
     "Component",
     true,
     {{{0,
        Ctl::Pane,
        "",
        0,
        {{{CNaviCellComponentPg::IDC_MOLECULE, Ctl::Radio, "&Molecule", WS_GROUP},
          {CNaviCellComponentPg::IDC_ATOM, Ctl::Radio, "&Element"}},
         {{CNaviCellComponentPg::IDC_FOLDER, Ctl::Combo, "", 0, {}, 200}},
         {{CNaviCellComponentPg::IDC_LIST, Ctl::List, "", 0, {}, 200, 200}},
         {{CNaviCellComponentPg::IDC_VIEW, Ctl::Button, "&View..."}},
         {{CNaviCellComponentPg::IDC_NEW, Ctl::Button, "Ne&w..."}}}},
       {CNaviCellComponentPg::IDC_FRAME,
        Ctl::Group,
        "",
        0,
        {{{CNaviCellComponentPg::IDC_PREVIEW_AREA, Ctl::Picture, "", 0, {}, 200, 200}}}}}}});

} // namespace

CNaviCellComponentPg::CNaviCellComponentPg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

CNaviCellComponentPg::~CNaviCellComponentPg() = default;

// Has to run before OnInitDialog: the picker receives the address of m_nKeepChosen, or null, only
// when it is created there.
void CNaviCellComponentPg::EnableKeepEntry(BOOL on)
{
    m_nKeepEnabled = on ? 1 : 0;
    m_nKeepChosen = 0;
}

BOOL CNaviCellComponentPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    m_picker = std::make_unique<CNaviWidgetCompList>(
        GetDlgItemAs<CButton>(IDC_ATOM), GetDlgItemAs<CButton>(IDC_MOLECULE), GetDlgItemAs<CComboBox>(IDC_FOLDER),
        GetDlgItemAs<CListBox>(IDC_LIST), &m_nMode, &m_strFolder, &m_nComboIndex, &m_atom, &m_molecule,
        GetDlgItemAs<CButton>(IDC_NEW), GetDlgItemAs<CButton>(IDC_VIEW), m_nKeepEnabled ? &m_nKeepChosen : nullptr);
    m_picker->Init();
    m_preview.CreateOver(this, IDC_PREVIEW_AREA);
    UpdatePreview();
    m_picker->OnMoleculeMode();
    UpdatePreview();
    UpdateDataEx(0);
    return TRUE;
}

void CNaviCellComponentPg::UpdatePreview()
{
    // With a nonzero m_nPreview this page draws nothing itself; for the value 1 UpdateDataEx also
    // changes the frame's caption.
    if (m_nPreview != 0)
        return;
    // Outside molecule mode the empty molecule replaces the last one, so that no old drawing stays
    // beside an element.
    m_preview.SetMolecule(m_picker && m_picker->IsMoleculeMode() ? &m_molecule : &m_empty);
    m_preview.Init();
    m_preview.Draw();
}

int CNaviCellComponentPg::UpdateDataEx(int save)
{
    if (!save) {
        SetDlgItemText(IDC_FRAME, platform::LoadResourceString(m_nPreview == 1 ? IDS_CAPTION_OWNER : IDS_CAPTION_PREVIEW));
        return 1;
    }
    if (!m_picker || m_picker->IsFolderRowSelected())
        return 0;
    // A file that could not be read leaves nothing to build from.
    if (m_picker->IsMoleculeMode() && !m_nKeepChosen && !m_picker->HasMolecule())
        return 0;
    return 1;
}

BOOL CNaviCellComponentPg::OnCommand(UINT id, UINT code)
{
    using Routed = CNaviWidgetCompList::Routed;
    // Until OnInitDialog has made the picker, every command goes to the base class.
    const Routed routed = m_picker ? m_picker->OnControlNotify(id, code) : Routed::NotMine;
    if (routed == Routed::NotMine)
        return CSuperPropDlg::OnCommand(id, code);
    if (routed != Routed::Handled)
        UpdatePreview();
    // A new component is made only for an element.
    if (routed == Routed::ModeChanged)
        if (CWnd* b = GetDlgItem(IDC_NEW))
            b->EnableWindow(m_picker->IsMoleculeMode() ? FALSE : TRUE);
    return TRUE;
}

} // namespace velt::builddlg
