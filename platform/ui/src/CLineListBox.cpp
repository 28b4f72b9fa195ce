// The list box over one array of lines: a list model that hands out the
// stored lines, and a selection set in ranges.
#include "platform/ui/LineListBox.h"

#include "ControlSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QSignalBlocker>

namespace {

class LineModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(lines.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        const std::string& line = lines[static_cast<size_t>(index.row())];
        return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    }

    void Replace(std::vector<std::string> next)
    {
        beginResetModel();
        lines = std::move(next);
        endResetModel();
    }

    std::vector<std::string> lines;
};

QListView* View(QWidget* w)
{
    return As<QListView>(w);
}

LineModel* Model(QListView* view)
{
    return view ? static_cast<LineModel*>(view->model()) : nullptr;
}

const bool registeredLineListBox = [] {
    platform::ui::RegisterCustomControl(
        CLineListBox::kKind, [](const platform::ui::DlgItem& item, QWidget* parent, std::unique_ptr<CWnd>& wrapper) {
            auto* view = new QListView(parent);
            view->setModel(new LineModel(view));
            // Equal line heights spare the view a measure of every line.
            view->setUniformItemSizes(true);
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setSelectionMode((item.style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                                  : QAbstractItemView::SingleSelection);
            auto control = std::make_unique<CLineListBox>();
            CLineListBox* self = control.get();
            QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                             [self]() { self->NotifyOwner(LBN_SELCHANGE); });
            QObject::connect(view, &QListView::doubleClicked, view, [self]() { self->NotifyOwner(LBN_DBLCLK); });
            wrapper = std::move(control);
            return view;
        });
    return true;
}();

} // namespace

void CLineListBox::SetLines(std::vector<std::string> lines, const std::vector<char>& selected)
{
    QListView* view = View(GetWidget());
    if (!view)
        return;
    {
        QSignalBlocker block(view->selectionModel());
        Model(view)->Replace(std::move(lines));
    }
    SetSelection(selected);
}

void CLineListBox::SetSelection(const std::vector<char>& selected)
{
    QListView* view = View(GetWidget());
    if (!view)
        return;
    LineModel* model = Model(view);
    const size_t count = std::min(selected.size(), model->lines.size());
    QItemSelection selection;
    for (size_t i = 0; i < count;) {
        if (!selected[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end + 1 < count && selected[end + 1])
            ++end;
        selection.select(model->index(static_cast<int>(i)), model->index(static_cast<int>(end)));
        i = end + 1;
    }
    QSignalBlocker block(view->selectionModel());
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    view->viewport()->update();
}

std::vector<char> CLineListBox::GetSelection() const
{
    QListView* view = View(GetWidget());
    if (!view)
        return {};
    std::vector<char> selected(Model(view)->lines.size(), 0);
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && static_cast<size_t>(row) < selected.size())
                selected[static_cast<size_t>(row)] = 1;
    return selected;
}

int CLineListBox::GetCount() const
{
    QListView* view = View(GetWidget());
    return view ? static_cast<int>(Model(view)->lines.size()) : LB_ERR;
}

CString CLineListBox::GetText(int index) const
{
    QListView* view = View(GetWidget());
    if (!view || index < 0 || index >= GetCount())
        return CString();
    return CString(Model(view)->lines[static_cast<size_t>(index)].c_str());
}

int CLineListBox::GetSel(int index) const
{
    QListView* view = View(GetWidget());
    if (!view || index < 0 || index >= GetCount())
        return LB_ERR;
    return view->selectionModel()->isSelected(Model(view)->index(index)) ? 1 : 0;
}

int CLineListBox::SetSel(int index, BOOL select)
{
    QListView* view = View(GetWidget());
    if (!view || index < -1 || index >= GetCount())
        return LB_ERR;
    QSignalBlocker block(view->selectionModel());
    LineModel* model = Model(view);
    if (index == -1) {
        if (select && model->rowCount() > 0)
            view->selectionModel()->select(QItemSelection(model->index(0), model->index(model->rowCount() - 1)),
                                           QItemSelectionModel::Select);
        else
            view->selectionModel()->clearSelection();
    } else {
        view->selectionModel()->select(model->index(index),
                                       select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
    view->viewport()->update();
    return 0;
}

int CLineListBox::GetSelCount() const
{
    QListView* view = View(GetWidget());
    if (!view)
        return LB_ERR;
    int count = 0;
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        count += range.height();
    return count;
}
