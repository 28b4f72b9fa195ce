// The button control: check state and clicks.
#include "platform/ui/Controls.h"
#include "ControlSupport.h"

#include <QAbstractButton>

int CButton::GetCheck() const
{
    auto* b = As<QAbstractButton>(GetWidget());
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    if (auto* b = As<QAbstractButton>(GetWidget()))
        b->setChecked(check != BST_UNCHECKED);
}

void CButton::Click()
{
    if (auto* b = As<QAbstractButton>(GetWidget()))
        b->click();
}
