#include "platform/ui/PropertySheet.h"
#include "platform/ui/Text.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using platform::ui::ToQString;

CPropertyPage::CPropertyPage(UINT templateId, const char* caption) : CDialog(templateId, nullptr)
{
    if (caption)
        caption_ = caption;
    else if (auto* t = platform::ui::FindDialogTemplate(templateId))
        caption_ = t->caption;
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}
BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}
BOOL CPropertyPage::OnApply()
{
    return TRUE;
}
LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}
LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}
BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed)
{
    if (sheet_)
        if (CWnd* apply = sheet_->GetDlgItem(ID_APPLY_NOW))
            apply->EnableWindow(changed);
}

struct CPropertySheet::Impl {
    QDialog* dialog = nullptr;
    QTabBar* tabs = nullptr;
    QStackedWidget* stack = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    std::vector<std::unique_ptr<CWnd>> buttons;
};

namespace {

class SheetDialog : public QDialog {
public:
    SheetDialog(CPropertySheet* sheet, QWidget* parent) : QDialog(parent), sheet_(sheet) { }
    void reject() override { sheet_->PressButton(IDCANCEL); }
    void accept() override { }

private:
    CPropertySheet* sheet_;
};

} // namespace

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : caption_(caption ? caption : ""), parent_(parent), start_(selectPage), impl_(std::make_unique<Impl>())
{
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    page->sheet_ = this;
    pages_.push_back(page);
}

void CPropertySheet::RemovePage(int index)
{
    if (index >= 0 && index < GetPageCount())
        pages_.erase(pages_.begin() + index);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(active_);
}

bool CPropertySheet::Leave()
{
    CPropertyPage* page = GetActivePage();
    return !page || page->OnKillActive();
}

bool CPropertySheet::Activate(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page || !impl_->dialog)
        return false;
    if (!page->GetWidget()) {
        page->Create(page->GetTemplateId(), this);
        if (!page->GetWidget())
            return false;
        impl_->stack->addWidget(page->GetWidget());
    }
    int previous = active_;
    active_ = index;
    impl_->stack->setCurrentWidget(page->GetWidget());
    page->GetWidget()->setVisible(true);
    if (impl_->tabs) {
        QSignalBlocker block(impl_->tabs);
        impl_->tabs->setCurrentIndex(index);
    }
    if (!page->OnSetActive()) {
        active_ = previous;
        if (GetActivePage())
            impl_->stack->setCurrentWidget(GetActivePage()->GetWidget());
        return false;
    }
    if (wizard_) {
        DWORD flags = (index > 0 ? DWORD(PSWIZB_BACK) : DWORD(0)) |
            (index + 1 < GetPageCount() ? DWORD(PSWIZB_NEXT) : DWORD(PSWIZB_FINISH));
        SetWizardButtons(flags);
    }
    return true;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index == active_)
        return TRUE;
    if (!Leave())
        return FALSE;
    return Activate(index);
}

