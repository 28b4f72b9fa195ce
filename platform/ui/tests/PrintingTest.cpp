// Printing a window's picture: the placement rule and a real page as PDF.
#include "platform/ui/Application.h"
#include "platform/ui/Printing.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

using platform::ui::PrintPlacement;

TEST(Printing, PlacementKeepsTheAspectAndCentres)
{
    const struct {
        const char* what;
        int iw, ih;
        QRect page, expected;
    } cases[] = {
        {"square view, page twice as tall: full width, centred", 300, 300, QRect(0, 0, 200, 400),
         QRect(0, 100, 200, 200)},
        {"tall view, wide page: full height, centred", 100, 200, QRect(10, 20, 400, 100), QRect(185, 20, 50, 100)},
        {"same aspect fills the page", 150, 100, QRect(0, 0, 300, 200), QRect(0, 0, 300, 200)},
        {"a view over 1200 pixels prints whole", 1600, 900, QRect(0, 0, 800, 1200), QRect(0, 375, 800, 450)},
        {"no image", 0, 10, QRect(0, 0, 10, 10), QRect()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PrintPlacement(c.iw, c.ih, c.page)) << c.what;
}

TEST(Printing, PrintsAPdfPage)
{
    platform::ui::EnsureApplication();
    QTemporaryDir dir;
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    ASSERT_TRUE(platform::ui::PrintImage(image, printer));
    std::ifstream in(dir.filePath("page.pdf").toStdString(), std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ("%PDF-", head);

    // Nowhere to write: false.
    QPrinter nowhere(QPrinter::HighResolution);
    nowhere.setOutputFormat(QPrinter::PdfFormat);
    nowhere.setOutputFileName(dir.filePath("missing/page.pdf"));
    EXPECT_FALSE(platform::ui::PrintImage(image, nowhere));
    EXPECT_FALSE(platform::ui::PrintImage(QImage(), printer));
}
