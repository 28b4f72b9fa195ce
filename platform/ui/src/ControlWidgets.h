#pragma once
// The layer's own small widgets behind the owner-drawn kinds.
#include "platform/Types.h"

#include <QLabel>
#include <QWidget>

#pragma GCC visibility push(default)

namespace platform::ui {

// CLabel's widget: colours, bold/underline, hover highlight, link cursor.
class LabelWidget : public QLabel {
public:
    explicit LabelWidget(QWidget* parent = nullptr);
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    bool hasTextColor = false;
    bool hasBkColor = false;
    bool bold = false;
    bool underline = false;
    bool hover = false;
    bool link = false;
    void Refresh();
    // The text is painted 2 px in from each side: the label asks for them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_inside = false;
};

// An etched line with the caption at its left, centre or right.
class SeparatorWidget : public QLabel {
public:
    explicit SeparatorWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform::ui

#pragma GCC visibility pop
