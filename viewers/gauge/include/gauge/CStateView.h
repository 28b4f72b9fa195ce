#pragma once
// Gauge's view: opening trajectories into the ten slots, closing them, and
// the graph selection dialog that draws them.
#include "gauge/CDrawGraphDlg.h"
#include "gauge/CGaugeView.h"
#include "gauge/CLineAttributeDlg.h"
#include "gauge/OpenFiles.h"

#include <optional>

namespace velt::gauge {

class CStateView : public CGaugeView {
public:
    explicit CStateView(CStateDoc& doc);
    ~CStateView() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnUpdateCommand(CCmdUI* ui) override;
    std::string LastLoadedPath() const override;

    // The hooks the open commands ask through (message boxes).
    OpenHooks Hooks();
    // The open command; chosen replaces the open dialog when given (tests).
    int OpenFiles(std::optional<std::vector<std::string>> chosen = std::nullopt);
    bool OpenFile(const std::string& path);
    void CloseAll();
    // Called after each file that loaded.
    void OnLoaded();
    // A trajectory rewritten by a new run of its name leaves the graphs
    // until the run has ended, then comes back as the new run.
    void FollowFiles() override;
    CDrawGraphDlg& GraphDialog() { return m_graphDlg; }
    CLineAttributeDlg& LineDialog() { return m_lineDlg; }
    // Fills the line attribute dialog from the graph selection and shows it.
    void ShowLineAttributes();

private:
    CStateDoc& m_doc;
    CDrawGraphDlg m_graphDlg;
    CLineAttributeDlg m_lineDlg {4};
};

} // namespace velt::gauge
