#include "VeltConditions/ConditionSettings.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

using namespace velt::doc;

namespace velt::cond {

namespace {
CString& TempUnitValue()
{
    static CString value = "[K]";
    return value;
}
CString& PresUnitValue()
{
    static CString value = "[atm]";
    return value;
}
std::function<void(CWnd&, UINT)>& BitmapShower()
{
    static std::function<void(CWnd&, UINT)> shower;
    return shower;
}
} // namespace

void ConditionSettings::ShowBitmap(CWnd& picture, UINT bitmapId)
{
    if (BitmapShower())
        BitmapShower()(picture, bitmapId);
}

void ConditionSettings::SetBitmapShower(std::function<void(CWnd& picture, UINT bitmapId)> shower)
{
    BitmapShower() = std::move(shower);
}

CString ConditionSettings::TempUnit()
{
    return TempUnitValue();
}

CString ConditionSettings::PresUnit()
{
    return PresUnitValue();
}

void ConditionSettings::SetUnits(const CString& tempUnit, const CString& presUnit)
{
    TempUnitValue() = tempUnit;
    PresUnitValue() = presUnit;
}

CString FormatResource(UINT id, const char* arg)
{
    // Replaced by hand: the text comes from a file and is never a format.
    CString text = platform::LoadResourceString(id);
    const int at = text.Find("%s");
    if (at >= 0)
        text = text.Left(at) + (arg ? arg : "") + text.Mid(at + 2);
    return text;
}

int ShowConditionMessage(UINT id, UINT type, const char* arg)
{
    return platform::ShowMessageBox(id, FormatResource(id, arg), type);
}

int GetItemInt(CZepDoc& doc, int id)
{
    int iv = 0;
    double dv = 0.0;
    CZepDoc::TsArray ts;
    doc.ExchangeItem(id, &iv, &dv, &ts, TRUE);
    return iv;
}

double GetItemDouble(CZepDoc& doc, int id)
{
    int iv = 0;
    double dv = 0.0;
    CZepDoc::TsArray ts;
    doc.ExchangeItem(id, &iv, &dv, &ts, TRUE);
    return dv;
}

void SetItemInt(CZepDoc& doc, int id, int value)
{
    double dv = 0.0;
    CZepDoc::TsArray ts;
    doc.ExchangeItem(id, &value, &dv, &ts, FALSE);
}

void SetItemDouble(CZepDoc& doc, int id, double value)
{
    int iv = 0;
    CZepDoc::TsArray ts;
    doc.ExchangeItem(id, &iv, &value, &ts, FALSE);
}

} // namespace velt::cond
