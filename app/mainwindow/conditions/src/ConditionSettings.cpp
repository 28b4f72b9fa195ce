#include "VeltConditions/ConditionSettings.h"
#include "platform/Resources.h"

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
} // namespace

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
