#pragma once
// Printing a picture of a window: the image keeps its aspect and takes the
// page's whole width or height, centred in the other direction.
#include <QImage>
#include <QRect>

#include <functional>

#pragma GCC visibility push(default)

class QPrinter;

namespace platform::ui {

// Where an image of imageWidth x imageHeight goes on the page rectangle.
QRect PrintPlacement(int imageWidth, int imageHeight, const QRect& page);

// Prints the image at its placement on one page; false when the printer
// cannot be painted on (no output file, no printer) or the image is empty.
bool PrintImage(const QImage& image, QPrinter& printer);

// Runs the print dialog; true when the user chose to print.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);
// Runs the printer dialog to choose the printer, paper and orientation for
// later prints; true on OK. It prints nothing itself.
bool RunPrintSetupDialog(QPrinter& printer, QWidget* parent);
// Shows the pages that paint draws on the printer, which the user may
// print from there.
void RunPrintPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter&)>& paint);

// Tests answer these dialogs through the modal driver (platform/ui/Dialog.h):
// it gets a window wrapping the open dialog, as for every other dialog.

} // namespace platform::ui

#pragma GCC visibility pop
