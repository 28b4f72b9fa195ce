#include "VeltWD/ParmPropertySheet.h"
#include "platform/ui/Application.h"
#include "Messages.h"
#include "VeltWD/SystemView.h"
#include "VeltDB/KesEnv.h"
#include "platform/ui/Text.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

using namespace velt::db;

namespace velt::wd {

CParmPropertySheet::CParmPropertySheet(UINT captionId, SystemView* view, CWnd* parent, UINT selectPage)
    : CParmPropertySheet(VwdLoadString(captionId).GetString(), view, parent, selectPage)
{
}

CParmPropertySheet::CParmPropertySheet(const char* caption, SystemView* view, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage), m_pView(view)
{
    AddControlPages();
    m_nFirstPage = 0;
}

CParmPropertySheet::~CParmPropertySheet() = default;

INT_PTR CParmPropertySheet::Run(SystemView* view, int page)
{
    CParmPropertySheet sheet(IDS_CAPTION, view, nullptr, 0);
    sheet.SetFirstPage(page);
    return sheet.DoModal();
}

void CParmPropertySheet::AddControlPages()
{
    for (CParmPropertyPage* p :
         std::initializer_list<CParmPropertyPage*> {&m_pageAtom, &m_pageBond, &m_pageLight, &m_pageDir, &m_pageOther}) {
        AddPage(p);
        p->m_pSheet = this;
    }
}

CParmPropertyPage* CParmPropertySheet::Page(int index)
{
    CParmPropertyPage* pages[] = {&m_pageAtom, &m_pageBond, &m_pageLight, &m_pageDir, &m_pageOther};
    return index >= 0 && index < 5 ? pages[index] : nullptr;
}

INT_PTR CParmPropertySheet::DoModal()
{
    INT_PTR r = CPropertySheet::DoModal();
    m_btnDefault.reset();
    return r;
}

BOOL CParmPropertySheet::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    // The Default button goes to the left end of the button row, under the
    // tabs' left edge.
    if (QWidget* dialog = GetWidget()) {
        auto* column = qobject_cast<QBoxLayout*>(dialog->layout());
        QBoxLayout* row = column && column->count()
            ? qobject_cast<QBoxLayout*>(column->itemAt(column->count() - 1)->layout())
            : nullptr;
        if (row) {
            auto* button = new QPushButton(platform::ui::ToQString(VwdLoadString(IDS_DEFAULT)), dialog);
            button->setAutoDefault(false);
            row->insertWidget(0, button);
            m_btnDefault = std::make_unique<CButton>();
            m_btnDefault->Attach(button);
            m_btnDefault->SetDlgCtrlID(IDC_DEFAULT);
            m_btnDefault->SetOwner(this);
            RegisterControl(IDC_DEFAULT, m_btnDefault.get());
            QObject::connect(button, &QPushButton::clicked, button, [this]() {
                platform::ui::GuardCommand([this] { return OnCommand(IDC_DEFAULT, BN_CLICKED); });
            });
        }
    }
    // The atom page exists whatever page the sheet opens on: the sheet's
    // apply runs through it.
    SetActivePage(PAGE_ATOM);
    SetStartPage(static_cast<UINT>(m_nFirstPage));
    return TRUE;
}

void CParmPropertySheet::Save()
{
    if (KesEnv::WritePrivate())
        return;
    CString folder, path;
    KesEnv::GetPrivateEnv(folder, path);
    VwdMessage(IDS_SAVE_FAILED, {path.IsEmpty() ? KesEnv::GetPrivateIniName().str() : path.str()});
}

void CParmPropertySheet::OnApply()
{
    m_pageAtom.SetValues();
    m_pageBond.SetValues();
    m_pageLight.SetValues();
    m_pageDir.SetValues();
    m_pageOther.SetValues();
    Save();
    if (m_pView)
        m_pView->ViewRefresh();
}

void CParmPropertySheet::OnDefault()
{
    if (VwdMessage(IDS_ASK_DEFAULT, {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    KesEnv::ReadDefaults();
    Save();
    int active = GetActiveIndex();
    for (int i = 0; i < 5; ++i) {
        SetActivePage(i);
        Page(i)->GetValues();
    }
    SetActivePage(active);
    Invalidate();
    if (m_pView)
        m_pView->ViewRefresh();
}

BOOL CParmPropertySheet::OnCommand(UINT id, UINT code)
{
    if (id == IDC_DEFAULT && code == BN_CLICKED) {
        OnDefault();
        return TRUE;
    }
    return CPropertySheet::OnCommand(id, code);
}

} // namespace velt::wd
