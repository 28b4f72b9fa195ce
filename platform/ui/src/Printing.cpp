#include "platform/ui/Printing.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace platform::ui {

QRect PrintPlacement(int imageWidth, int imageHeight, const QRect& page)
{
    if (imageWidth <= 0 || imageHeight <= 0 || page.width() <= 0 || page.height() <= 0)
        return QRect();
    // Compared as cross products: a = ih / iw against b = ph / pw.
    const long long lhs = static_cast<long long>(imageHeight) * page.width();
    const long long rhs = static_cast<long long>(page.height()) * imageWidth;
    if (lhs < rhs) {
        const int h = static_cast<int>(static_cast<long long>(page.width()) * imageHeight / imageWidth);
        return QRect(page.left(), page.top() + (page.height() - h) / 2, page.width(), h);
    }
    if (lhs > rhs) {
        const int w = static_cast<int>(static_cast<long long>(page.height()) * imageWidth / imageHeight);
        return QRect(page.left() + (page.width() - w) / 2, page.top(), w, page.height());
    }
    return page;
}

bool PrintImage(const QImage& image, QPrinter& printer)
{
    if (image.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PrintPlacement(image.width(), image.height(), page), image);
    return painter.end();
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace platform::ui
