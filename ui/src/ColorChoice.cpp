#include "VeltWD/ColorChoice.h"
#include "platform/ui/CommonDialogs.h"

#include <QColorDialog>

namespace velt::wd {

const COLORREF kBasicColors[kBasicColorCount] = {
    0x8080FF, 0x80FFFF, 0x80FF80, 0x80FF00, 0xFFFF80, 0xFF8000, 0xC080FF, 0xFF80FF, 0x0000FF, 0x00FFFF,
    0x00FF80, 0x40FF00, 0xFFFF00, 0xC08000, 0xC08080, 0xFF00FF, 0x404080, 0x4080FF, 0x00FF00, 0x808000,
    0x804000, 0xFF8080, 0x400080, 0x8000FF, 0x000080, 0x0080FF, 0x008000, 0x408000, 0xFF0000, 0xA00000,
    0x800080, 0xFF0080, 0x000040, 0x004080, 0x004000, 0x404000, 0x800000, 0x400000, 0x400040, 0x800040,
    0x000000, 0x008080, 0x408080, 0x808080, 0x808040, 0xC0C0C0, 0x400040, 0xFFFFFF};

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

QColor ToQ(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF FromQ(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// The Qt dialog numbers its wells column by column: 2 custom rows, 6 basic
// rows, 8 columns each.
int CustomSlot(int entry)
{
    return (entry % 8) * 2 + entry / 8;
}
int BasicSlot(int entry)
{
    return (entry % 8) * 6 + entry / 8;
}

// The dialog's colours are ours from the first use on: the basic colours of
// the table and white custom colours, whatever a settings file of Qt held.
void EnsureInitialised()
{
    static const bool done = [] {
        for (int i = 0; i < kBasicColorCount; ++i)
            QColorDialog::setStandardColor(BasicSlot(i), ToQ(kBasicColors[i]));
        for (int i = 0; i < kCustomColorCount; ++i)
            QColorDialog::setCustomColor(i, ToQ(kWhite));
        return true;
    }();
    (void)done;
}

} // namespace

COLORREF GetCustomColor(int entry)
{
    EnsureInitialised();
    if (entry < 0 || entry >= kCustomColorCount)
        return kWhite;
    return FromQ(QColorDialog::customColor(CustomSlot(entry)));
}

void SetCustomColor(int entry, COLORREF colour)
{
    EnsureInitialised();
    if (entry >= 0 && entry < kCustomColorCount)
        QColorDialog::setCustomColor(CustomSlot(entry), ToQ(colour));
}

void KeepCustomColor(COLORREF colour)
{
    colour &= 0xFFFFFF;
    for (COLORREF basic : kBasicColors)
        if (basic == colour)
            return;
    for (int e = 0; e < kCustomColorCount; ++e)
        if (GetCustomColor(e) == colour)
            return;
    for (int col = 0; col < 8; ++col)
        for (int row = 0; row < 2; ++row)
            if (int e = row * 8 + col; GetCustomColor(e) == kWhite) {
                SetCustomColor(e, colour);
                return;
            }
}

BOOL ChooseColor(COLORREF& colour, CWnd* parent)
{
    KeepCustomColor(colour);
    CColorDialog dlg(colour, CC_FULLOPEN | CC_RGBINIT, parent);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    colour = dlg.GetColor();
    return TRUE;
}

} // namespace velt::wd
