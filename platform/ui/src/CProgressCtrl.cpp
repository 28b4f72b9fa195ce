// The progress bar: range and position.
#include "platform/ui/Controls.h"
#include "ControlSupport.h"

#include <QProgressBar>

void CProgressCtrl::SetRange(int lower, int upper)
{
    if (auto* p = As<QProgressBar>(GetWidget()))
        p->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos)
{
    auto* p = As<QProgressBar>(GetWidget());
    if (!p)
        return 0;
    int old = p->value();
    p->setValue(pos);
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto* p = As<QProgressBar>(GetWidget());
    return p ? p->value() : 0;
}
