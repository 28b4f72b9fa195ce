/*
 * Shows the start choice between two run modes and hands the result back in public members. A
 * template registered at static initialisation lays out the controls, and OnInitDialog fills in
 * the texts that depend on the product and puts a hover filter on both mode buttons. The filter
 * calls back into ShowPreview, while a click stores the mode and ends the dialog with IDOK.
 * CZepApp::OnWelcome sets the check before DoModal, and afterwards takes the mode only on IDOK but
 * the check on either result.
 */
#include "CWelcomeDlg.h"

#include "VeltConditions/CNaviFileDlg.h"
#include "VeltDB/KesEnv.h"
#include "platform/Resources.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPalette>

using namespace velt::db;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredWelcomeDlg = platform::ui::RegisterDialogTemplate(
    "VeltMainWindow",
    {CWelcomeDlg::IDD,
     "Welcome",
     false,
     {{{CWelcomeDlg::IDC_TITLE, Ctl::Label, "", 0, {}, 440, 32}},
      {{CWelcomeDlg::IDC_SUBTITLE, Ctl::Label, "", 0, {}, 440}},
      {{CWelcomeDlg::IDC_PREVIEW, Ctl::Picture, "", 0, {}, 200, 150},
       {0,
        Ctl::Columns,
        "",
        0,
        {{{CWelcomeDlg::IDC_STANDARD, Ctl::Button, "&Standard mode", 0, {}, 220, 56},
          {CWelcomeDlg::IDC_EXPERT, Ctl::Button, "&Expert mode", 0, {}, 220, 56},
          {0, Ctl::Stretch}}}}},
      {{CWelcomeDlg::IDC_SEPARATOR, Ctl::Separator, ""}},
      {{CWelcomeDlg::IDC_HIDE_AT_START, Ctl::Check, "&Do not show this dialog at start"},
       {0, Ctl::Stretch},
       {IDCANCEL, Ctl::Button, "Close"}}}});

// Hovering a mode button shows its image and colours its text.
class HoverMode : public QObject {
public:
    HoverMode(CWelcomeDlg* dialog, UINT button, QObject* parent) : QObject(parent), m_dialog(dialog), m_button(button)
    {
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* b = qobject_cast<QAbstractButton*>(watched);
        if (e->type() == QEvent::Enter) {
            m_dialog->ShowPreview(m_button);
            if (b)
                b->setStyleSheet("color: blue;");
        } else if (e->type() == QEvent::Leave && b) {
            // Only the text colour goes back; the preview keeps the image of the button last
            // entered.
            b->setStyleSheet("color: black;");
        }
        // False passes the event on, so the button still does its own enter and leave handling.
        return false;
    }

private:
    CWelcomeDlg* m_dialog;
    UINT m_button;
};

} // namespace

// An empty format falls back to "Welcome to %s". The marks are stripped after the product is put
// in: "&Welcome to %s..." with "Quillon" becomes "&Welcome to Quillon...", then "Welcome to
// Quillon". An ampersand or final dot in the product title is therefore lost too.
CString WelcomeCaption(const CString& format, const CString& productTitle)
{
    CString text;
    text.Format(format.IsEmpty() ? "Welcome to %s" : format.GetString(), productTitle.GetString());
    text.Replace("&", "");
    return text.TrimRight('.');
}

CWelcomeDlg::CWelcomeDlg(const CString& productTitle, CWnd* parent) : CDialog(IDD, parent), m_productTitle(productTitle)
{
    (void)registeredWelcomeDlg;
}

CString CWelcomeDlg::ImagePath(const char* name) const
{
    return KesEnv::GetDir(KesEnv::DIR_BITMAP) + "/" + name + KesEnv::GetTail(KesEnv::TAIL_BMP);
}

BOOL CWelcomeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString title = WelcomeCaption(platform::LoadResourceString(IDS_TITLE), m_productTitle);
    SetWindowText(title);
    if (auto* label = GetDlgItemAs<CLabel>(IDC_TITLE)) {
        label->SetTextColor(0x005A0000).SetBkColor(0xFFFFFF).SetFontBold(TRUE);
        label->SetText(title);
        if (QWidget* w = label->GetWidget()) {
            QFont f = w->font();
            f.setPointSize(18);
            w->setFont(f);
        }
    }
    if (auto* label = GetDlgItemAs<CLabel>(IDC_SUBTITLE)) {
        label->SetTextColor(0x000000).SetBkColor(0xFFFFFF).SetWordWrap(TRUE);
        label->SetText(WelcomeCaption(platform::LoadResourceString(IDS_SUBTITLE), m_productTitle));
    }
    for (UINT id : {IDC_STANDARD, IDC_EXPERT}) {
        CWnd* b = GetDlgItem(id);
        if (!b || !b->GetWidget())
            continue;
        QFont f = b->GetWidget()->font();
        f.setBold(true);
        f.setPixelSize(14);
        b->GetWidget()->setFont(f);
        // The button's widget is the filter's parent and deletes it, so nothing here has to keep
        // the pointer.
        b->GetWidget()->installEventFilter(new HoverMode(this, id, b->GetWidget()));
    }
    // The band above the mode buttons is white, as the title's background.
    if (QWidget* w = GetWidget()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, Qt::white);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    // No button has been entered yet; Standard matches the initial m_nRunMode of 1.
    ShowPreview(IDC_STANDARD);
    return TRUE;
}

void CWelcomeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_HIDE_AT_START, m_bDoNotShow);
}

void CWelcomeDlg::ShowPreview(UINT buttonId)
{
    // Any id other than IDC_EXPERT gives the Standard image.
    m_preview = ImagePath(buttonId == IDC_EXPERT ? "Expert" : "Standard");
    velt::cond::ShowPictureFile(GetDlgItem(IDC_PREVIEW), m_preview);
}

BOOL CWelcomeDlg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED && (id == IDC_STANDARD || id == IDC_EXPERT)) {
        // CZepApp writes this number to the profile as it is, so 1 and 2 must keep their meaning.
        m_nRunMode = id == IDC_STANDARD ? 1 : 2;
        // The check is read into m_bDoNotShow before the dialog ends, as the caller compares it
        // afterwards.
        UpdateData(TRUE);
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CWelcomeDlg::OnCancel()
{
    // The check counts however the dialog is left.
    UpdateData(TRUE);
    EndDialog(IDCANCEL);
}

} // namespace velt::mainwin
