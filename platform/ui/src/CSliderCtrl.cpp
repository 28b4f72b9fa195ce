// The slider: range and position (set without notifying).
#include "platform/ui/Controls.h"
#include "ControlSupport.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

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

void CSliderCtrl::SetBuddy(CEdit* edit)
{
    auto* s = As<QSlider>(GetWidget());
    auto* e = edit ? As<QLineEdit>(edit->GetWidget()) : nullptr;
    if (!s || !e)
        return;
    edit->SetReadOnly(FALSE);
    QObject::disconnect(e, nullptr, s, nullptr);
    // textEdited comes from the user alone, so the owner's own writes of the
    // position into the edit do not come back.
    QObject::connect(e, &QLineEdit::textEdited, s, [s](const QString& text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (ok && v >= s->minimum() && v <= s->maximum())
            s->setValue(v);
    });
    QObject::connect(e, &QLineEdit::editingFinished, s, [s, e]() {
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        if (ok)
            s->setValue(std::clamp(v, s->minimum(), s->maximum()));
        if (e->text().trimmed() != QString::number(s->value()))
            e->setText(QString::number(s->value()));
    });
}
