#pragma once
// The result viewer's view: opening a result into graph 1 or 2 with the
// open dialogs' filter (from the command line's switch, then from the kind
// last loaded), the graph settings sheet, superposing, markers.
#include "curvist/CDrawGraphProperty.h"
#include "curvist/ResultKinds.h"

#include "gauge/CGaugeView.h"
#include "gauge/CLineAttributeDlg.h"

#include <memory>
#include <string>

namespace velt::curvist {

class CSelfDriftView : public velt::gauge::CGaugeView {
public:
    CSelfDriftView(CSelfDriftDoc& doc, FileFilter filter);
    ~CSelfDriftView() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnUpdateCommand(CCmdUI* ui) override;
    std::string LastLoadedPath() const override;

    // Reads path into slot, then synchronises and draws; false (message)
    // when the file was not read.
    bool OpenInto(int slot, const std::string& path);
    // The graphs from the settings, into the view.
    void Rebuild();
    // A result written anew (the analysis run again) is drawn anew.
    void FollowFiles() override;
    // The open dialogs' filter and folder.
    const FileFilter& Filter() const { return m_filter; }
    const std::string& Folder() const { return m_folder; }
    // What the update of the open commands does: the filter follows the
    // last loaded file's kind.
    void UpdateFilter();

    CSelfDriftDoc& Doc() { return m_doc; }
    GraphPage& Page() { return m_page; }
    int Superpose() const { return m_superpose; }
    CDrawGraphProperty& Sheet() { return *m_sheet; }
    velt::gauge::CLineAttributeDlg& LineDialog() { return m_lineDlg; }
    // The fourteen entries of the line attribute dialog become the
    // palette, line styles and markers of the curves.
    void ApplyLineAttributes(const std::array<velt::gauge::LineAttribute, velt::gauge::CLineAttributeDlg::kEntries>& e);
    // Replaces the open dialog (tests): answers the chosen path or "".
    std::function<std::string(int slot)> chooseFile;

private:
    void OpenCommand(int slot);
    CSelfDriftDoc& m_doc;
    GraphPage m_page;
    FileFilter m_filter;
    std::string m_folder;
    int m_superpose = 0;
    std::unique_ptr<CDrawGraphProperty> m_sheet;
    velt::gauge::CLineAttributeDlg m_lineDlg {8};
};

} // namespace velt::curvist
