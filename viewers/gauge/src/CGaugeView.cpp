/*
 * Shows graph configurations and carries out the commands the viewers share: comments, inquiries,
 * zoom, background, export and printing. ShowConfig and ClearGraphs replace what the renderer
 * draws. A timer started by StartFollowingFiles calls FollowFiles, through which a derived view
 * reacts to changed files. MoveComment and CommentFont run their own event loops until the user
 * finishes or cancels.
 */
#include "gauge/CGaugeView.h"

#include "gauge/GaugeDoc.h"
#include "gauge/GaugeIds.h"
#include "Velt2D/DrawCommentDlg.h"
#include "Velt2D/EraseCommentDlg.h"
#include "Velt2D/InquirePointDlg.h"
#include "Velt2D/InquireStatisticsDlg.h"
#include "Velt2D/Viewing2dDlg.h"
#include "platform/MessageBox.h"
#include "platform/ui/CommonDialogs.h"

#include <QWidget>


using velt::g2d::CGLView;

namespace velt::gauge {

CGaugeView::CGaugeView() : CGLView(DOUBLE_BUFFER) { }

CGaugeView::~CGaugeView() = default;

// The old graph is dropped before the new one is set; a null config leaves an empty drawing.
void CGaugeView::ShowConfig(velt::g2d::GcGraphConfig* config)
{
    Init();
    GetRenderer()->deleteGraph();
    if (config)
        GetRenderer()->set(config);
    Draw();
}

void CGaugeView::ClearGraphs()
{
    Init();
    GetRenderer()->deleteGraph();
    Draw();
}

void CGaugeView::StartFollowingFiles()
{
    SetTimer(kFollowTimer, kFollowEvery);
}

// Other timers belong to the base class and must still reach it.
void CGaugeView::OnTimer(UINT_PTR id)
{
    if (id == kFollowTimer)
        FollowFiles();
    else
        CGLView::OnTimer(id);
}

BOOL CGaugeView::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case ID_ADD_COMMENT: GetDrawCommentDlg()->Show(); return TRUE;
    case ID_ERASE_COMMENT: GetEraseCommentDlg()->Show(); return TRUE;
    case ID_POINT: GetInquirePointDlg()->Show(); return TRUE;
    case ID_VIEWING: GetViewing2dDlg()->Show(); return TRUE;
    case ID_STATISTICS: {
        auto* dlg = GetInquireStatisticsDlg();
        dlg->Update();
        // The diffusion fields are shown only if the last loaded file is of kind msd. PathKind
        // lowers the case, so "RUN.MSD" counts, while a .sim file hides them.
        const bool msd = PathKind(LastLoadedPath()) == "msd";
        for (UINT c : {UINT(velt::g2d::CInquireStatisticsDlg::IDC_DIFFUSION),
                       UINT(velt::g2d::CInquireStatisticsDlg::IDC_DIFFUSION_LABEL),
                       UINT(velt::g2d::CInquireStatisticsDlg::IDC_DIFFUSION_UNIT)})
            if (CWnd* w = dlg->GetDlgItem(c))
                w->ShowWindow(msd ? SW_SHOWNA : SW_HIDE);
        dlg->Show();
        return TRUE;
    }
    case ID_ZOOM: OnZoomGraph(); return TRUE;
    case ID_UNZOOM: OnUnzoomGraph(); return TRUE;
    case ID_BACK_BLACK:
        // Remembered for OnUpdateCommand, which ticks the matching menu entry.
        m_background = 0;
        OnBackColorBlack();
        return TRUE;
    case ID_BACK_WHITE:
        m_background = 1;
        OnBackColorWhite();
        return TRUE;
    case ID_CLEAR_GRAPHS: ClearGraphs(); return TRUE;
    // Unlike ID_CLEAR_GRAPHS this removes the comments too, so the erase dialog's list is emptied
    // with them; otherwise it would offer comments that are gone.
    case ID_CLEAR_ALL:
        Init();
        GetRenderer()->deleteGraph();
        GetRenderer()->deleteComments();
        if (auto* erase = GetEraseCommentDlg())
            if (auto* list = erase->GetDlgItemAs<CListBox>(velt::g2d::CEraseCommentDlg::IDC_LIST))
                list->ResetContent();
        Draw();
        return TRUE;
    case ID_MOVE_COMMENT: MoveComment(); return TRUE;
    case ID_COMMENT_FONT: CommentFont(); return TRUE;
    case ID_FILE_EXPORT: OnExport(); return TRUE;
    case ID_FILE_PRINT: FilePrint(); return TRUE;
    default: return CGLView::OnCommand(id, code);
    }
}

