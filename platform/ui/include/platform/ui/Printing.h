#pragma once
// Printing a picture of a window: the image keeps its aspect and takes the
// page's whole width or height, centred in the other direction.
#include <QImage>
#include <QRect>

class QPrinter;

namespace platform::ui {

// Where an image of imageWidth x imageHeight goes on the page rectangle.
QRect PrintPlacement(int imageWidth, int imageHeight, const QRect& page);

// Prints the image at its placement on one page; false when the printer
// cannot be painted on (no output file, no printer) or the image is empty.
bool PrintImage(const QImage& image, QPrinter& printer);

// Runs the print dialog; true when the user chose to print.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

} // namespace platform::ui
