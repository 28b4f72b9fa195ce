// The OpenGL view base on a real GL host: frames, display commands, the
// event reader and bitmaps of the framebuffer.
#include "DialogTestSupport.h"
#include "FakeSystemView.h"
#include "VeltWD/KesView.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/Renderer.h"
#include "platform/File.h"
#include "platform/ui/GlHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <GL/gl.h>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;
using namespace wd_test;

namespace fs = std::filesystem;

namespace {

// A view with a red box painted over the frame in its top-left corner.
class MarkedView : public CKesView {
public:
    bool mark = false;
    GLint overlayUnpack[2] = {-1, -1}; // alignment and row length the overlay met

protected:
    bool HasOverlay() const override { return mark; }
    void PaintOverlay(QPainter& p) override
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &overlayUnpack[0]);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &overlayUnpack[1]);
        p.fillRect(0, 0, 10, 5, QColor(255, 0, 0));
    }
};

class KesViewTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        FillWaterArgon(crystal);
        gc = std::make_unique<GcMolCrystal>(&crystal, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0,
                                            GcComp::STYLE_SOLID, 0, 0);
    }
    void TearDown() override
    {
        view.reset();
        gc.reset();
        DialogTest::TearDown();
    }
    MarkedView& Make(int w, int h)
    {
        view = std::make_unique<MarkedView>();
        view->Create(nullptr, w, h);
        view->GetWidget()->show();
        velt::base::Dib24 first;
        view->Capture(first);
        view->Init();
        return *view;
    }
    static QRgb PixelOf(const velt::base::Dib24& d, int x, int yFromTop)
    {
        const unsigned char* p =
            d.bits.data() + velt::base::Dib24::RowBytes(d.width) * (d.height - 1 - yFromTop) + 3 * x;
        return qRgb(p[2], p[1], p[0]);
    }

    KesDbMolCrystal crystal;
    std::unique_ptr<GcMolCrystal> gc;
    std::unique_ptr<MarkedView> view;
};

} // namespace

