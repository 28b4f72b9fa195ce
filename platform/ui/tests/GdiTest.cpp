/*
 * Draws through Windows-style device contexts and checks the outcome in two ways. CImageDC yields
 * an image whose pixels are read back, which suits edges, fills and ink. CRecordingDC keeps the
 * drawn shapes with their font, angle and position, so turned text can be checked by value. Pens,
 * brushes and fonts take effect once selected, so each selection comes before the drawing that
 * relies on it.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/PaintRecorder.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>

TEST(GdiTest, ShapesFollowPenAndBrushWithExclusiveRightAndBottom)
{
    platform::ui::EnsureApplication();
    CImageDC dc(40, 40, RGB(255, 255, 255));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush blue(RGB(0, 0, 255));
    dc.SelectObject(&red);
    dc.SelectObject(&blue);
    // Covers pixels 10 to 19 both ways: (19, 19) still belongs to the outline, while (20, 20)
    // keeps the white background.
    dc.Rectangle(10, 10, 20, 20);
    dc.MoveTo(0, 30);
    dc.LineTo(39, 30);
    // Takes a width and height, not a second corner: the last pixel is 25 + 10 - 1 = 34 across and
    // 0 + 5 - 1 = 4 down. The first colour is for the top and left edges, the second for the
    // bottom and right.
    dc.Draw3dRect(25, 0, 10, 5, RGB(0, 255, 0), RGB(0, 0, 0));
    QImage img = dc.TakeImage();
    EXPECT_EQ(QColor(255, 0, 0), img.pixelColor(10, 10)) << "outline";
    EXPECT_EQ(QColor(255, 0, 0), img.pixelColor(19, 19)) << "outline inside the exclusive corner";
    EXPECT_EQ(QColor(255, 255, 255), img.pixelColor(20, 20)) << "right/bottom are exclusive";
    EXPECT_EQ(QColor(0, 0, 255), img.pixelColor(15, 15)) << "brush fills";
    EXPECT_EQ(QColor(255, 0, 0), img.pixelColor(20, 30)) << "LineTo from the current position";
    EXPECT_EQ(QColor(0, 255, 0), img.pixelColor(25, 0));
    EXPECT_EQ(QColor(0, 0, 0), img.pixelColor(34, 4));
}

TEST(GdiTest, TextAlignmentAndMeasurement)
{
    platform::ui::EnsureApplication();
    CImageDC dc(100, 30, RGB(255, 255, 255));
    CSize size = dc.GetTextExtent("Wide text");
    EXPECT_GT(size.cx, 20);
    EXPECT_GT(size.cy, 5);
    CRect rc(0, 0, 100, 30);
    CRect calc = rc;
    // With DT_CALCRECT the call writes the measured size into calc, which starts 100 wide, so its
    // width must change to match GetTextExtent.
    dc.DrawText("Wide text", &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(size.cx, calc.Width());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    dc.TextOut(100, 0, "MMMM");
    QImage img = dc.TakeImage();
    bool inkRight = false, inkLeft = false;
    // Which rows hold ink depends on the font, so every row is scanned. Two columns near the right
    // edge are tried, as a letter may leave a small gap before x = 100.
    for (int y = 0; y < 30; ++y) {
        inkRight |=
            img.pixelColor(98 - 1, y) != QColor(255, 255, 255) || img.pixelColor(95, y) != QColor(255, 255, 255);
        inkLeft |= img.pixelColor(2, y) != QColor(255, 255, 255);
    }
    EXPECT_TRUE(inkRight) << "right-aligned text ends at x";
    EXPECT_FALSE(inkLeft);
}

TEST(GdiTest, EscapementTurnsTextAndTheFontFaceCanNameOnlyAFamily)
{
    platform::ui::EnsureApplication();
    LOGFONT lf;
    // A negative height asks for the character height itself, so -14 becomes a pixel size of 14.
    lf.lfHeight = -14;
    lf.lfWeight = FW_BOLD;
    lf.lfPitchAndFamily = FF_SWISS;
    lf.lfFaceName = "FONT";
    CFont flat, upward;
    flat.CreateFontIndirect(&lf);
    // Only the escapement differs between the two fonts. It counts tenths of a degree
    // anticlockwise, while the recorded angle is positive clockwise, so 900 is recorded as -90.
    lf.lfEscapement = 900;
    upward.CreateFontIndirect(&lf);
    CRecordingDC dc(100, 100);
    dc.SelectObject(&flat);
    dc.TextOut(10, 20, "across");
    dc.SelectObject(&upward);
    dc.TextOut(30, 90, "up");
    const auto texts = dc.Recorder().Of(platform::ui::PaintRecorder::Shape::Text);
    ASSERT_EQ(2u, texts.size());
    EXPECT_DOUBLE_EQ(0, texts[0].angle);
    EXPECT_DOUBLE_EQ(-90, texts[1].angle) << "900 tenths of a degree run upward";
    // The baseline starts one ascent right of the reference point, since
    // the top of the letters faces left.
    EXPECT_GT(texts[1].at.x(), 30);
    EXPECT_EQ(90, texts[1].at.y());
    EXPECT_EQ(14, texts[0].font.pixelSize());
    EXPECT_TRUE(texts[0].font.bold());
    // The face name is not passed on as a family; the system's general font takes its place.
    EXPECT_NE("FONT", texts[0].font.family());
    EXPECT_EQ(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), texts[0].font.family());
}
