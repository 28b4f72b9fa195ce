#include "curvist/CurveGrid.h"

#include "platform/ui/Application.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Text.h"

#include <QHeaderView>
#include <QTableWidget>

namespace velt::curvist {

namespace {

const bool registered = [] {
    platform::ui::RegisterCustomControl(
        CCurveGrid::kKind, [](const platform::ui::DlgItem&, QWidget* parent, std::unique_ptr<CWnd>& wrapper) {
            auto* table = new QTableWidget(0, 4, parent);
            table->setHorizontalHeaderLabels({"Slot", "Drawn", "No.", "Curve"});
            table->verticalHeader()->hide();
            for (int c = 0; c < 3; ++c)
                table->setColumnWidth(c, CCurveGrid::kWidths[c]);
            table->horizontalHeader()->setStretchLastSection(true);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            auto grid = std::make_unique<CCurveGrid>();
            CCurveGrid* self = grid.get();
            QObject::connect(table, &QTableWidget::cellChanged, table,
                             platform::ui::Guarded([self](int row, int column) { self->OnCellChanged(row, column); }));
            wrapper = std::move(grid);
            return table;
        });
    return true;
}();

QTableWidgetItem* Cell(const std::string& text, bool tick = false, bool ticked = false)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (tick) {
        flags |= Qt::ItemIsUserCheckable;
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    item->setFlags(flags);
    return item;
}

} // namespace

QTableWidget* CCurveGrid::Table() const
{
    return qobject_cast<QTableWidget*>(GetWidget());
}

void CCurveGrid::SetRows(const std::vector<GridRow>& rows)
{
    QTableWidget* t = Table();
    if (!t)
        return;
    m_filling = true;
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const GridRow& row = rows[std::size_t(r)];
        t->setItem(r, 0, Cell(std::to_string(row.slot)));
        t->setItem(r, 1, Cell("", true, row.ticked));
        t->setItem(r, 2, Cell(""));
        t->setItem(r, 3, Cell(row.title));
    }
    m_filling = false;
    Renumber();
}

int CCurveGrid::GetRowCount() const
{
    QTableWidget* t = Table();
    return t ? t->rowCount() : 0;
}

bool CCurveGrid::IsTicked(int row) const
{
    QTableWidget* t = Table();
    QTableWidgetItem* item = t ? t->item(row, 1) : nullptr;
    return item && item->checkState() == Qt::Checked;
}

void CCurveGrid::SetTicked(int row, bool ticked)
{
    QTableWidget* t = Table();
    if (QTableWidgetItem* item = t ? t->item(row, 1) : nullptr)
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void CCurveGrid::Renumber()
{
    QTableWidget* t = Table();
    if (!t)
        return;
    m_filling = true;
    int n = 0;
    for (int r = 0; r < t->rowCount(); ++r)
        if (QTableWidgetItem* item = t->item(r, 2))
            item->setText(IsTicked(r) ? QString::number(++n) : QString());
    m_filling = false;
}

std::string CCurveGrid::GetCellText(int row, int column) const
{
    QTableWidget* t = Table();
    QTableWidgetItem* item = t ? t->item(row, column) : nullptr;
    return item ? item->text().toStdString() : std::string();
}

void CCurveGrid::OnCellChanged(int row, int column)
{
    if (m_filling || !IsEditable(column))
        return;
    Renumber();
    if (QTableWidget* t = Table())
        t->setCurrentCell(row, column);
    NotifyOwner(CN_TICKED);
}

} // namespace velt::curvist