void CPropertySheet::SetWizardButtons(DWORD flags)
{
    if (CWnd* b = GetDlgItem(ID_WIZBACK))
        b->EnableWindow((flags & PSWIZB_BACK) != 0);
    if (CWnd* n = GetDlgItem(ID_WIZNEXT)) {
        bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
        n->ShowWindow(finish ? SW_HIDE : SW_SHOW);
        n->EnableWindow((flags & PSWIZB_NEXT) != 0);
        if (CWnd* f = GetDlgItem(ID_WIZFINISH)) {
            f->ShowWindow(finish ? SW_SHOW : SW_HIDE);
            f->EnableWindow((flags & PSWIZB_FINISH) != 0);
        }
    }
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

INT_PTR CPropertySheet::DoModal()
{
    if (pages_.empty() || impl_->dialog)
        return -1;
    QWidget* parentWidget =
        parent_ && parent_->GetWidget() ? parent_->GetWidget()->window() : QApplication::activeWindow();
    auto* d = new SheetDialog(this, parentWidget);
    impl_->dialog = d;
    d->setWindowTitle(ToQString(caption_));
    d->setModal(true);
    Attach(d);
    auto* v = new QVBoxLayout(d);
    if (!wizard_) {
        impl_->tabs = new QTabBar(d);
        for (CPropertyPage* p : pages_)
            impl_->tabs->addTab(ToQString(p->GetCaption()));
        v->addWidget(impl_->tabs);
        QObject::connect(impl_->tabs, &QTabBar::currentChanged, d, [this](int index) {
            if (!SetActivePage(index)) {
                QSignalBlocker block(impl_->tabs);
                impl_->tabs->setCurrentIndex(active_);
            }
        });
    }
    impl_->stack = new QStackedWidget(d);
    v->addWidget(impl_->stack, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto addButton = [&](int id, const char* text) {
        auto* b = new QPushButton(ToQString(text), d);
        b->setAutoDefault(false);
        row->addWidget(b);
        auto wrapper = std::make_unique<CButton>();
        wrapper->Attach(b);
        wrapper->SetDlgCtrlID(static_cast<UINT>(id));
        wrapper->SetOwner(this);
        RegisterControl(static_cast<UINT>(id), wrapper.get());
        QObject::connect(b, &QPushButton::clicked, d, [this, id]() { PressButton(id); });
        impl_->buttons.push_back(std::move(wrapper));
        return b;
    };
    if (wizard_) {
        addButton(ID_WIZBACK, "< &Back");
        addButton(ID_WIZNEXT, "&Next >")->setDefault(true);
        addButton(ID_WIZFINISH, "&Finish");
        addButton(IDCANCEL, "Cancel");
    } else {
        addButton(IDOK, "OK")->setDefault(true);
        addButton(IDCANCEL, "Cancel");
        addButton(ID_APPLY_NOW, "&Apply")->setEnabled(false);
    }
    v->addLayout(row);
    impl_->buttonRow = row;
    result_ = IDCANCEL;
    OnInitDialog();
    int first = start_ < pages_.size() ? static_cast<int>(start_) : 0;
    Activate(first);
    bool ended = false;
    QObject::connect(d, &QDialog::finished, d, [&ended]() { ended = true; });
    if (const auto& driver = platform::ui::GetModalDriver()) {
        d->show();
        driver(*this);
        if (!ended)
            EndDialog(IDCANCEL);
    } else {
        d->exec();
    }
    for (CPropertyPage* p : pages_)
        if (p->GetWidget())
            p->DestroyWindow();
    impl_->buttons.clear();
    UnregisterAllControls();
    Detach();
    delete d;
    impl_->dialog = nullptr;
    impl_->tabs = nullptr;
    impl_->stack = nullptr;
    impl_->buttonRow = nullptr;
    active_ = -1;
    return result_;
}

CButton* CPropertySheet::AddSheetButton(UINT id, const char* text, bool left)
{
    if (!impl_->dialog || !impl_->buttonRow)
        return nullptr;
    auto* b = new QPushButton(ToQString(text), impl_->dialog);
    b->setAutoDefault(false);
    if (left)
        impl_->buttonRow->insertWidget(0, b);
    else
        impl_->buttonRow->addWidget(b);
    auto wrapper = std::make_unique<CButton>();
    wrapper->Attach(b);
    wrapper->SetDlgCtrlID(id);
    wrapper->SetOwner(this);
    RegisterControl(id, wrapper.get());
    QObject::connect(b, &QPushButton::clicked, impl_->dialog, [this, id]() { OnCommand(id, BN_CLICKED); });
    CButton* result = wrapper.get();
    impl_->buttons.push_back(std::move(wrapper));
    return result;
}

void CPropertySheet::EndDialog(int result)
{
    result_ = result;
    if (impl_->dialog)
        impl_->dialog->done(result);
}

BOOL CPropertySheet::PressButton(int button)
{
    CPropertyPage* page = GetActivePage();
    switch (button) {
    case IDOK:
        if (!Leave())
            return FALSE;
        for (CPropertyPage* p : pages_)
            if (p->GetWidget() && !p->OnApply())
                return FALSE;
        EndDialog(IDOK);
        return TRUE;
    case ID_APPLY_NOW:
        if (!Leave())
            return FALSE;
        for (CPropertyPage* p : pages_)
            if (p->GetWidget())
                p->OnApply();
        SetActivePage(active_);
        if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
            apply->EnableWindow(FALSE);
        return TRUE;
    case IDCANCEL: EndDialog(IDCANCEL); return TRUE;
    case ID_WIZBACK:
    case ID_WIZNEXT: {
        if (!page)
            return FALSE;
        LRESULT r = button == ID_WIZNEXT ? page->OnWizardNext() : page->OnWizardBack();
        if (r == -1)
            return FALSE;
        int target = button == ID_WIZNEXT ? active_ + 1 : active_ - 1;
        if (button == ID_WIZNEXT && !Leave())
            return FALSE;
        return Activate(target);
    }
    case ID_WIZFINISH:
        if (page && (!Leave() || !page->OnWizardFinish()))
            return FALSE;
        EndDialog(IDOK);
        return TRUE;
    default: return FALSE;
    }
}

BOOL CPropertySheet::OnCommand(UINT, UINT)
{
    return FALSE;
}
