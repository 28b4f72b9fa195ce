#pragma once
// The graph view of the monitoring viewer and, through derivation, of the
// result viewer: the 2D graph view with the commands both viewers share
// (comments, read-outs, zoom, backgrounds, clearing, export).
#include "Velt2D/GLView.h"
#include "platform/ui/Frame.h"

#include <string>

namespace velt::gauge {

class CGaugeView : public velt::g2d::CGLView {
public:
    CGaugeView();
    ~CGaugeView() override;
    BOOL OnCommand(UINT id, UINT code) override;
    virtual void OnUpdateCommand(CCmdUI* ui);
    // The path of the last loaded file (the statistics read-out shows the
    // diffusion coefficient for mean square displacements).
    virtual std::string LastLoadedPath() const { return {}; }
    // Export by the extension: "csv" the graphs as CSV, "bmp" the picture.
    // False with the message shown when nothing was written.
    bool Export(const std::string& path);
    // Shows the configuration now (the painter takes it as it is).
    void ShowConfig(velt::g2d::GcGraphConfig* config);
    void ClearGraphs();
    // Looks at the files shown once a second from now (FollowFiles): a new
    // run of the same name rewrites them.
    void StartFollowingFiles();
    // Empties or reads anew what a rewritten file shows; the view draws
    // what is left.
    virtual void FollowFiles() { }
    void OnTimer(UINT_PTR id) override;
    static constexpr UINT_PTR kFollowTimer = 1;
    static constexpr UINT kFollowEvery = 1000; // milliseconds

protected:
    void OnExport();
    void MoveComment();
    void CommentFont();
    int m_background = 0; // 0 black, 1 white
};

// The message for a path that cannot be exported, or "" when it was.
std::string ExportDrawing(velt::g2d::CGLView& view, const std::string& path);

} // namespace velt::gauge
