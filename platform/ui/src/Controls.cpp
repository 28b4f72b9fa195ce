#include "platform/ui/Controls.h"
#include "ControlWidgets.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextCursor>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <vector>

using platform::ui::FromQString;
using platform::ui::ToQString;

namespace {
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelImageRole = Qt::UserRole + 2;

template <class T> T* As(QWidget* w) { return qobject_cast<T*>(w); }
} // namespace

// --- CEdit -------------------------------------------------------------------

void CEdit::SetSel(int first, int last, BOOL)
{
    if (auto* e = As<QLineEdit>(GetWidget())) {
        int n = static_cast<int>(e->text().size());
        if (first < 0) {
            e->deselect();
            return;
        }
        int end = (last < 0 || last > n) ? n : last;
        first = std::min(first, n);
        e->setSelection(first, end - first);
    } else if (auto* m = As<QPlainTextEdit>(GetWidget())) {
        QTextCursor c = m->textCursor();
        int n = m->document()->characterCount() - 1;
        int end = (last < 0 || last > n) ? n : last;
        c.setPosition(std::clamp(first, 0, n));
        c.setPosition(end, QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
}

void CEdit::GetSel(int& first, int& last) const
{
    first = last = 0;
    if (auto* e = As<QLineEdit>(GetWidget())) {
        if (e->hasSelectedText()) {
            first = e->selectionStart();
            last = e->selectionEnd();
        } else {
            first = last = e->cursorPosition();
        }
    } else if (auto* m = As<QPlainTextEdit>(GetWidget())) {
        QTextCursor c = m->textCursor();
        first = c.selectionStart();
        last = c.selectionEnd();
    }
}

void CEdit::ReplaceSel(const char* text)
{
    if (auto* e = As<QLineEdit>(GetWidget()))
        e->insert(ToQString(text));
    else if (auto* m = As<QPlainTextEdit>(GetWidget()))
        m->insertPlainText(ToQString(text));
}

void CEdit::SetReadOnly(BOOL readOnly)
{
    if (auto* e = As<QLineEdit>(GetWidget()))
        e->setReadOnly(readOnly);
    else if (auto* m = As<QPlainTextEdit>(GetWidget()))
        m->setReadOnly(readOnly);
}

void CEdit::LimitText(int chars)
{
    if (auto* e = As<QLineEdit>(GetWidget()))
        e->setMaxLength(chars > 0 ? chars : 32767);
}

void CEdit::ScrollCaret()
{
    if (auto* m = As<QPlainTextEdit>(GetWidget()))
        m->ensureCursorVisible();
    else if (auto* e = As<QLineEdit>(GetWidget()))
        e->update();
}

// --- CButton -----------------------------------------------------------------

int CButton::GetCheck() const
{
    auto* b = As<QAbstractButton>(GetWidget());
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    if (auto* b = As<QAbstractButton>(GetWidget()))
        b->setChecked(check != BST_UNCHECKED);
}

void CButton::Click()
{
    if (auto* b = As<QAbstractButton>(GetWidget()))
        b->click();
}

// --- CComboBox ----------------------------------------------------------------

int CComboBox::AddString(const char* text)
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c)
        return CB_ERR;
    QSignalBlocker block(c);
    c->addItem(ToQString(text));
    return c->count() - 1;
}

int CComboBox::InsertString(int index, const char* text)
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c)
        return CB_ERR;
    QSignalBlocker block(c);
    if (index < 0 || index > c->count())
        index = c->count();
    c->insertItem(index, ToQString(text));
    return index;
}

int CComboBox::DeleteString(int index)
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    QSignalBlocker block(c);
    c->removeItem(index);
    return c->count();
}

void CComboBox::ResetContent()
{
    if (auto* c = As<QComboBox>(GetWidget())) {
        QSignalBlocker block(c);
        c->clear();
    }
}

int CComboBox::GetCount() const
{
    auto* c = As<QComboBox>(GetWidget());
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    auto* c = As<QComboBox>(GetWidget());
    return c ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c)
        return CB_ERR;
    QSignalBlocker block(c);
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    text = FromQString(c->itemText(index));
    return text.GetLength();
}

int CComboBox::FindStringExact(int start, const char* text) const
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c)
        return CB_ERR;
    QString t = ToQString(text);
    for (int k = 1; k <= c->count(); ++k) {
        int i = (start + k) % c->count();
        if (start < 0)
            i = k - 1;
        if (c->itemText(i).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    return CB_ERR;
}

int CComboBox::SetItemData(int index, LPARAM data)
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    c->setItemData(index, QVariant::fromValue<qlonglong>(data), kDataRole);
    return 0;
}

