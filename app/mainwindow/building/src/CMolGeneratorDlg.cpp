#include "VeltBuildingDialogs/CMolGeneratorDlg.h"

#include "VeltBuildingDialogs/CNaviSpDlg.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"
#include "platform/ui/DataValidation.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;
using velt::building::MolGenerator;

const bool registeredGenerator = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CMolGeneratorDlg::IDD,
     "Molecule Generator",
     false,
     {{{1114, Ctl::Static, "Supply molecules:"}},
      {{CMolGeneratorDlg::IDC_LIST, Ctl::List, "", 0, {}, 240, 140},
       {0,
        Ctl::Pane,
        "",
        0,
        {{{CMolGeneratorDlg::IDC_ADD, Ctl::Button, "&Add..."}},
         {{CMolGeneratorDlg::IDC_PROPERTIES, Ctl::Button, "&Properties..."}},
         {{CMolGeneratorDlg::IDC_DELETE, Ctl::Button, "&Delete"}},
         {{CMolGeneratorDlg::IDC_CLEAR_ALL, Ctl::Button, "C&lear All"}},
         {{0, Ctl::Stretch}}}}},
      {{1110, Ctl::Static, "Supply height above the cell (Å):", 0, {}, 220},
       {CMolGeneratorDlg::IDC_HEIGHT, Ctl::Edit, "", 0, {}, 100}},
      {{1113, Ctl::Static, "x start (Å):", 0, {}, 90},
       {CMolGeneratorDlg::IDC_X_START, Ctl::Slider, "", 0, {}, 200},
       {CMolGeneratorDlg::IDC_X_START_TEXT, Ctl::Edit, "", 0, {}, 100}},
      {{1109, Ctl::Static, "x end (Å):", 0, {}, 90},
       {CMolGeneratorDlg::IDC_X_END, Ctl::Slider, "", 0, {}, 200},
       {CMolGeneratorDlg::IDC_X_END_TEXT, Ctl::Edit, "", 0, {}, 100}},
      {{1106, Ctl::Static, "y start (Å):", 0, {}, 90},
       {CMolGeneratorDlg::IDC_Y_START, Ctl::Slider, "", 0, {}, 200},
       {CMolGeneratorDlg::IDC_Y_START_TEXT, Ctl::Edit, "", 0, {}, 100}},
      {{1112, Ctl::Static, "y end (Å):", 0, {}, 90},
       {CMolGeneratorDlg::IDC_Y_END, Ctl::Slider, "", 0, {}, 200},
       {CMolGeneratorDlg::IDC_Y_END_TEXT, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

const bool registeredProperties = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CSpCompPropertyDlg::IDD,
     "Supply Molecule",
     false,
     {{{0, Ctl::Static, "Name:", 0, {}, kSpLabelWidth}, {CSpCompPropertyDlg::IDC_NAME, Ctl::Static, "", 0, {}, 160}},
      {{0, Ctl::Static, kSpTemperatureLabel, 0, {}, kSpLabelWidth},
       {CSpCompPropertyDlg::IDC_TEMPERATURE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpKindLabel, 0, {}, kSpLabelWidth}, {CSpCompPropertyDlg::IDC_KIND, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpCountLabel, 0, {}, kSpLabelWidth},
       {CSpCompPropertyDlg::IDC_COUNT, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpFirstAngleLabel, 0, {}, kSpLabelWidth},
       {CSpCompPropertyDlg::IDC_FIRST_ANGLE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpSecondAngleLabel, 0, {}, kSpLabelWidth},
       {CSpCompPropertyDlg::IDC_SECOND_ANGLE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpThirdAngleLabel, 0, {}, kSpLabelWidth},
       {CSpCompPropertyDlg::IDC_THIRD_ANGLE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

constexpr UINT kSliders[4] = {CMolGeneratorDlg::IDC_X_START, CMolGeneratorDlg::IDC_X_END, CMolGeneratorDlg::IDC_Y_START,
                              CMolGeneratorDlg::IDC_Y_END};
constexpr UINT kLengthEdits[4] = {CMolGeneratorDlg::IDC_X_START_TEXT, CMolGeneratorDlg::IDC_X_END_TEXT,
                                  CMolGeneratorDlg::IDC_Y_START_TEXT, CMolGeneratorDlg::IDC_Y_END_TEXT};

} // namespace

CSpCompPropertyDlg::CSpCompPropertyDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CSpCompPropertyDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_NAME, m_strName);
    DDX_Text(dx, IDC_COUNT, m_nSecondInteger);
    DDX_Text(dx, IDC_KIND, m_nFirstInteger);
    DDX_Text(dx, IDC_TEMPERATURE, m_dTemperature);
    DDX_Text(dx, IDC_SECOND_ANGLE, m_dSecondAngle);
    DDV_MinMaxDouble(dx, IDC_SECOND_ANGLE, m_dSecondAngle, 0.0, 360.0);
    DDX_Text(dx, IDC_FIRST_ANGLE, m_dFirstAngle);
    DDV_MinMaxDouble(dx, IDC_FIRST_ANGLE, m_dFirstAngle, 90.0, 180.0);
    DDX_Text(dx, IDC_THIRD_ANGLE, m_dThirdAngle);
    DDV_MinMaxDouble(dx, IDC_THIRD_ANGLE, m_dThirdAngle, 0.0, 90.0);
}

void CSpCompPropertyDlg::OnOK()
{
    if (!CheckSpSettingEdits(*this, IDC_COUNT))
        return;
    CDialog::OnOK();
}

CMolGeneratorDlg::CMolGeneratorDlg(velt::doc::CZepDoc* doc, std::function<void()> redraw, CWnd* parent)
    : CDialog(IDD, parent), m_doc(doc), m_redraw(std::move(redraw))
{
}

BOOL CMolGeneratorDlg::OnInitDialog()
{
    m_gen = std::make_unique<MolGenerator>(*m_doc);
    m_gen->onApplied = [this] {
        m_changed = true;
        if (m_redraw)
            m_redraw();
    };
    m_dHeight = m_gen->Height();
    CDialog::OnInitDialog();
    const velt::building::SupplySliders s = m_gen->Sliders();
    const int positions[4] = {s.xStart, s.xEnd, s.yStart, s.yEnd};
    for (int i = 0; i < 4; ++i) {
        const double length = i < 2 ? m_gen->CellA() : m_gen->CellB();
        if (auto* slider = GetDlgItemAs<CSliderCtrl>(kSliders[i])) {
            slider->SetRange(0, 100);
            slider->SetPos(positions[i]);
            // A length typed in Å goes to the nearest percent, as a drag.
            slider->SetScaledBuddy(GetDlgItemAs<CEdit>(kLengthEdits[i]), length / 100.0);
        }
        ShowRangeLength(kLengthEdits[i], positions[i], length);
    }
    FillList();
    // A continuation changes only the settings of its supply molecules; a
    // cell without a matrix has no region to show.
    const bool fresh = !m_gen->IsContinuation();
    for (UINT id : {UINT(IDC_ADD), UINT(IDC_DELETE), UINT(IDC_CLEAR_ALL)})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(fresh ? TRUE : FALSE);
    const bool region = fresh && m_gen->HasCellMatrix();
    for (UINT id : {UINT(IDC_HEIGHT), kSliders[0], kSliders[1], kSliders[2], kSliders[3], kLengthEdits[0],
                    kLengthEdits[1], kLengthEdits[2], kLengthEdits[3]})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(region ? TRUE : FALSE);
    return TRUE;
}

void CMolGeneratorDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate) {
        DDX_Text(dx, IDC_HEIGHT, m_dHeight);
        return;
    }
    m_shownHeight = velt::building::SupplyHeightText(m_dHeight).c_str();
    SetDlgItemText(IDC_HEIGHT, m_shownHeight);
}

BOOL CMolGeneratorDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_ADD:
        if (code == BN_CLICKED)
            OnAdd();
        return TRUE;
    case IDC_PROPERTIES:
        if (code == BN_CLICKED)
            OnProperties();
        return TRUE;
    case IDC_DELETE:
        if (code == BN_CLICKED)
            OnDelete();
        return TRUE;
    case IDC_CLEAR_ALL:
        if (code == BN_CLICKED)
            OnClearAll();
        return TRUE;
    case IDC_LIST:
        if (code == LBN_DBLCLK)
            OnProperties();
        return TRUE;
    case IDC_HEIGHT:
        if (code == EN_KILLFOCUS)
            OnHeightKillFocus();
        return TRUE;
    case IDC_X_START:
    case IDC_X_END:
    case IDC_Y_START:
    case IDC_Y_END: OnSlider(id); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CMolGeneratorDlg::OnSlider(UINT id)
{
    auto* slider = GetDlgItemAs<CSliderCtrl>(id);
    if (!slider || !m_gen->HasCellMatrix() || m_gen->IsContinuation())
        return;
    const int i = static_cast<int>(id - IDC_X_START);
    const int pos = m_gen->MoveSlider(static_cast<MolGenerator::Slider>(i), slider->GetPos());
    if (slider->GetPos() != pos)
        slider->SetPos(pos);
    ShowRangeLength(kLengthEdits[i], pos, i < 2 ? m_gen->CellA() : m_gen->CellB());
}

void CMolGeneratorDlg::OnHeightKillFocus()
{
    if (!m_gen->HasCellMatrix() || m_gen->IsContinuation())
        return;
    // Passing through the box changes nothing: the shown text is the stored
    // height rounded.
    CString typed = GetDlgItemText(IDC_HEIGHT);
    typed.Trim();
    if (typed == m_shownHeight)
        return;
    // A bad number gets the framework's message; the height stays.
    if (!UpdateData(TRUE))
        return;
    if (!m_gen->SetHeight(m_dHeight)) {
        // Below the top face the molecules would be placed inside the cell.
        AfxMessageBox(IDS_HEIGHT_BELOW_CELL, MB_OK | MB_ICONEXCLAMATION);
        m_dHeight = m_gen->Height();
        UpdateData(FALSE);
        return;
    }
    m_shownHeight = typed;
}

void CMolGeneratorDlg::OnAdd()
{
    if (m_gen->IsContinuation())
        return;
    CNaviSpDlg wizard(this);
    if (wizard.DoModal() != IDOK)
        return;
    std::unique_ptr<velt::db::KesDbMolecule> mol = wizard.TakeResult();
    if (!mol)
        return;
    if (!m_gen->Add(std::move(mol))) {
        AfxMessageBox(IDS_DUPLICATE_NAME, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FillList();
}

void CMolGeneratorDlg::OnProperties()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    velt::db::KesDbMolecule* mol = list ? m_gen->At(list->GetCurSel()) : nullptr;
    if (!mol)
        return;
    CSpCompPropertyDlg dlg(this);
    dlg.m_strName = mol->GetName();
    dlg.m_nSecondInteger = mol->m_spSecondInteger;
    dlg.m_nFirstInteger = mol->m_spFirstInteger;
    dlg.m_dTemperature = mol->m_spTemperature;
    dlg.m_dSecondAngle = mol->m_spSecondAngle;
    dlg.m_dFirstAngle = mol->m_spFirstAngle;
    dlg.m_dThirdAngle = mol->m_spThirdAngle;
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_strName == mol->GetName() && dlg.m_nSecondInteger == mol->m_spSecondInteger &&
        dlg.m_nFirstInteger == mol->m_spFirstInteger && dlg.m_dTemperature == mol->m_spTemperature &&
        dlg.m_dSecondAngle == mol->m_spSecondAngle && dlg.m_dFirstAngle == mol->m_spFirstAngle &&
        dlg.m_dThirdAngle == mol->m_spThirdAngle)
        return;
    mol->SetName(dlg.m_strName);
    mol->m_spSecondInteger = dlg.m_nSecondInteger;
    mol->m_spFirstInteger = dlg.m_nFirstInteger;
    mol->m_spTemperature = dlg.m_dTemperature;
    mol->m_spSecondAngle = dlg.m_dSecondAngle;
    mol->m_spFirstAngle = dlg.m_dFirstAngle;
    mol->m_spThirdAngle = dlg.m_dThirdAngle;
    m_gen->SettingsChanged();
}

void CMolGeneratorDlg::OnDelete()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (!list || m_gen->IsContinuation() || !m_gen->Delete(list->GetCurSel()))
        return;
    FillList();
}

void CMolGeneratorDlg::OnClearAll()
{
    if (m_gen->IsContinuation() || m_gen->Count() == 0)
        return;
    if (AfxMessageBox(IDS_CLEAR_ALL, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_gen->ClearAll();
    FillList();
}

void CMolGeneratorDlg::FillList()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (!list)
        return;
    list->ResetContent();
    for (const std::string& name : m_gen->Names())
        list->AddString(name.c_str());
}

void CMolGeneratorDlg::ShowRangeLength(UINT edit, int percent, double length)
{
    SetDlgItemText(edit, velt::building::SupplyLengthText(percent, length).c_str());
}

} // namespace velt::builddlg