void CGaugeView::OnUpdateCommand(CCmdUI* ui)
{
    switch (ui->m_nID) {
    case ID_BACK_BLACK: ui->SetCheck(m_background == 0); break;
    case ID_BACK_WHITE: ui->SetCheck(m_background == 1); break;
    case ID_VIEWING: {
        auto* v = GetViewing2dDlg();
        // The dialog may have no widget yet, hence the test before asking whether it is visible.
        ui->SetCheck(v && v->GetWidget() && v->GetWidget()->isVisible());
        break;
    }
    default: break;
    }
}

void CGaugeView::OnExport()
{
    CFileDialog dlg(FALSE, "csv", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "CSV Files (*.csv)|*.csv|Bitmap Files (*.bmp)|*.bmp||", this);
    if (dlg.DoModal() != IDOK)
        return;
    // The question about overwriting was asked by the file dialog; Export itself does not ask. Its
    // answer can be dropped because it reports a failure itself.
    Export(dlg.GetPathName().GetString());
}

bool CGaugeView::Export(const std::string& path)
{
    const std::string message = ExportDrawing(*this, path);
    if (message.empty())
        return true;
    AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Answers an empty string on success, otherwise the message to show, and opens no message box
// itself. The extension decides the format regardless of case: "plot.CSV" is written as csv, and a
// path without a dot is refused.
std::string ExportDrawing(CGLView& view, const std::string& path)
{
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "csv") {
        // Only the answer 1 counts as written.
        if (view.GetRenderer()->writeCsv(path.c_str()) == 1)
            return {};
    } else if (ext == "bmp") {
        if (view.savetoBitmap(path.c_str()))
            return {};
    } else {
        return "Nothing was written to " + path + ": the extension must be csv or bmp.";
    }
    return "The file " + path + " could not be written.";
}

// Press on a comment, drag, release. held is empty until a comment is picked up, and that decides
// which events matter: a move or release before then is ignored. The right button or EVENT_NONE
// cancels and leaves the comment where it was, and a press that hits no comment ends the command.
void CGaugeView::MoveComment()
{
    Init();
    CDC* dc = GetClientDC();
    if (!dc)
        return;
    CString held;
    CSize size;
    for (;;) {
        CPoint p;
        CRect rc;
        const EVENTTYPE e = GetEvent(p, rc);
        if (e == EVENT_RDOWN || e == EVENT_NONE) {
            HideRubberRect();
            return;
        }
        if (e == EVENT_LDOWN && held.IsEmpty()) {
            LOGFONT font {};
            COLORREF colour = 0;
            held = GetRenderer()->getComment(dc, p.x, p.y, size, font, colour);
            if (held.IsEmpty() || size.cx == 0)
                return;
            // The top left corner follows the pointer: at (100, 80) a comment of 60 by 20 is
            // outlined to (160, 100). The release point is passed to moveComment in the same way.
            ShowRubberRect(CRect(p.x, p.y, p.x + size.cx, p.y + size.cy));
        } else if (e == EVENT_MOVE && !held.IsEmpty()) {
            ShowRubberRect(CRect(p.x, p.y, p.x + size.cx, p.y + size.cy));
        } else if (e == EVENT_LUP && !held.IsEmpty()) {
            HideRubberRect();
            // The renderer finds the comment by its text, which is why held is kept during the
            // drag.
            GetRenderer()->moveComment(p.x, p.y, held);
            Draw();
            return;
        }
    }
}

// Waits for one left click and ends after it, whether or not it hit a comment; other events are
// passed over, except the right button and EVENT_NONE, which cancel.
void CGaugeView::CommentFont()
{
    Init();
    CDC* dc = GetClientDC();
    if (!dc)
        return;
    for (;;) {
        CPoint p;
        CRect rc;
        const EVENTTYPE e = GetEvent(p, rc);
        if (e == EVENT_RDOWN || e == EVENT_NONE)
            return;
        if (e != EVENT_LDOWN)
            continue;
        CSize size;
        LOGFONT font {};
        COLORREF colour = 0;
        // Also fills font and colour, so the font dialog opens with the comment's present look.
        const CString held = GetRenderer()->getComment(dc, p.x, p.y, size, font, colour);
        if (held.IsEmpty() || size.cx == 0)
            return;
        CFontDialog dlg(&font, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT, this);
        // Has to be set before DoModal, which reads the starting colour from here.
        dlg.m_cf.rgbColors = colour;
        if (dlg.DoModal() == IDOK) {
            LOGFONT chosen {};
            dlg.GetCurrentFont(&chosen);
            GetRenderer()->changeFont(held, chosen, dlg.GetColor());
            Draw();
        }
        return;
    }
}

} // namespace velt::gauge