LPARAM CComboBox::GetItemData(int index) const
{
    auto* c = As<QComboBox>(GetWidget());
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    return static_cast<LPARAM>(c->itemData(index, kDataRole).toLongLong());
}

// --- CListBox ----------------------------------------------------------------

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

// --- CListCtrl ---------------------------------------------------------------

namespace {
QTreeWidgetItem* Row(QWidget* w, int index)
{
    auto* t = qobject_cast<QTreeWidget*>(w);
    if (!t || index < 0 || index >= t->topLevelItemCount())
        return nullptr;
    return t->topLevelItem(index);
}
} // namespace

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return -1;
    QTreeWidgetItem* header = t->headerItem();
    int n = t->columnCount();
    // A fresh tree widget reports one column with an empty heading.
    if (n == 1 && header->text(0).isEmpty() && !t->property("veltColumns").toBool())
        n = 0;
    if (column < 0 || column > n)
        column = n;
    QStringList labels;
    for (int i = 0; i < n; ++i)
        labels << header->text(i);
    labels.insert(column, ToQString(heading));
    t->setColumnCount(static_cast<int>(labels.size()));
    t->setHeaderLabels(labels);
    t->setProperty("veltColumns", true);
    Qt::Alignment a = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    t->headerItem()->setTextAlignment(column, a | Qt::AlignVCenter);
    if (width >= 0)
        t->setColumnWidth(column, width);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t || column < 0 || column >= GetColumnCount())
        return FALSE;
    QStringList labels;
    for (int i = 0; i < t->columnCount(); ++i)
        if (i != column)
            labels << t->headerItem()->text(i);
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = t->topLevelItem(r);
        for (int c = column; c + 1 < t->columnCount(); ++c)
            it->setText(c, it->text(c + 1));
    }
    t->setColumnCount(static_cast<int>(labels.size()));
    t->setHeaderLabels(labels);
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return 0;
    return t->property("veltColumns").toBool() ? t->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return FALSE;
    t->setColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::InsertItem(int index, const char* text)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return -1;
    if (index < 0 || index > t->topLevelItemCount())
        index = t->topLevelItemCount();
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
    t->insertTopLevelItem(index, item);
    return index;
}

BOOL CListCtrl::SetItemText(int index, int subItem, const char* text)
{
    QTreeWidgetItem* it = Row(GetWidget(), index);
    if (!it || subItem < 0 || subItem >= std::max(1, GetColumnCount()))
        return FALSE;
    it->setText(subItem, ToQString(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    QTreeWidgetItem* it = Row(GetWidget(), index);
    return it ? FromQString(it->text(subItem)) : CString();
}

int CListCtrl::GetItemText(int index, int subItem, char* buffer, int max) const
{
    if (!buffer || max <= 0)
        return 0;
    CString s = GetItemText(index, subItem);
    int n = std::min(s.GetLength(), max - 1);
    std::memcpy(buffer, s.GetString(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

BOOL CListCtrl::SetItemData(int index, LPARAM data)
{
    QTreeWidgetItem* it = Row(GetWidget(), index);
    if (!it)
        return FALSE;
    it->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    return TRUE;
}

LPARAM CListCtrl::GetItemData(int index) const
{
    QTreeWidgetItem* it = Row(GetWidget(), index);
    return it ? static_cast<LPARAM>(it->data(0, kDataRole).toLongLong()) : 0;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    QTreeWidgetItem* it = Row(GetWidget(), index);
    if (!it)
        return 0;
    UINT state = 0;
    if (it->isSelected())
        state |= LVIS_SELECTED;
    if (it->treeWidget()->currentItem() == it)
        state |= LVIS_FOCUSED;
    return state & mask;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    QTreeWidgetItem* it = Row(GetWidget(), index);
    if (!it)
        return FALSE;
    if (mask & LVIS_SELECTED)
        it->setSelected((state & LVIS_SELECTED) != 0);
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        it->treeWidget()->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    auto* t = As<QTreeWidget>(GetWidget());
    return t ? t->topLevelItemCount() : 0;
}

BOOL CListCtrl::DeleteItem(int index)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!Row(GetWidget(), index))
        return FALSE;
    delete t->takeTopLevelItem(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return FALSE;
    t->clear();
    return TRUE;
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    int n = GetItemCount();
    for (int i = start + 1; i < n; ++i) {
        if (flags == LVNI_ALL)
            return i;
        UINT st = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        if (((flags & LVNI_SELECTED) && (st & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && (st & LVIS_FOCUSED)))
            return i;
    }
    return -1;
}

int CListCtrl::GetSelectedCount() const
{
    auto* t = As<QTreeWidget>(GetWidget());
    return t ? static_cast<int>(t->selectedItems().size()) : 0;
}

int CListCtrl::FindItem(const LVFINDINFO* info, int start) const
{
    if (!info)
        return -1;
    int n = GetItemCount();
    for (int i = start + 1; i < n; ++i) {
        if ((info->flags & LVFI_PARAM) && GetItemData(i) == info->lParam)
            return i;
        if ((info->flags & LVFI_STRING) && info->psz && GetItemText(i, 0).CompareNoCase(info->psz) == 0)
            return i;
    }
    return -1;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL)
{
    QTreeWidgetItem* it = Row(GetWidget(), index);
    if (!it)
        return FALSE;
    it->treeWidget()->scrollToItem(it);
    return TRUE;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, LPARAM sortParam)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t || !compare)
        return FALSE;
    QSignalBlocker block(t);
    QTreeWidgetItem* current = t->currentItem();
    std::vector<std::pair<QTreeWidgetItem*, bool>> rows;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        rows.emplace_back(t->topLevelItem(i), t->topLevelItem(i)->isSelected());
    // The comparison may look the items up in the list: sort while they are in it.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return compare(static_cast<LPARAM>(a.first->data(0, kDataRole).toLongLong()),
                       static_cast<LPARAM>(b.first->data(0, kDataRole).toLongLong()), sortParam) < 0;
    });
    while (t->topLevelItemCount() > 0)
        t->takeTopLevelItem(0);
    for (const auto& r : rows)
        t->addTopLevelItem(r.first);
    for (const auto& r : rows)
        r.first->setSelected(r.second);
    if (current)
        t->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    return TRUE;
}

