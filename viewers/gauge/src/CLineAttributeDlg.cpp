#include "gauge/CLineAttributeDlg.h"

#include "Velt2D/WinColor.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogTemplate.h"

#include <QWidget>

#include <cstdio>
#include <vector>

using platform::ui::Ctl;
using platform::ui::DlgItem;

namespace velt::gauge {

const UINT CLineAttributeDlg::kColourButtons[kEntries] = {1086, 1087, 1088, 1089, 1090, 1091, 1098,
                                                          1093, 1094, 1095, 1096, 1097, 1099, 1100};
const UINT CLineAttributeDlg::kStyleBoxes[kEntries] = {1107, 1108, 1109, 1110, 1113, 1114, 1119,
                                                       1121, 1123, 1125, 1127, 1129, 1131, 1133};
const UINT CLineAttributeDlg::kMarkerBoxes[kEntries] = {1111, 1112, 1115, 1116, 1117, 1118, 1120,
                                                        1122, 1124, 1126, 1128, 1130, 1132, 1134};

namespace {

const char* const kStyles[] = {"Solid", "Dash", "Dot", "Dash-dot"};
// Entry k is the marker the graphs draw for marker kind k.
const char* const kMarkers[] = {"Asterisk",       "Circle",       "Square",       "Triangle",
                                "Small asterisk", "Small circle", "Small square", "Small triangle"};
const char* const kNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"};

std::vector<std::vector<DlgItem>> Rows()
{
    std::vector<std::vector<DlgItem>> rows;
    rows.push_back({{0, Ctl::Static, "Curve"}, {0, Ctl::Static, "Colour"}, {0, Ctl::Static, "Line"},
                    {0, Ctl::Static, "Marker"}});
    for (int i = 0; i < CLineAttributeDlg::kEntries; ++i)
        rows.push_back({{0, Ctl::Static, kNumbers[i]},
                        {CLineAttributeDlg::kColourButtons[i], Ctl::Button, "", 0, {}, 70},
                        {CLineAttributeDlg::kStyleBoxes[i], Ctl::DropList, "", 0, {}, 110},
                        {CLineAttributeDlg::kMarkerBoxes[i], Ctl::DropList, "", 0, {}, 110}});
    rows.push_back({{CLineAttributeDlg::IDC_RESET, Ctl::Button, "Default colours"}, {0, Ctl::Stretch},
                    {CLineAttributeDlg::IDC_APPLY, Ctl::Button, "Apply"}, {IDOK, Ctl::DefButton, "OK"},
                    {IDCANCEL, Ctl::Button, "Cancel"}});
    return rows;
}

const bool registeredLineAttributeDlg =
    platform::ui::RegisterDialogTemplate("GaugeUi", {CLineAttributeDlg::IDD, "Line Attributes", false, Rows()});

} // namespace

CLineAttributeDlg::CLineAttributeDlg(int markers) : CDialog(IDD, nullptr), m_markers(markers == 8 ? 8 : 4)
{
    SetTemplateModule("GaugeUi");
    Reset();
    m_modified = false;
}

CLineAttributeDlg::~CLineAttributeDlg()
{
    DestroyWindow();
}

BOOL CLineAttributeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < kEntries; ++i) {
        if (auto* s = GetDlgItemAs<CComboBox>(kStyleBoxes[i]))
            for (const char* t : kStyles)
                s->AddString(t);
        if (auto* m = GetDlgItemAs<CComboBox>(kMarkerBoxes[i]))
            for (int k = 0; k < m_markers; ++k)
                m->AddString(kMarkers[k]);
        ShowEntry(i);
    }
    if (CWnd* a = GetDlgItem(IDC_APPLY))
        a->EnableWindow(FALSE);
    return TRUE;
}

void CLineAttributeDlg::ShowEntry(int i)
{
    if (!GetWidget())
        return;
    const LineAttribute& a = m_entries[std::size_t(i)];
    if (auto* s = GetDlgItemAs<CComboBox>(kStyleBoxes[i]))
        s->SetCurSel(a.style >= 0 && a.style < 4 ? a.style : 0);
    if (auto* m = GetDlgItemAs<CComboBox>(kMarkerBoxes[i]))
        m->SetCurSel(a.marker >= 0 && a.marker < m_markers ? a.marker : 0);
    if (CWnd* b = GetDlgItem(kColourButtons[i]))
        if (QWidget* w = b->GetWidget()) {
            char sheet[64];
            std::snprintf(sheet, sizeof sheet, "background-color: rgb(%d, %d, %d);", a.red, a.green, a.blue);
            w->setStyleSheet(sheet);
        }
}

void CLineAttributeDlg::SetEntry(int i, const LineAttribute& a)
{
    if (i < 0 || i >= kEntries)
        return;
    m_entries[std::size_t(i)] = a;
    ShowEntry(i);
    m_modified = false;
}

void CLineAttributeDlg::ShowDialog()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    ShowWindow(SW_SHOW);
}

void CLineAttributeDlg::SetModified()
{
    m_modified = true;
    for (UINT id : {UINT(IDC_APPLY), UINT(IDC_RESET)})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(TRUE);
}

void CLineAttributeDlg::ReadBoxes()
{
    if (!GetWidget())
        return;
    for (int i = 0; i < kEntries; ++i) {
        if (auto* s = GetDlgItemAs<CComboBox>(kStyleBoxes[i]))
            m_entries[std::size_t(i)].style = std::max(s->GetCurSel(), 0);
        if (auto* m = GetDlgItemAs<CComboBox>(kMarkerBoxes[i]))
            m_entries[std::size_t(i)].marker = std::max(m->GetCurSel(), 0);
    }
}

void CLineAttributeDlg::Apply()
{
    ReadBoxes();
    if (onApply)
        onApply(m_entries);
    m_modified = false;
    if (CWnd* a = GetDlgItem(IDC_APPLY))
        a->EnableWindow(FALSE);
}

void CLineAttributeDlg::Reset()
{
    ReadBoxes();
    velt::g2d::WinColor colours;
    for (int i = 0; i < kEntries; ++i) {
        const int* rgb = colours.getColor(i + 2);
        m_entries[std::size_t(i)] = {rgb[0], rgb[1], rgb[2], 0, 0};
        ShowEntry(i);
    }
    SetModified();
    if (CWnd* r = GetDlgItem(IDC_RESET))
        r->EnableWindow(FALSE);
}

void CLineAttributeDlg::OnOK()
{
    Apply();
    ShowWindow(SW_HIDE);
}

BOOL CLineAttributeDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_APPLY) {
        Apply();
        return TRUE;
    }
    if (id == IDC_RESET) {
        Reset();
        return TRUE;
    }
    for (int i = 0; i < kEntries; ++i) {
        if (id == kColourButtons[i]) {
            LineAttribute& a = m_entries[std::size_t(i)];
            CColorDialog dlg(RGB(a.red, a.green, a.blue), 0, this);
            if (dlg.DoModal() == IDOK) {
                const COLORREF c = dlg.GetColor();
                a.red = GetRValue(c), a.green = GetGValue(c), a.blue = GetBValue(c);
                ShowEntry(i);
                SetModified();
            }
            return TRUE;
        }
        if ((id == kStyleBoxes[i] || id == kMarkerBoxes[i]) && code == CBN_SELCHANGE) {
            SetModified();
            return TRUE;
        }
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::gauge
