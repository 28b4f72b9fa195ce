// The slider: range and position (set without notifying).
#include "platform/ui/Controls.h"
#include "ControlSupport.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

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

void CSliderCtrl::SetBuddy(CEdit* edit, int offset)
{
    auto* s = As<QSlider>(GetWidget());
    auto* e = edit ? As<QLineEdit>(edit->GetWidget()) : nullptr;
    if (!s || !e)
        return;
    edit->SetReadOnly(FALSE);
    QObject::disconnect(e, nullptr, s, nullptr);
    // textEdited comes from the user alone, so the owner's own writes of the
    // position into the edit do not come back.
    QObject::connect(e, &QLineEdit::textEdited, s, [s, offset](const QString& text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok) - offset;
        if (ok && v >= s->minimum() && v <= s->maximum())
            s->setValue(v);
    });
    QObject::connect(e, &QLineEdit::editingFinished, s, [s, e, offset]() {
        bool ok = false;
        const long long v = e->text().trimmed().toLongLong(&ok) - offset;
        if (ok)
            s->setValue(static_cast<int>(std::clamp<long long>(v, s->minimum(), s->maximum())));
        const QString shown = QString::number(s->value() + offset);
        if (e->text().trimmed() != shown)
            e->setText(shown);
    });
}

void CSliderCtrl::SetScaledBuddy(CEdit* edit, double unit)
{
    auto* s = As<QSlider>(GetWidget());
    auto* e = edit ? As<QLineEdit>(edit->GetWidget()) : nullptr;
    if (!s || !e || !(unit > 0.0) || !std::isfinite(unit))
        return;
    edit->SetReadOnly(FALSE);
    QObject::disconnect(e, nullptr, s, nullptr);
    // Applied once the typing is done: the owner rewrites the edit in its
    // own format, which would break into the typing on every key.
    QObject::connect(e, &QLineEdit::editingFinished, s, [s, e, unit]() {
        bool ok = false;
        const double typed = e->text().trimmed().toDouble(&ok);
        int pos = s->value();
        if (ok && std::isfinite(typed))
            pos = static_cast<int>(std::clamp(std::round(typed / unit), double(s->minimum()), double(s->maximum())));
        if (pos != s->value())
            s->setValue(pos);
        else if (CWnd* slider = CWnd::FromWidget(s))
            slider->NotifyOwner(0); // the position's own text in place of the typing
    });
}
