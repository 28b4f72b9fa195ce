#include "atomscope/KindColourList.h"
#include "platform/ui/Application.h"

#include "platform/ui/Text.h"

#include <QMenu>
#include <QPoint>
#include <QWidget>

namespace velt::atomscope {

namespace {

struct PaletteEntry {
    const char* name;
    float r, g, b;
};
constexpr PaletteEntry kPalette[KindColourList::kPaletteSize] = {
    {"Black", 0, 0, 0}, {"White", 1, 1, 1}, {"Red", 1, 0, 0},  {"Green", 0, 1, 0},
    {"Blue", 0, 0, 1},  {"Yellow", 1, 1, 0}, {"Cyan", 0, 1, 1}, {"Magenta", 1, 0, 1}};

CListCtrl* ListOf(const CDialog& dlg)
{
    return dlg.GetDlgItemAs<CListCtrl>(KindColourList::IDC_LIST);
}

} // namespace

velt::base::Color4V KindColourList::PaletteColour(int index)
{
    const PaletteEntry& e = kPalette[index >= 0 && index < kPaletteSize ? index : 0];
    return velt::base::Color4V(e.r, e.g, e.b, 1.0f);
}

const char* KindColourList::PaletteName(int index)
{
    return kPalette[index >= 0 && index < kPaletteSize ? index : 0].name;
}

void KindColourList::Attach(CDialog& dlg)
{
    CListCtrl* list = ListOf(dlg);
    if (!list)
        return;
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, "Kind", LVCFMT_LEFT, 140);
    list->InsertColumn(1, "Colour", LVCFMT_LEFT, 80);
    QWidget* w = list->GetWidget();
    if (!w)
        return;
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    CDialog* owner = &dlg;
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [owner, w](const QPoint& at) {
        QMenu menu;
        for (int i = 0; i < kPaletteSize; ++i) {
            const UINT id = ID_COLOUR_FIRST + UINT(i);
            QObject::connect(menu.addAction(PaletteName(i)), &QAction::triggered, &menu,
                             [owner, id] { platform::ui::GuardCommand([&] { return owner->OnCommand(id, 0); }); });
        }
        menu.exec(w->mapToGlobal(at));
    });
}

void KindColourList::Fill(CDialog& dlg, const std::vector<CString>& names)
{
    CListCtrl* list = ListOf(dlg);
    if (!list)
        return;
    list->DeleteAllItems();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int i = list->InsertItem(int(k), names[k]);
        const int colour = int(k % 6) + 2;
        list->SetItemData(i, colour);
        list->SetItemText(i, 1, PaletteName(colour));
        list->SetCheck(i, TRUE);
    }
}

bool KindColourList::SetColour(CDialog& dlg, int index)
{
    CListCtrl* list = ListOf(dlg);
    const int line = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (line < 0 || index < 0 || index >= kPaletteSize)
        return false;
    list->SetItemData(line, index);
    list->SetItemText(line, 1, PaletteName(index));
    return true;
}

int KindColourList::Count(const CDialog& dlg)
{
    const CListCtrl* list = ListOf(dlg);
    return list ? list->GetItemCount() : 0;
}

bool KindColourList::IsChecked(const CDialog& dlg, int line)
{
    const CListCtrl* list = ListOf(dlg);
    return list && list->GetCheck(line);
}

int KindColourList::ColourIndex(const CDialog& dlg, int line)
{
    const CListCtrl* list = ListOf(dlg);
    return list ? int(list->GetItemData(line)) : 0;
}

} // namespace velt::atomscope
