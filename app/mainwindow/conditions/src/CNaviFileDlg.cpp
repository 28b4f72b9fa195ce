#include "VeltConditions/CNaviFileDlg.h"
#include "VeltDB/KesEnv.h"

#include "platform/Resources.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QWidget>

using namespace velt::db;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

std::vector<std::vector<platform::ui::DlgItem>> ChoiceRows(const char* title, const char* subtitle, const char* create,
                                                           const char* open)
{
    return {{{CNaviFileDlg::IDC_TITLE, Ctl::Label, title, 0, {}, 420, 28}},
            {{CNaviFileDlg::IDC_SUBTITLE, Ctl::Label, subtitle, 0, {}, 420}},
            {{CNaviFileDlg::IDC_PREVIEW, Ctl::Picture, "", 0, {}, 200, 150},
             {0,
              Ctl::Columns,
              "",
              0,
              {{{CNaviFileDlg::IDC_CREATE_NEW, Ctl::Button, create, 0, {}, 200, 48},
                {CNaviFileDlg::IDC_OPEN_EXISTING, Ctl::Button, open, 0, {}, 200, 48},
                {0, Ctl::Stretch}}}}},
            {{CNaviFileDlg::IDC_SEPARATOR, Ctl::Separator, ""}},
            {{0, Ctl::Stretch}, {IDCANCEL, Ctl::Button, "Cancel"}}};
}

const bool registeredNaviFileDlg = [] {
    platform::ui::RegisterDialogTemplate("VeltConditions",
                                         {CNaviFileDlg::IDD, "Navigator", false,
                                          ChoiceRows("Start", "Create a new MD input, or open one you saved before.",
                                                     "Create a &new MD input", "&Open an MD input")});
    platform::ui::RegisterDialogTemplate("VeltConditions",
                                         {CNaviFileVescaDlg::IDD, "Vesca", false,
                                          ChoiceRows("Vesca", "Create a new structure file, or open one for Vesca.",
                                                     "Create a &new structure file", "&Open a structure file")});
    return true;
}();

// Hovering a choice button shows its image.
class HoverPreview : public QObject {
public:
    HoverPreview(CNaviFileDlg* dialog, UINT button, QObject* parent)
        : QObject(parent), m_dialog(dialog), m_button(button)
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Enter)
            m_dialog->ShowPreview(m_button);
        return false;
    }

private:
    CNaviFileDlg* m_dialog;
    UINT m_button;
};

constexpr UINT kIconCreate = 265, kIconOpen = 267;

// A choice button shows its icon of the image table beside its text.
void SetButtonIcon(CWnd* button, UINT iconId)
{
    auto* b = button ? qobject_cast<QAbstractButton*>(button->GetWidget()) : nullptr;
    auto resources = platform::CurrentResources();
    if (!b || !resources || !resources->GetImage(iconId))
        return;
    const QIcon icon(QString::fromStdString(resources->GetImagePath(iconId)));
    if (icon.isNull())
        return;
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
}

} // namespace

CNaviFileDlg::CNaviFileDlg(CWnd* parent) : CNaviFileDlg(IDD, "CreateNewFile", "OpenExistingFile", parent)
{
}

CNaviFileDlg::CNaviFileDlg(UINT templateId, const char* createImage, const char* openImage, CWnd* parent)
    : CDialog(templateId, parent), m_createImage(createImage), m_openImage(openImage)
{
}

CNaviFileVescaDlg::CNaviFileVescaDlg(CWnd* parent) : CNaviFileDlg(IDD, "CreateNewCSF", "OpenExistingCSF", parent)
{
}

CString CNaviFileDlg::ImagePath(const char* name) const
{
    return KesEnv::GetDir(KesEnv::DIR_BITMAP) + "/" + name + KesEnv::GetTail(KesEnv::TAIL_BMP);
}

BOOL CNaviFileDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetButtonIcon(GetDlgItem(IDC_CREATE_NEW), kIconCreate);
    SetButtonIcon(GetDlgItem(IDC_OPEN_EXISTING), kIconOpen);
    if (auto* title = GetDlgItemAs<CLabel>(IDC_TITLE))
        title->SetTextColor(0x000000).SetBkColor(0xFFFFFF).SetFontBold(TRUE);
    if (auto* sub = GetDlgItemAs<CLabel>(IDC_SUBTITLE))
        sub->SetTextColor(0x000000).SetBkColor(0xFFFFFF);
    for (UINT id : {IDC_CREATE_NEW, IDC_OPEN_EXISTING})
        if (CWnd* b = GetDlgItem(id); b && b->GetWidget())
            b->GetWidget()->installEventFilter(new HoverPreview(this, id, b->GetWidget()));
    ShowPreview(IDC_CREATE_NEW);
    return TRUE;
}

void CNaviFileDlg::ShowPreview(UINT buttonId)
{
    m_preview = ImagePath(buttonId == IDC_OPEN_EXISTING ? m_openImage : m_createImage);
    ShowPictureFile(GetDlgItem(IDC_PREVIEW), m_preview);
}

void ShowPictureFile(CWnd* picture, const CString& path)
{
    auto* label = picture ? qobject_cast<QLabel*>(picture->GetWidget()) : nullptr;
    if (!label)
        return;
    const QPixmap image(QString::fromUtf8(path.GetString()));
    label->setAlignment(Qt::AlignCenter);
    if (image.isNull())
        label->clear();
    else
        label->setPixmap(image);
}

BOOL CNaviFileDlg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED && (id == IDC_CREATE_NEW || id == IDC_OPEN_EXISTING)) {
        m_nChoice = id == IDC_CREATE_NEW ? kCreateNew : kOpenExisting;
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::cond
