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

#pragma GCC visibility push(default)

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

    velt::gc::KesGcSim* GetSnapshot() { return &m_snapshot; }
    velt::gc::GcColorBar* GetFirstBar() { return &m_bar1; }
    velt::gc::GcColorBar* GetSecondBar() { return &m_bar2; }
    velt::gc::GcCommentList* GetComments() { return &m_comments; }
    velt::gc::GcTextInfo* GetTextInfo() { return &m_textInfo; }
    void ShowFirstBar(int on) { m_bar1Shown = on; }
    void ShowSecondBar(int on) { m_bar2Shown = on; }
    int IsFirstBarShown() const { return m_bar1Shown; }
    int IsSecondBarShown() const { return m_bar2Shown; }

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

    velt::wd::CDrawCommentDlg* GetDrawCommentDlg() const { return m_drawComment.get(); }
    velt::wd::CEraseCommentDlg* GetEraseCommentDlg() const { return m_eraseComment.get(); }

    // Places the bars by the rule above (called before each overlay).
    void PlaceBars();
    // The overlay on any 2D painter (tests use the recorder).
    void PaintOverlayOn(platform::Painter2D& painter);

protected:
    bool HasOverlay() const override;
    void PaintOverlay(QPainter& painter) override;

    velt::gc::KesGcSim m_snapshot;
    velt::gc::GcColorBar m_bar1;
    velt::gc::GcColorBar m_bar2;
    velt::gc::GcCommentList m_comments;
    velt::gc::GcTextInfo m_textInfo;
    int m_bar1Shown = 0;
    int m_bar2Shown = 0;
    std::unique_ptr<velt::wd::CEraseCommentDlg> m_eraseComment;
    std::unique_ptr<velt::wd::CDrawCommentDlg> m_drawComment;
};

} // namespace velt::wd

#pragma GCC visibility pop
