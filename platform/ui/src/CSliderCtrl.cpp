// The slider: range and position (set without notifying).
#include "platform/ui/Controls.h"
#include "ControlSupport.h"

#include <QSignalBlocker>
#include <QSlider>

void CSliderCtrl::SetRange(int lower, int upper, BOOL)
{
    // A position moved into the new range is not the user's move either.
    if (auto* s = As<QSlider>(GetWidget())) {
        QSignalBlocker block(s);
        s->setRange(lower, upper);
    }
}

void CSliderCtrl::SetPos(int pos)
{
    if (auto* s = As<QSlider>(GetWidget())) {
        QSignalBlocker block(s);
        s->setValue(pos);
    }
}

int CSliderCtrl::GetPos() const
{
    auto* s = As<QSlider>(GetWidget());
    return s ? s->value() : 0;
}
