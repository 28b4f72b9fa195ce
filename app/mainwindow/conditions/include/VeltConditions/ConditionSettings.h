#pragma once
// The settings the condition dialogs show: the unit labels of temperature
// and pressure (Settings "TempUnit" and "PresUnit"). The application hands
// over the values it read at start and every change the user makes.
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>

#pragma GCC visibility push(default)

class CWnd;
namespace velt::doc {
class CZepDoc;
}

namespace velt::cond {

class ConditionSettings {
public:
    static CString TempUnit();
    static CString PresUnit();
    static void SetUnits(const CString& tempUnit, const CString& presUnit);
    // Shows a resource bitmap in a picture control; the application installs
    // its image table here (nothing is shown without it).
    static void ShowBitmap(CWnd& picture, UINT bitmapId);
    static void SetBitmapShower(std::function<void(CWnd& picture, UINT bitmapId)> shower);
};

// A resource string with its first "%s" replaced by arg.
CString FormatResource(UINT id, const char* arg);

// Shows the resource string id (its first "%s" replaced by arg) as a box
// recorded under that id; the button pressed.
int ShowConditionMessage(UINT id, UINT type, const char* arg = nullptr);

// Condition items of the document by id (the document's one mapping).
int GetItemInt(velt::doc::CZepDoc& doc, int id);
double GetItemDouble(velt::doc::CZepDoc& doc, int id);
void SetItemInt(velt::doc::CZepDoc& doc, int id, int value);
void SetItemDouble(velt::doc::CZepDoc& doc, int id, double value);

} // namespace velt::cond

#pragma GCC visibility pop
