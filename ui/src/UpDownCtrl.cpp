/*
 * Builds a pair of arrow buttons that change the number in a separate edit control, the buddy. The
 * number lives in the buddy's text: GetPos parses it and SetPos writes it back within the range.
 * Arrow clicks and accepted typing both reach the owner as BN_CLICKED through NotifyOwner.
 */
#include "VeltWD/UpDownCtrl.h"
#include "platform/NumericLocale.h"
#include "platform/ui/DialogTemplate.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace velt::wd {

namespace {

const bool registeredUpDownCtrl = [] {
    platform::ui::RegisterCustomControl(
        CUpDownCtrl::kKind, [](const platform::ui::DlgItem&, QWidget* parent, std::unique_ptr<CWnd>& wrapper) {
            auto* box = new QWidget(parent);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto control = std::make_unique<CUpDownCtrl>();
            CUpDownCtrl* self = control.get();
            for (auto [arrow, delta] : {std::pair {Qt::UpArrow, 1}, std::pair {Qt::DownArrow, -1}}) {
                auto* b = new QToolButton(box);
                b->setArrowType(arrow);
                b->setFixedSize(18, 11);
                column->addWidget(b);
                // "delta = delta" makes an ordinary copy, since a structured binding cannot be
                // captured directly before C++20.
                QObject::connect(b, &QToolButton::clicked, b, [self, delta = delta]() { self->Step(delta); });
            }
            wrapper = std::move(control);
            return box;
        });
    return true;
}();

} // namespace

// The buddy is kept even if no line edit stands behind it; typing is then not reported.
void CUpDownCtrl::SetBuddy(CEdit* edit)
{
    if (m_buddy == edit)
        return;
    if (m_buddy)
        if (auto* old = qobject_cast<QLineEdit*>(m_buddy->GetWidget()))
            QObject::disconnect(old, nullptr, GetWidget(), nullptr);
    m_buddy = edit;
    auto* e = edit ? qobject_cast<QLineEdit*>(edit->GetWidget()) : nullptr;
    if (!e || !GetWidget())
        return;
    // textEdited comes from the user alone: the owner's own writes into the
    // buddy (SetPos among them) do not notify. The control is looked up at
    // each call, since the edit may report its last focus change while the
    // dialog is being taken down.
    QWidget* box = GetWidget();
    auto self = [box]() { return dynamic_cast<CUpDownCtrl*>(CWnd::FromWidget(box)); };
    QObject::connect(e, &QLineEdit::textEdited, box, [self](const QString& text) {
        CUpDownCtrl* c = self();
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        // A number outside the range may be unfinished, so it is not reported yet: with 10 to 50,
        // the 2 of 25 is passed over.
        if (c && ok && v >= c->m_lower && v <= c->m_upper)
            c->NotifyOwner(BN_CLICKED);
    });
    QObject::connect(e, &QLineEdit::editingFinished, box, [self, e]() {
        CUpDownCtrl* c = self();
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        // Leaving the field settles what typing left open: with a range of 10 to 50, a final 70
        // becomes 50 and the owner is told.
        if (c && ok && (v < c->m_lower || v > c->m_upper)) {
            c->SetPos(v);
            c->NotifyOwner(BN_CLICKED);
        }
    });
}

// lower must not exceed upper, as std::clamp requires. The buddy's text is not adjusted here.
void CUpDownCtrl::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

void CUpDownCtrl::SetPos(int pos)
{
    if (m_buddy)
        m_buddy->SetWindowText(platform::FormatC("%d", std::clamp(pos, m_lower, m_upper)).c_str());
}

// Text that is not a number counts as 0, and the result can lie outside the range; Step clamps it
// afterwards.
int CUpDownCtrl::GetPos() const
{
    return m_buddy ? std::atoi(m_buddy->GetWindowText().GetString()) : m_lower;
}

void CUpDownCtrl::Step(int delta)
{
    long next = static_cast<long>(GetPos()) + delta;
    SetPos(static_cast<int>(std::clamp<long>(next, m_lower, m_upper)));
    NotifyOwner(BN_CLICKED);
}

} // namespace velt::wd
