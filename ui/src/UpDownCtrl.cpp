#include "VeltWD/UpDownCtrl.h"
#include "platform/NumericLocale.h"
#include "platform/ui/DialogTemplate.h"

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
                QObject::connect(b, &QToolButton::clicked, b, [self, delta = delta]() { self->Step(delta); });
            }
            wrapper = std::move(control);
            return box;
        });
    return true;
}();

} // namespace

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
