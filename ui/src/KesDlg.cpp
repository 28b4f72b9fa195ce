/*
 * Hosts a GL scene inside a dialog and feeds its mouse input to that scene. OnInitDialog has
 * m_scene create the GL widget, places it in the pane or in the dialog's own layout, and attaches
 * it to m_area. From then on m_area passes the widget's mouse messages to the dialog's handlers,
 * which record them in m_scene.
 */
#include "VeltWD/KesDlg.h"

#include "VeltGC/Renderer.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace velt::wd {

// The GL widget's own wrapper: its mouse goes to the dialog's handlers.
class CKesDlg::Area : public CWnd {
public:
    explicit Area(CKesDlg* dlg) : m_dlg(dlg) { }
    void OnLButtonDown(UINT flags, CPoint p) override { m_dlg->OnLButtonDown(flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) override { m_dlg->OnLButtonUp(flags, p); }
    void OnRButtonDown(UINT flags, CPoint p) override { m_dlg->OnRButtonDown(flags, p); }
    void OnRButtonUp(UINT flags, CPoint p) override { m_dlg->OnRButtonUp(flags, p); }
    void OnMouseMove(UINT flags, CPoint p) override { m_dlg->OnMouseMove(flags, p); }

private:
    CKesDlg* m_dlg;
};

CKesDlg::CKesDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_viewing(std::make_unique<CViewingTmp>(this)), m_area(std::make_unique<Area>(this))
{
}

CKesDlg::~CKesDlg()
{
    // OnInitDialog can return before Attach, so there may be no widget to let go of.
    if (m_area->GetWidget())
        m_area->Detach();
}

BOOL CKesDlg::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    // One scene per dialog: a repeated call finds the host and leaves it alone.
    if (m_scene.GetHost() || !GetWidget())
        return result;
    CWnd* pane = GetDlgItem(IDC_GLAREA);
    // Without an IDC_GLAREA widget the dialog itself becomes the parent.
    QWidget* into = pane && pane->GetWidget() ? pane->GetWidget() : GetWidget();
    platform::ui::GlHost* host = m_scene.Create(into);
    host->setMinimumSize(200, 200);
    if (into != GetWidget()) {
        auto* layout = into->layout() ? into->layout() : new QVBoxLayout(into);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
    } else if (auto* box = qobject_cast<QBoxLayout*>(GetWidget()->layout())) {
        // Index 0 puts the scene ahead of the dialog's other items, and the stretch of 1 lets it
        // take spare room.
        box->insertWidget(0, host, 1);
    }
    m_area->Attach(host);
    return result;
}

void CKesDlg::Init()
{
    m_scene.Init();
}

void CKesDlg::Draw()
{
    m_scene.Draw();
}

void CKesDlg::OnLButtonDown(UINT, CPoint point)
{
    // A press while IsWaiting holds is only recorded, without also starting OnViewing.
    if (!IsWaiting() && m_viewing->GetViewMode() != VIEW_SELECT)
        m_viewing->OnViewing(point);
    m_scene.RecordEvent(EVENT_LDOWN, point);
}

void CKesDlg::OnLButtonUp(UINT, CPoint point)
{
    m_scene.RecordEvent(EVENT_LUP, point);
}

void CKesDlg::OnRButtonDown(UINT, CPoint point)
{
    m_scene.RecordEvent(EVENT_RDOWN, point);
}

void CKesDlg::OnRButtonUp(UINT, CPoint point)
{
    m_scene.RecordEvent(EVENT_RUP, point);
}

void CKesDlg::OnMouseMove(UINT, CPoint point)
{
    m_scene.RecordEvent(EVENT_MOVE, point);
}

} // namespace velt::wd
