// The tree control: items with images and data, navigation, selection and expansion.
#include "platform/ui/Controls.h"
#include "ControlSupport.h"
#include "platform/ui/Text.h"

#include <QIcon>
#include <QTreeWidget>

using platform::ui::FromQString;
using platform::ui::ToQString;

namespace {
QTreeWidgetItem* Item(HTREEITEM h)
{
    return reinterpret_cast<QTreeWidgetItem*>(h);
}
HTREEITEM Handle(QTreeWidgetItem* i)
{
    return reinterpret_cast<HTREEITEM>(i);
}
bool IsSpecial(HTREEITEM h)
{
    return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST;
}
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
    if (m_images)
        if (auto* icon = static_cast<const QIcon*>(m_images->GetIcon(image)))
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

void CTreeCtrl::SetImageList(CImageList* images)
{
    m_images = images;
}
