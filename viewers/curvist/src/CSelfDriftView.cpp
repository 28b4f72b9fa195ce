#include "curvist/CSelfDriftView.h"

#include "gauge/GaugeIds.h"
#include "VeltDB/KesEnv.h"
#include "platform/MessageBox.h"
#include "platform/ui/CommonDialogs.h"

using namespace velt::gauge;

namespace velt::curvist {

CSelfDriftView::CSelfDriftView(CSelfDriftDoc& doc, FileFilter filter)
    : m_doc(doc), m_filter(std::move(filter)),
      m_folder(velt::db::KesEnv::GetDir(velt::db::KesEnv::DIR_PRV_ANALYSIS).GetString()),
      m_sheet(std::make_unique<CDrawGraphProperty>(*this))
{
    m_lineDlg.onApply = [this](const auto& entries) { ApplyLineAttributes(entries); };
}

void CSelfDriftView::ApplyLineAttributes(const std::array<LineAttribute, CLineAttributeDlg::kEntries>& entries)
{
    for (int i = 0; i < CLineAttributeDlg::kEntries; ++i) {
        const LineAttribute& a = entries[std::size_t(i)];
        m_page.palette.setColor(i + 2, a.red, a.green, a.blue);
        m_page.lineStyle[std::size_t(i)] = a.style;
        m_page.marker[std::size_t(i)] = a.marker;
    }
    Rebuild();
}

CSelfDriftView::~CSelfDriftView() = default;

std::string CSelfDriftView::LastLoadedPath() const
{
    for (int slot = m_doc.SlotCount(); slot >= 1; --slot)
        if (m_doc.IsLoaded(slot))
            return m_doc.GetSubDoc(slot)->path;
    return {};
}

void CSelfDriftView::UpdateFilter()
{
    const std::string last = LastLoadedPath();
    if (!last.empty())
        FilterForLoaded(last, m_filter);
}

bool CSelfDriftView::OpenInto(int slot, const std::string& path)
{
    m_doc.SetCurrent(slot);
    std::string error;
    if (!m_doc.Load(path, error)) {
        AfxMessageBox(error.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_page.Synchronise(m_doc);
    Rebuild();
    // A curve is drawn between points: one point leaves only the axes.
    if (const CSelfDriftSubDoc* loaded = m_doc.Result(slot); loaded && loaded->Rows() < 2) {
        CString text;
        text.Format(loaded->Rows() == 0 ? "%s holds no data points, so only the axes are drawn."
                                        : "%s holds one data point: a curve needs two or more, so only the axes are drawn.",
                    loaded->title.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

void CSelfDriftView::Rebuild()
{
    if (!m_page.Rebuild(m_doc, m_superpose))
        return;
    if (m_page.Config().ngraph == 0)
        ClearGraphs();
    else
        ShowConfig(&m_page.Config());
}

void CSelfDriftView::FollowFiles()
{
    const std::vector<int> changed = m_doc.FollowRewrittenFiles();
    if (changed.empty())
        return;
    // An emptied graph takes its file again as a new one: the curves it
    // holds when read anew may be others.
    for (int slot : changed)
        if (!m_doc.IsLoaded(slot) && slot >= 1 && slot <= int(m_page.paths.size()))
            m_page.paths[std::size_t(slot - 1)].clear();
    m_page.Synchronise(m_doc);
    if (LastLoadedPath().empty())
        ClearGraphs();
    else
        Rebuild();
}

void CSelfDriftView::OpenCommand(int slot)
{
    std::string path;
    if (chooseFile) {
        path = chooseFile(slot);
    } else {
        const std::string filter = m_filter.text + "|" + m_filter.pattern + "||";
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter.c_str(), this);
        dlg.m_ofn.lpstrInitialDir = m_folder.c_str();
        if (dlg.DoModal() != IDOK)
            return;
        path = dlg.GetPathName().GetString();
        // The next opening starts where the dialog was left (each opening
        // makes a new dialog, which would start in the current folder).
        m_folder = dlg.GetFolderPath().GetString();
    }
    if (!path.empty())
        OpenInto(slot, path);
}

BOOL CSelfDriftView::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case ID_OPEN_SLOT1: OpenCommand(1); return TRUE;
    case ID_OPEN_SLOT2: OpenCommand(2); return TRUE;
    case ID_OPEN_SLOT3: return TRUE;
    case ID_GRAPH_SETTINGS:
        if (m_sheet->DoModal() != IDOK)
            m_page.RestoreSnapshot();
        m_page.DropSnapshot();
        return TRUE;
    case ID_SUPERPOSE:
        m_superpose = m_superpose ? 0 : 1;
        Rebuild();
        return TRUE;
    case ID_CURVIST_LINE_ATTRIBUTES:
        for (int i = 0; i < CLineAttributeDlg::kEntries; ++i) {
            const int* rgb = m_page.palette.getColor(i + 2);
            m_lineDlg.SetEntry(i, {rgb[0], rgb[1], rgb[2], m_page.lineStyle[std::size_t(i)], m_page.marker[std::size_t(i)]});
        }
        m_lineDlg.ShowDialog();
        return TRUE;
    case ID_CURVIST_MARKERS:
        m_page.markers = m_page.markers ? 0 : 1;
        Rebuild();
        return TRUE;
    default: return CGaugeView::OnCommand(id, code);
    }
}

void CSelfDriftView::OnUpdateCommand(CCmdUI* ui)
{
    switch (ui->m_nID) {
    case ID_OPEN_SLOT1:
    case ID_OPEN_SLOT2: UpdateFilter(); break;
    case ID_OPEN_SLOT3: ui->Enable(FALSE); break;
    case ID_SUPERPOSE: ui->SetCheck(m_superpose == 1); break;
    case ID_CURVIST_MARKERS: ui->SetCheck(m_page.markers == 1); break;
    default: break;
    }
    CGaugeView::OnUpdateCommand(ui);
}

} // namespace velt::curvist
