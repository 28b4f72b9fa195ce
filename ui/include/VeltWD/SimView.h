#pragma once
// The trajectory view: one frame of an MD trajectory with two colour bars,
// numbered comments and the frame's time drawn over the 3D image. The view
// fits its projection to the run's initial cell. The run viewer's view
// derives from it, loads frames into the snapshot drawable and sets the
// bars and the text.
#include "VeltGC/GcColorBar.h"
#include "VeltGC/GcCommentList.h"
#include "VeltGC/GcTextInfo.h"
#include "VeltGC/KesGcSim.h"
#include "VeltWD/McrView.h"

namespace velt::wd {

class CDrawCommentDlg;
class CEraseCommentDlg;

class CSimView : public CMcrView {
public:
    // Where the bars stand, as fractions of the viewport width.
    static constexpr float kFirstBarLeft = 0.85f;
    static constexpr float kSecondBarLeftWithFirst = 0.05f;

    explicit CSimView(BUFFERTYPE type = DOUBLE_BUFFER);
    ~CSimView() override;

    velt::gc::KesGcSim* GetSnapshot() { return &snapshot_; }
    velt::gc::GcColorBar* GetFirstBar() { return &bar1_; }
    velt::gc::GcColorBar* GetSecondBar() { return &bar2_; }
    velt::gc::GcCommentList* GetComments() { return &comments_; }
    velt::gc::GcTextInfo* GetTextInfo() { return &textInfo_; }
    void ShowFirstBar(int on) { bar1Shown_ = on; }
    void ShowSecondBar(int on) { bar2Shown_ = on; }
    int IsFirstBarShown() const { return bar1Shown_; }
    int IsSecondBarShown() const { return bar2Shown_; }

    void Init() override;
    // The frame; an open measuring dialog measures its two atoms again in it.
    void Draw() override;
    // The document changed: the comment windows exist (hidden).
    void OnUpdate() override;

    // The selection of the frame to the clipboard; 1.
    virtual int EditCopy();
    // Show the dialog that places a comment, the one that erases comments;
    // ClearComments removes every comment from the view and the list.
    virtual void DrawComment();
    virtual void EraseComment();
    virtual void ClearComments();

    velt::wd::CDrawCommentDlg* GetDrawCommentDlg() const { return drawComment_.get(); }
    velt::wd::CEraseCommentDlg* GetEraseCommentDlg() const { return eraseComment_.get(); }

    // Places the bars by the rule above (called before each overlay).
    void PlaceBars();
    // The overlay on any 2D painter (tests use the recorder).
    void PaintOverlayOn(platform::Painter2D& painter);

protected:
    bool HasOverlay() const override;
    void PaintOverlay(QPainter& painter) override;

    velt::gc::KesGcSim snapshot_;
    velt::gc::GcColorBar bar1_;
    velt::gc::GcColorBar bar2_;
    velt::gc::GcCommentList comments_;
    velt::gc::GcTextInfo textInfo_;
    int bar1Shown_ = 0;
    int bar2Shown_ = 0;
    std::unique_ptr<velt::wd::CEraseCommentDlg> eraseComment_;
    std::unique_ptr<velt::wd::CDrawCommentDlg> drawComment_;
};

} // namespace velt::wd
