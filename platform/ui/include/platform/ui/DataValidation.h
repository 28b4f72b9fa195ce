#pragma once
// Checks after a data exchange (DDX_*): bounds of numbers and the length of
// texts. A value out of bounds shows one message of ours, fails the exchange
// and keeps the focus on the field. Bounds are inclusive; the numbers in the
// message are written in the C locale.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

void DDV_MinMaxInt(CDataExchange* dx, UINT id, int value, int min, int max);
void DDV_MinMaxDouble(CDataExchange* dx, UINT id, double value, double min, double max);
void DDV_MinMaxFloat(CDataExchange* dx, UINT id, float value, float min, float max);
// At most chars bytes; on loading, the edit is limited to that many.
void DDV_MaxChars(CDataExchange* dx, UINT id, const CString& value, int chars);

#pragma GCC visibility pop
