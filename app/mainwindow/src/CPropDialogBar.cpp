#include "CPropDialogBar.h"
#include "CPropCellPg.h"
#include "CPropCompPg.h"
#include "CZepView.h"
#include "platform/ui/Application.h"

#include "VeltBuildingDialogs/CCompListPg.h"

#include "platform/Resources.h"
#include "platform/ui/Text.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace velt::mainwin {

CPropDialogBar::CPropDialogBar() : m_comp(std::make_unique<CPropCompPg>()), m_cell(std::make_unique<CPropCellPg>())
{
}

CPropDialogBar::~CPropDialogBar()
{
    // The pages' windows go before the bar's, without the tabs following.
    if (m_tabs)
        m_tabs->blockSignals(true);
    m_comp.reset();
    m_cell.reset();
    m_list.reset();
}

BOOL CPropDialogBar::Create(QWidget* host, CZepView* view)
{
    if (!host || GetWidget())
        return FALSE;
    auto* box = new QWidget(host);
    box->setObjectName("propDialogBar");
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(box);
    m_tabs->setObjectName("tab1180");
    layout->addWidget(m_tabs);
    Attach(box);
    m_comp->SetView(view);
    m_cell->SetView(view);
    if (!m_comp->Create(CPropCompPg::IDD, this) || !m_cell->Create(CPropCellPg::IDD, this))
        return FALSE;
    m_listArea = new QWidget(box);
    m_listArea->setObjectName("componentListArea");
    auto* listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    if (view) {
        m_list = std::make_unique<velt::builddlg::CCompListPg>(this, view);
        if (!m_list->Create(velt::builddlg::CCompListPg::IDD, this))
            return FALSE;
        listLayout->addWidget(m_list->GetWidget());
        // A created dialog starts hidden; the page shows with its tab.
        m_list->GetWidget()->setVisible(true);
    }
    auto caption = [](UINT id) { return platform::ui::ToQString(platform::LoadResourceString(id)); };
    m_tabs->addTab(m_comp->GetWidget(), caption(IDS_TAB_COMPONENT));
    m_tabs->addTab(m_cell->GetWidget(), caption(IDS_TAB_CELL));
    m_tabs->addTab(m_listArea, caption(IDS_TAB_LIST));
    // The tabs show one page at a time: a page shown here by hand would stay
    // on top of the current one.
    SelectTab(kTabCell);
    OnSelChange();
    QObject::connect(m_tabs, &QTabWidget::currentChanged, box, platform::ui::Guarded([this](int) { OnSelChange(); }));
    if (host->layout())
        host->layout()->addWidget(box);
    return TRUE;
}

void CPropDialogBar::SelectTab(int tab)
{
    if (m_tabs) {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(tab);
    }
}

int CPropDialogBar::GetCurSel() const
{
    return m_tabs ? m_tabs->currentIndex() : -1;
}

void CPropDialogBar::OnSelChange()
{
    // The page shown takes the model as it is now.
    switch (GetCurSel()) {
    case kTabComponent:
        if (m_comp)
            m_comp->Refresh();
        break;
    case kTabCell:
        if (m_cell)
            m_cell->Refresh();
        break;
    case kTabList:
        if (m_list)
            m_list->OnShowPage();
        break;
    default: break;
    }
}

void CPropDialogBar::Refresh()
{
    if (m_cell)
        m_cell->Refresh();
    if (m_comp)
        m_comp->Refresh();
    if (m_list && GetCurSel() == kTabList)
        m_list->Refresh();
}

} // namespace velt::mainwin
