// The combo box: its list of strings with their item data and the selection.
#include "platform/ui/Controls.h"
#include "ControlSupport.h"
#include "platform/ui/Text.h"

#include <QComboBox>
#include <QSignalBlocker>

using platform::ui::FromQString;
using platform::ui::ToQString;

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
