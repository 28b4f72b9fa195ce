#include "platform/ui/DataValidation.h"
#include "platform/NumericLocale.h"
#include "platform/MessageBox.h"

namespace {

void Refuse(CDataExchange* dx, UINT id, const std::string& text)
{
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail(id);
}

std::string Number(double v)
{
    return platform::FormatC("%.15g", v);
}

void CheckRange(CDataExchange* dx, UINT id, double value, double min, double max)
{
    if (dx->failed || !dx->m_bSaveAndValidate)
        return;
    if (value >= min && value <= max)
        return;
    Refuse(dx, id, platform::FormatC("Enter a number between %s and %s.", Number(min).c_str(), Number(max).c_str()));
}

} // namespace

void DDV_MinMaxInt(CDataExchange* dx, UINT id, int value, int min, int max)
{
    CheckRange(dx, id, value, min, max);
}

void DDV_MinMaxDouble(CDataExchange* dx, UINT id, double value, double min, double max)
{
    CheckRange(dx, id, value, min, max);
}

// A float member holds the typed number rounded; the bounds are compared in
// float so that a typed bound itself passes.
void DDV_MinMaxFloat(CDataExchange* dx, UINT id, float value, float min, float max)
{
    if (dx->failed || !dx->m_bSaveAndValidate)
        return;
    if (value >= min && value <= max)
        return;
    Refuse(dx, id, platform::FormatC("Enter a number between %s and %s.", Number(min).c_str(), Number(max).c_str()));
}

void DDV_MaxChars(CDataExchange* dx, UINT id, const CString& value, int chars)
{
    if (dx->failed)
        return;
    if (!dx->m_bSaveAndValidate) {
        if (auto* edit = dx->m_pDlgWnd->GetDlgItemAs<CEdit>(id))
            edit->LimitText(chars);
        return;
    }
    if (value.GetLength() > chars)
        Refuse(dx, id, platform::FormatC("Enter no more than %d characters.", chars));
}