TEST_F(KesViewTest, BitmapIsTheFramebufferBottomUpWithOverlays)
{
    MarkedView& v = Make(101, 50);
    v.BackWhite();
    v.mark = true;
    velt::base::Dib24 d;
    ASSERT_TRUE(v.Capture(d));
    ASSERT_EQ(101, d.width);
    ASSERT_EQ(50, d.height);
    ASSERT_EQ(static_cast<size_t>(15200), d.bits.size());
    EXPECT_EQ(qRgb(255, 0, 0), PixelOf(d, 2, 2)) << "the overlay is in the top-left corner";
    EXPECT_EQ(qRgb(255, 255, 255), PixelOf(d, 2, 45)) << "white background below it";
    // The first stored row is the bottom one.
    EXPECT_EQ(255, d.bits[2]);
    EXPECT_EQ(255, d.bits[1]);

    const fs::path dir = fs::path(env.Root()) / "shots";
    fs::create_directories(dir);
    ASSERT_TRUE(v.savetoBitmap((dir / "shot").c_str()));
    EXPECT_EQ(15254u, fs::file_size(dir / "shot.bmp"));
    ASSERT_TRUE(v.savetoBitmap((dir / "shot.BMP").c_str()));
    EXPECT_TRUE(fs::exists(dir / "shot.BMP.bmp"));
    EXPECT_FALSE(fs::exists(dir / "shot.BMP"));
    EXPECT_FALSE(v.savetoBitmap((dir / "missing" / "shot").c_str()));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(KesViewTest, TheOverlayMeetsDefaultPixelStorageWhateverTheSceneLeft)
{
    MarkedView& v = Make(64, 48);
    v.mark = true;
    // What a bitmap font of the scene leaves set in the context.
    ASSERT_TRUE(v.GetHost()->MakeCurrent());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    velt::base::Dib24 d;
    ASSERT_TRUE(v.Capture(d));
    EXPECT_EQ(v.overlayUnpack[0], 4) << "Qt's text glyphs are uploaded with rows aligned to four bytes";
    EXPECT_EQ(v.overlayUnpack[1], 0);
    // The scene gets its own settings back.
    ASSERT_TRUE(v.GetHost()->MakeCurrent());
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
}

TEST_F(KesViewTest, DisplayCommandsAndTheDrawableTheyNeed)
{
    MarkedView& v = Make(120, 90);
    Renderer* r = v.GetRenderer();
    // Without a drawable the drawable commands change nothing.
    const int axis = r->IsAxisEnabled();
    v.XyzAxisOnOff();
    v.LightSrcOnOff();
    EXPECT_EQ(axis, r->IsAxisEnabled());
    EXPECT_EQ(0, r->GetRendererObj()->IsLightSrcEnabled());
    // The view commands work without one.
    v.FourView();
    EXPECT_TRUE(r->IsFourView());
    v.FourView();
    EXPECT_TRUE(r->IsOneView());
    v.Perspective();
    EXPECT_TRUE(r->GetView(0, 0)->IsPerspective());
    v.Parallel();
    EXPECT_TRUE(r->GetView(0, 0)->IsOrtho3D());
    const int cue = r->GetOption(0, 0)->IsDepthCued();
    v.DepthCueOnOff();
    EXPECT_NE(cue, r->GetOption(0, 0)->IsDepthCued());

    v.SetDisplayed(gc.get());
    const struct {
        void (CKesView::*command)();
        GcComp::STYLE style;
    } styles[] = {{&CKesView::SymbolStyle, GcComp::STYLE(0)},    {&CKesView::SkeletonStyle, GcComp::STYLE(1)},
                  {&CKesView::WireframeStyle, GcComp::STYLE(2)}, {&CKesView::SolidStyle, GcComp::STYLE(3)},
                  {&CKesView::SpacefillStyle, GcComp::STYLE(4)}, {&CKesView::LineStyle, GcComp::STYLE(6)}};
    for (const auto& s : styles) {
        (v.*s.command)();
        EXPECT_EQ(s.style, gc->GetStyle());
    }
    v.NameOnOff();
    EXPECT_TRUE(gc->IsNameEnabled());
    v.XyzAxisOnOff();
    EXPECT_NE(axis, r->IsAxisEnabled());

    // A solid scene on black differs from the empty black frame.
    v.SolidStyle();
    double size = 0;
    Vertex3D centre;
    gc->GetArea(size, centre);
    r->ProjectionArea(size, size, centre);
    v.BackBlack();
    velt::base::Dib24 d;
    ASSERT_TRUE(v.Capture(d));
    EXPECT_NE(qRgb(0, 0, 0), PixelOf(d, 60, 45)) << "atoms in the middle";
    EXPECT_EQ(qRgb(0, 0, 0), PixelOf(d, 1, 1));
}

TEST_F(KesViewTest, GetEventWaitsForTheNextMouseEventAndEndsWithTheWindow)
{
    MarkedView& v = Make(80, 60);
    QTimer::singleShot(0, [&]() {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), QPointF(12, 34), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(v.GetWidget(), &press);
    });
    CPoint p;
    CRect rc;
    EXPECT_EQ(CKesView::EVENT_RDOWN, v.GetEvent(p, rc));
    EXPECT_EQ(CPoint(12, 34), p);
    EXPECT_EQ(80, rc.Width());
    EXPECT_EQ(0, v.IsWaiting());

    // The view goes away while it waits: the wait ends and touches nothing.
    QTimer::singleShot(0, [&]() { view.reset(); });
    EXPECT_EQ(CKesView::EVENT_NONE, v.GetEvent(p, rc));
    EXPECT_EQ(nullptr, view);
}

namespace {

// The payloads of the frame chunks of a film, in order.
std::vector<std::string> FilmFrames(const std::string& s, const char* tag)
{
    std::vector<std::string> frames;
    const size_t movi = s.find("movi");
    size_t at = movi + 4;
    while (at + 8 <= s.size() && s.compare(at, 4, tag) == 0) {
        const std::uint32_t n = static_cast<unsigned char>(s[at + 4]) | static_cast<unsigned char>(s[at + 5]) << 8 |
            static_cast<unsigned char>(s[at + 6]) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 7])) << 24;
        frames.push_back(s.substr(at + 8, n));
        at += 8 + n + (n % 2);
    }
    return frames;
}

} // namespace

