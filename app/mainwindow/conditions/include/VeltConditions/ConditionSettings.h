#pragma once
// The settings the condition dialogs show: the unit labels of temperature
// and pressure (Settings "TempUnit" and "PresUnit"). The application hands
// over the values it read at start and every change the user makes.
#include "platform/CString.h"
#include "platform/Types.h"

class ConditionSettings {
public:
    static CString TempUnit();
    static CString PresUnit();
    static void SetUnits(const CString& tempUnit, const CString& presUnit);
};

// A resource string with its first "%s" replaced by arg.
CString FormatResource(UINT id, const char* arg);
