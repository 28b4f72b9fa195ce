#include "VeltBuildingDialogs/CNaviCellRandomDlg.h"

#include "VeltBuilding/RandomCell.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace velt::builddlg {

namespace {

enum : UINT { IDS_BUILD_SYSTEM = 6051, IDS_RANDOM_CELL = 6100 };

} // namespace

CNaviCellRandomDlg::CNaviCellRandomDlg(velt::doc::CZepDoc* doc, CWnd* parent)
    : CSuperWizDlg(parent), m_compPage(this), m_sizePage(this), m_doc(doc)
{
    CString title;
    title.Format("%s > %s", platform::LoadResourceString(IDS_BUILD_SYSTEM).GetString(),
                 platform::LoadResourceString(IDS_RANDOM_CELL).GetString());
    SetDialogTitle(title);
    m_compPage.SetPage(1, 6101, 6121, 6111);
    InsertPage(0, &m_compPage, CNaviCellRandomCompPg::IDD);
    m_sizePage.SetPage(2, 6102, 6122, 6112);
    InsertPage(1, &m_sizePage, CNaviCellSizePg::IDD);
}

int CNaviCellRandomDlg::SetActive(int step)
{
    if (step == 1)
        m_sizePage.m_nAtoms = m_compPage.m_nTotalAtoms;
    return CSuperWizDlg::SetActive(step);
}

int CNaviCellRandomDlg::Execute()
{
    if (!m_doc || m_compPage.GetRowCount() == 0)
        return 0;
    const velt::building::CellFill fill =
        velt::building::ExecuteRandomCell(*m_doc, m_compPage.Components(), m_sizePage.m_nSize, m_sizePage.m_dDensity);
    if (fill.outcome == velt::building::CellFill::kCrowded)
        AfxMessageBox(IDS_CROWDED, MB_OK | MB_ICONEXCLAMATION);
    return fill ? 1 : 0;
}

} // namespace velt::builddlg
