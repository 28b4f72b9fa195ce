#include "gauge/CStateView.h"

#include "gauge/GaugeIds.h"
#include "VeltDB/KesEnv.h"
#include "platform/MessageBox.h"
#include "platform/ui/CommonDialogs.h"

namespace velt::gauge {

CStateView::CStateView(CStateDoc& doc) : m_doc(doc), m_graphDlg(*this, doc)
{
    m_lineDlg.onApply = [this](const std::array<LineAttribute, CLineAttributeDlg::kEntries>& entries) {
        GraphSelection& sel = m_graphDlg.Selection();
        for (int i = 0; i < CLineAttributeDlg::kEntries; ++i) {
            const LineAttribute& a = entries[std::size_t(i)];
            sel.colours.setColor(i + 2, a.red, a.green, a.blue);
            sel.lineStyle[std::size_t(i + 2)] = a.style;
            sel.marker[std::size_t(i + 2)] = a.marker;
        }
        m_graphDlg.DrawGraphs();
    };
}

void CStateView::ShowLineAttributes()
{
    const GraphSelection& sel = m_graphDlg.Selection();
    for (int i = 0; i < CLineAttributeDlg::kEntries; ++i) {
        const int* rgb = sel.colours.getColor(i + 2);
        m_lineDlg.SetEntry(i, {rgb[0], rgb[1], rgb[2], sel.lineStyle[std::size_t(i + 2)], sel.marker[std::size_t(i + 2)]});
    }
    m_lineDlg.ShowDialog();
}

CStateView::~CStateView() = default;

std::string CStateView::LastLoadedPath() const
{
    for (int slot = kGaugeSlots; slot >= 1; --slot)
        if (m_doc.IsLoaded(slot))
            return m_doc.GetSubDoc(slot)->path;
    return {};
}

OpenHooks CStateView::Hooks()
{
    return {[] { return AfxMessageBox(5101, MB_YESNO | MB_ICONQUESTION) == IDYES; },
            [] { AfxMessageBox(5100, MB_OK | MB_ICONEXCLAMATION); },
            [this] { CloseAll(); },
            [](const std::string& message) { AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION); },
            [this] { OnLoaded(); }};
}

int CStateView::OpenFiles(std::optional<std::vector<std::string>> chosen)
{
    auto choose = [this, &chosen]() -> std::optional<std::vector<std::string>> {
        if (chosen)
            return chosen;
        // With the line that says how the chosen files fill the slots.
        CFileDialogEx dlg(TRUE, "sim", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT,
                          "MD Output Files (*.sim)|*.sim||", this);
        dlg.m_ofn.lpstrInitialDir = velt::db::KesEnv::GetDir(velt::db::KesEnv::DIR_PRV_DATA);
        if (dlg.DoModal() != IDOK)
            return std::nullopt;
        std::vector<std::string> paths;
        for (const CString& p : dlg.GetPathNames())
            paths.emplace_back(p.GetString());
        return paths;
    };
    return velt::gauge::OpenFiles(m_doc, choose, Hooks());
}

bool CStateView::OpenFile(const std::string& path)
{
    return velt::gauge::OpenDocumentFile(m_doc, path, Hooks());
}

void CStateView::OnLoaded()
{
    m_graphDlg.Refresh();
}

void CStateView::FollowFiles()
{
    const std::vector<int> changed = m_doc.FollowRewrittenFiles();
    if (!changed.empty())
        m_graphDlg.SlotsChanged(changed);
}

void CStateView::CloseAll()
{
    m_doc.UnloadAll();
    m_graphDlg.Empty();
    ClearGraphs();
}

BOOL CStateView::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case ID_FILE_OPEN: OpenFiles(); return TRUE;
    case ID_FILE_CLOSE_ALL: CloseAll(); return TRUE;
    case ID_GRAPH_SETTINGS: m_graphDlg.ShowDialog(); return TRUE;
    case ID_LINE_ATTRIBUTES: ShowLineAttributes(); return TRUE;
    case ID_MARKERS:
        m_graphDlg.Selection().markerSwitch = m_graphDlg.Selection().markerSwitch ? 0 : 1;
        m_graphDlg.DrawGraphs();
        return TRUE;
    default: return CGaugeView::OnCommand(id, code);
    }
}

void CStateView::OnUpdateCommand(CCmdUI* ui)
{
    if (ui->m_nID == ID_MARKERS)
        ui->SetCheck(m_graphDlg.Selection().markerSwitch == 1);
    CGaugeView::OnUpdateCommand(ui);
}

} // namespace velt::gauge
