// The list box: strings with their item data, single and multiple selection.
#include "platform/ui/Controls.h"
#include "ControlSupport.h"
#include "platform/ui/Text.h"

#include <QListWidget>
#include <QSignalBlocker>

using platform::ui::FromQString;
using platform::ui::ToQString;

int CListBox::AddString(const char* text)
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l)
        return LB_ERR;
    QSignalBlocker block(l);
    l->addItem(ToQString(text));
    if (l->isSortingEnabled()) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text() == ToQString(text))
                return i;
    }
    return l->count() - 1;
}

int CListBox::InsertString(int index, const char* text)
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l)
        return LB_ERR;
    QSignalBlocker block(l);
    if (index < 0 || index > l->count())
        index = l->count();
    l->insertItem(index, ToQString(text));
    return index;
}

int CListBox::DeleteString(int index)
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l || index < 0 || index >= l->count())
        return LB_ERR;
    QSignalBlocker block(l);
    delete l->takeItem(index);
    return l->count();
}

void CListBox::ResetContent()
{
    if (auto* l = As<QListWidget>(GetWidget())) {
        QSignalBlocker block(l);
        l->clear();
    }
}

int CListBox::GetCount() const
{
    auto* l = As<QListWidget>(GetWidget());
    return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l)
        return LB_ERR;
    if (l->selectionMode() == QAbstractItemView::SingleSelection) {
        auto sel = l->selectedItems();
        return sel.isEmpty() ? LB_ERR : l->row(sel.front());
    }
    return l->currentRow();
}

int CListBox::SetCurSel(int index)
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l)
        return LB_ERR;
    QSignalBlocker block(l);
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1);
        return index == -1 ? 0 : LB_ERR;
    }
    l->setCurrentRow(index);
    l->item(index)->setSelected(true);
    return index;
}

int CListBox::GetText(int index, CString& text) const
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l || index < 0 || index >= l->count())
        return LB_ERR;
    text = FromQString(l->item(index)->text());
    return text.GetLength();
}

int CListBox::GetSel(int index) const
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l || index < 0 || index >= l->count())
        return LB_ERR;
    return l->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select)
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l)
        return LB_ERR;
    QSignalBlocker block(l);
    if (index == -1) {
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setSelected(select);
        return 0;
    }
    if (index < 0 || index >= l->count())
        return LB_ERR;
    l->item(index)->setSelected(select);
    return 0;
}

int CListBox::GetSelCount() const
{
    auto* l = As<QListWidget>(GetWidget());
    return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}

int CListBox::SetItemData(int index, LPARAM data)
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l || index < 0 || index >= l->count())
        return LB_ERR;
    l->item(index)->setData(kDataRole, QVariant::fromValue<qlonglong>(data));
    return 0;
}

LPARAM CListBox::GetItemData(int index) const
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l || index < 0 || index >= l->count())
        return LB_ERR;
    return static_cast<LPARAM>(l->item(index)->data(kDataRole).toLongLong());
}

int CListBox::FindStringExact(int start, const char* text) const
{
    auto* l = As<QListWidget>(GetWidget());
    if (!l || l->count() == 0)
        return LB_ERR;
    QString t = ToQString(text);
    for (int k = 0; k < l->count(); ++k) {
        int i = start < 0 ? k : (start + 1 + k) % l->count();
        if (l->item(i)->text().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    return LB_ERR;
}
