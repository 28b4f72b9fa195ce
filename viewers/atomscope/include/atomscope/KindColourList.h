#pragma once
// The list of kinds shared by the centre and trajectory-line dialogs: a
// check box and a colour of an eight-colour palette per line; right-click
// (or the colour commands) recolours the selected line.
#include "VeltBS/Color4V.h"
#include "platform/ui/Dialog.h"

#include <vector>

namespace velt::atomscope {

class KindColourList {
public:
    enum : UINT { IDC_LIST = 1015, ID_COLOUR_FIRST = 32820, ID_COLOUR_LAST = 32827 };
    static constexpr int kPaletteSize = 8;

    // Black, white, red, green, blue, yellow, cyan, magenta.
    static velt::base::Color4V PaletteColour(int index);
    static const char* PaletteName(int index);

    // Sets up the list control of dlg (check boxes, two columns, the colour
    // menu on right-click).
    static void Attach(CDialog& dlg);
    // Lines named in order, all checked, coloured red, green, blue, yellow,
    // cyan, magenta, red …
    static void Fill(CDialog& dlg, const std::vector<CString>& names);
    // The first selected line gets palette colour index; false without one.
    static bool SetColour(CDialog& dlg, int index);
    static int Count(const CDialog& dlg);
    static bool IsChecked(const CDialog& dlg, int line);
    static int ColourIndex(const CDialog& dlg, int line);
};

} // namespace velt::atomscope
