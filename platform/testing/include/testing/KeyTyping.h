#pragma once
// Typing into a control as a person does, key by key: the widget gets the
// key events the keyboard would send, so that it tells them from the
// program's own writes (QLineEdit's textEdited, editingFinished).
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <string>

namespace testing_support {

inline void PressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

// Selects the edit's text and types text over it; with enter, Return ends
// the typing as a person ends it.
inline void TypeInto(QWidget* w, const std::string& text, bool enter = false)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    for (char c : text) {
        const QString s(QChar::fromLatin1(c));
        const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0') : c;
        PressKey(w, key, Qt::NoModifier, s);
    }
    if (enter)
        PressKey(w, Qt::Key_Return);
}

// Leaves the edit as a click elsewhere would: the edit ends its typing.
inline void LeaveEdit(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

} // namespace testing_support