// --- CTreeCtrl ---------------------------------------------------------------

namespace {
QTreeWidgetItem* Item(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM Handle(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }
bool IsSpecial(HTREEITEM h) { return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST; }
} // namespace

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(text, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return nullptr;
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
    QTreeWidgetItem* p = (parent == nullptr || parent == TVI_ROOT) ? nullptr : Item(parent);
    int count = p ? p->childCount() : t->topLevelItemCount();
    int index = count;
    if (after == TVI_FIRST)
        index = 0;
    else if (after && !IsSpecial(after)) {
        QTreeWidgetItem* a = Item(after);
        index = (p ? p->indexOfChild(a) : t->indexOfTopLevelItem(a)) + 1;
        if (index <= 0)
            index = count;
    }
    if (p)
        p->insertChild(index, item);
    else
        t->insertTopLevelItem(index, item);
    HTREEITEM h = Handle(item);
    SetItemImage(h, image, selectedImage);
    return h;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t || !item)
        return FALSE;
    if (item == TVI_ROOT)
        return DeleteAllItems();
    delete Item(item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return FALSE;
    t->clear();
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    auto* t = As<QTreeWidget>(GetWidget());
    return t && t->topLevelItemCount() ? Handle(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    if (item == TVI_ROOT)
        return GetRootItem();
    QTreeWidgetItem* i = Item(item);
    return i->childCount() ? Handle(i->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t || !item || IsSpecial(item))
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    QTreeWidgetItem* p = i->parent();
    int index = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
    int count = p ? p->childCount() : t->topLevelItemCount();
    if (index < 0 || index + 1 >= count)
        return nullptr;
    return Handle(p ? p->child(index + 1) : t->topLevelItem(index + 1));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t || !item || IsSpecial(item))
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    QTreeWidgetItem* p = i->parent();
    int index = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
    if (index <= 0)
        return nullptr;
    return Handle(p ? p->child(index - 1) : t->topLevelItem(index - 1));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    if (!item || IsSpecial(item))
        return nullptr;
    return Handle(Item(item)->parent());
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(item);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TVGN_PARENT: return GetParentItem(item);
    case TVGN_CHILD: return GetChildItem(item);
    case TVGN_CARET: return GetSelectedItem();
    default: return nullptr;
    }
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    if (!item)
        return FALSE;
    if (item == TVI_ROOT)
        return GetRootItem() != nullptr;
    return Item(item)->childCount() > 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item && !IsSpecial(item) ? FromQString(Item(item)->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text)
{
    if (!item || IsSpecial(item))
        return FALSE;
    Item(item)->setText(0, ToQString(text));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (!item || IsSpecial(item))
        return FALSE;
    image = Item(item)->data(0, kImageRole).toInt();
    selectedImage = Item(item)->data(0, kSelImageRole).toInt();
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (!item || IsSpecial(item))
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    i->setData(0, kImageRole, image);
    i->setData(0, kSelImageRole, selectedImage);
    if (images_)
        if (auto* icon = static_cast<const QIcon*>(images_->GetIcon(image)))
            i->setIcon(0, *icon);
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, LPARAM data)
{
    if (!item || IsSpecial(item))
        return FALSE;
    Item(item)->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    return TRUE;
}

LPARAM CTreeCtrl::GetItemData(HTREEITEM item) const
{
    return item && !IsSpecial(item) ? static_cast<LPARAM>(Item(item)->data(0, kDataRole).toLongLong()) : 0;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (!item || IsSpecial(item))
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    if (code == TVE_EXPAND)
        i->setExpanded(true);
    else if (code == TVE_COLLAPSE)
        i->setExpanded(false);
    else if (code == TVE_TOGGLE)
        i->setExpanded(!i->isExpanded());
    return TRUE;
}

BOOL CTreeCtrl::IsExpanded(HTREEITEM item) const
{
    return item && !IsSpecial(item) && Item(item)->isExpanded();
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    auto* t = As<QTreeWidget>(GetWidget());
    return t ? Handle(t->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return FALSE;
    t->setCurrentItem(item && !IsSpecial(item) ? Item(item) : nullptr);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t || !item || IsSpecial(item))
        return FALSE;
    t->scrollToItem(Item(item));
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    auto* t = As<QTreeWidget>(GetWidget());
    if (!t)
        return 0;
    UINT n = 0;
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        ++n;
    return n;
}

void CTreeCtrl::SetImageList(CImageList* images) { images_ = images; }

// --- CImageList --------------------------------------------------------------

struct CImageList::Impl {
    std::vector<QIcon> icons;
};

CImageList::CImageList() : impl_(std::make_unique<Impl>()) {}
CImageList::~CImageList() = default;

int CImageList::AddFile(const char* path)
{
    QIcon icon(ToQString(path));
    if (icon.isNull())
        return -1;
    impl_->icons.push_back(icon);
    return static_cast<int>(impl_->icons.size()) - 1;
}

int CImageList::GetImageCount() const { return static_cast<int>(impl_->icons.size()); }

const void* CImageList::GetIcon(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return &impl_->icons[static_cast<size_t>(index)];
}

// --- Progress, slider ----------------------------------------------------------

void CProgressCtrl::SetRange(int lower, int upper)
{
    if (auto* p = As<QProgressBar>(GetWidget()))
        p->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos)
{
    auto* p = As<QProgressBar>(GetWidget());
    if (!p)
        return 0;
    int old = p->value();
    p->setValue(pos);
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto* p = As<QProgressBar>(GetWidget());
    return p ? p->value() : 0;
}

void CSliderCtrl::SetRange(int lower, int upper, BOOL)
{
    if (auto* s = As<QSlider>(GetWidget()))
        s->setRange(lower, upper);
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

// --- CLabel ------------------------------------------------------------------

using platform::ui::LabelWidget;

namespace {
LabelWidget* LabelOf(QWidget* w) { return dynamic_cast<LabelWidget*>(w); }
} // namespace

CLabel& CLabel::SetTextColor(COLORREF color)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->textColor = color;
        l->hasTextColor = true;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetBkColor(COLORREF color)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->bkColor = color;
        l->hasBkColor = true;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetFontBold(BOOL bold)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->bold = bold;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetFontUnderline(BOOL underline)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->underline = underline;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetHover(BOOL hover)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->hover = hover;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetLinkCursor(BOOL link)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->link = link;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetText(const char* text)
{
    SetWindowText(text);
    return *this;
}

CLabel& CLabel::SetWordWrap(BOOL wrap)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->setWordWrap(wrap);
        l->setAlignment(wrap ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignVCenter));
        l->update();
    }
    return *this;
}

COLORREF CLabel::GetTextColor() const { auto* l = LabelOf(GetWidget()); return l ? l->textColor : 0; }
COLORREF CLabel::GetBkColor() const { auto* l = LabelOf(GetWidget()); return l ? l->bkColor : 0; }
BOOL CLabel::IsFontBold() const { auto* l = LabelOf(GetWidget()); return l && l->bold; }
BOOL CLabel::IsFontUnderline() const { auto* l = LabelOf(GetWidget()); return l && l->underline; }
BOOL CLabel::IsHover() const { auto* l = LabelOf(GetWidget()); return l && l->hover; }
BOOL CLabel::IsLinkCursor() const { auto* l = LabelOf(GetWidget()); return l && l->link; }

BOOL CLabel::TextFitsOneLine() const
{
    auto* l = LabelOf(GetWidget());
    if (!l)
        return TRUE;
    QFont f = l->font();
    f.setBold(l->bold);
    return QFontMetrics(f).horizontalAdvance(l->text()) <= l->contentsRect().width() - 4;
}