TEST_F(KesViewTest, FilmFillsUpToItsLimitWithTheLastImage)
{
    MarkedView& v = Make(101, 50);
    const std::string path = env.Path("film.avi");
    CKesView never;
    EXPECT_EQ(0, never.WriteAvi()) << "no film without BeginAvi";
    never.EndAvi();

    v.BackWhite();
    boxes.Answer(IDCANCEL); // the compressor choice: uncompressed
    ASSERT_EQ(1, v.BeginAvi(path.c_str(), 5, 30));
    EXPECT_EQ(1, v.WriteAvi());
    v.mark = true;
    EXPECT_EQ(1, v.WriteAvi());
    // A view resized during the film still gives frames of the film's size.
    v.GetWidget()->resize(140, 90);
    v.BackBlack();
    v.EndAvi();
    EXPECT_EQ(0, v.WriteAvi());

    std::string s;
    ASSERT_TRUE(platform::ReadWholeFile(path, s));
    const auto frames = FilmFrames(s, "00db");
    ASSERT_EQ(5u, frames.size());
    for (const auto& f : frames)
        EXPECT_EQ(15200u, f.size());
    EXPECT_TRUE(frames[0] != frames[1]) << "the overlay is in the second frame";
    EXPECT_TRUE(frames[1] != frames[2]);
    EXPECT_TRUE(frames[2] == frames[3]);
    EXPECT_TRUE(frames[2] == frames[4]);
    EXPECT_EQ(0, static_cast<unsigned char>(frames[4][0])) << "black at the end";
}

TEST_F(KesViewTest, MotionJpegFilmHoldsJpegFrames)
{
    MarkedView& v = Make(64, 48);
    const std::string path = env.Path("film.avi");
    boxes.Answer(IDYES);
    ASSERT_EQ(1, v.BeginAvi(path.c_str(), 2, 10));
    EXPECT_EQ(1, v.GetAviRec()->IsCompressed());
    v.EndAvi();
    std::string s;
    ASSERT_TRUE(platform::ReadWholeFile(path, s));
    EXPECT_NE(std::string::npos, s.find("MJPG"));
    const auto frames = FilmFrames(s, "00dc");
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ("\xFF\xD8", frames[0].substr(0, 2)) << "a JPEG image";
}

TEST_F(KesViewTest, DragTurnsTheViewAsASkeletonAndRestoresTheStyle)
{
    MarkedView& v = Make(200, 100);
    v.SetDisplayed(gc.get());
    v.SolidStyle();
    auto send = [&](QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(x, y), QPointF(x, y), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(v.GetWidget(), &e);
    };
    // Select mode: a press starts no drag.
    send(QEvent::MouseButtonPress, 10, 90, Qt::LeftButton);
    EXPECT_EQ(0, v.GetViewing()->IsViewing());
    EXPECT_EQ(CKesView::EVENT_LDOWN, v.GetEventCode());
    send(QEvent::MouseButtonRelease, 10, 90, Qt::NoButton);

    v.RotateH();
    send(QEvent::MouseButtonPress, 10, 90, Qt::LeftButton);
    EXPECT_EQ(GcComp::STYLE_SKELETON, gc->GetStyle());
    send(QEvent::MouseMove, 10, 65, Qt::LeftButton); // up a quarter of the height
    send(QEvent::MouseButtonRelease, 10, 65, Qt::NoButton);
    EXPECT_EQ(GcComp::STYLE_SOLID, gc->GetStyle());
    GlView expected;
    expected.RotateH(-90);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.GetRotMatrix()[i], v.GetRenderer()->GetView(0, 0)->GetRotMatrix()[i], 1e-9);

    if (const char* folder = std::getenv("VELT_SCREENSHOTS")) {
        double size = 0;
        Vertex3D centre;
        gc->GetArea(size, centre);
        v.GetRenderer()->ProjectionArea(size, size, centre);
        v.GetWidget()->resize(400, 300);
        v.GetViewing()->OnReset();
        v.Top();
        v.GetHost()->RenderImage().save(QString("%1/kesview.png").arg(folder));
    }
}
