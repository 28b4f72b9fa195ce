#include "VeltWD/KesDlg.h"

#include "VeltGC/Renderer.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace velt::wd {

// The GL widget's own wrapper: its mouse goes to the dialog's handlers.
class CKesDlg::Area : public CWnd {
public:
    explicit Area(CKesDlg* dlg) : dlg_(dlg) { }
    void OnLButtonDown(UINT flags, CPoint p) override { dlg_->OnLButtonDown(flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) override { dlg_->OnLButtonUp(flags, p); }
    void OnRButtonDown(UINT flags, CPoint p) override { dlg_->OnRButtonDown(flags, p); }
    void OnRButtonUp(UINT flags, CPoint p) override { dlg_->OnRButtonUp(flags, p); }
    void OnMouseMove(UINT flags, CPoint p) override { dlg_->OnMouseMove(flags, p); }

private:
    CKesDlg* dlg_;
};

CKesDlg::CKesDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), viewing_(std::make_unique<CViewingTmp>(this)), area_(std::make_unique<Area>(this))
{
}

CKesDlg::~CKesDlg()
{
    if (area_->GetWidget())
        area_->Detach();
}

BOOL CKesDlg::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    if (scene_.GetHost() || !GetWidget())
        return result;
    CWnd* pane = GetDlgItem(IDC_GLAREA);
    QWidget* into = pane && pane->GetWidget() ? pane->GetWidget() : GetWidget();
    platform::ui::GlHost* host = scene_.Create(into);
    host->setMinimumSize(200, 200);
    if (into != GetWidget()) {
        auto* layout = into->layout() ? into->layout() : new QVBoxLayout(into);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
    } else if (auto* box = qobject_cast<QBoxLayout*>(GetWidget()->layout())) {
        box->insertWidget(0, host, 1);
    }
    area_->Attach(host);
    return result;
}

void CKesDlg::Init()
{
    scene_.Init();
}

void CKesDlg::Draw()
{
    scene_.Draw();
}

void CKesDlg::OnLButtonDown(UINT, CPoint point)
{
    if (!IsWaiting() && viewing_->GetViewMode() != VIEW_SELECT)
        viewing_->OnViewing(point);
    scene_.RecordEvent(EVENT_LDOWN, point);
}

void CKesDlg::OnLButtonUp(UINT, CPoint point)
{
    scene_.RecordEvent(EVENT_LUP, point);
}

void CKesDlg::OnRButtonDown(UINT, CPoint point)
{
    scene_.RecordEvent(EVENT_RDOWN, point);
}

void CKesDlg::OnRButtonUp(UINT, CPoint point)
{
    scene_.RecordEvent(EVENT_RUP, point);
}

void CKesDlg::OnMouseMove(UINT, CPoint point)
{
    scene_.RecordEvent(EVENT_MOVE, point);
}

} // namespace velt::wd
