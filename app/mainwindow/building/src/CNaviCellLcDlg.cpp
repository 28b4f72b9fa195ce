/*
 * A five-page wizard that fills the document with a liquid crystal cell. SetActive carries data
 * forward from earlier pages as a step is entered: molecules to the orientation page, total mass
 * to the cell page and the arrangement kind to the layers page. Execute then gathers the pages'
 * values into one settings structure and runs the build.
 */
#include "VeltBuildingDialogs/CNaviCellLcDlg.h"

#include "VeltBuilding/LiquidCrystalCell.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace velt::builddlg {

namespace {

enum : UINT {
    IDS_BUILD_SYSTEM = 6051,
    IDS_LIQUID_CRYSTAL = 6350,
    IDS_STEP_TITLE = 6351,
    IDS_STEP_DESC = 6361,
    IDS_STEP_LABEL = 6371
};

} // namespace

CNaviCellLcDlg::CNaviCellLcDlg(velt::doc::CZepDoc* doc, CWnd* parent)
    : CSuperWizDlg(parent), m_compPage(this), m_orientPage(this), m_cellPage(this), m_typePage(this),
      m_multPage(this), m_doc(doc)
{
    CString title;
    title.Format("%s > %s", platform::LoadResourceString(IDS_BUILD_SYSTEM).GetString(),
                 platform::LoadResourceString(IDS_LIQUID_CRYSTAL).GetString());
    SetDialogTitle(title);
    m_compPage.m_bLcMode = 1;
    velt::wd::CSuperPropDlg* pages[] = {&m_compPage, &m_orientPage, &m_cellPage, &m_typePage, &m_multPage};
    const UINT templates[] = {CNaviCellRandomCompPg::IDD, CNaviCellMolOrientPg::IDD, CNaviCellPropPg::IDD,
                              CNaviCellLcTypePg::IDD, CNaviCellLcMultPg::IDD};
    // Pages and templates must be in the same order, and each run of text ids must be consecutive.
    // For n = 2 the cell page becomes step 3 with title 6353, label 6373 and description 6363.
    for (UINT n = 0; n < 5; ++n) {
        pages[n]->SetPage(static_cast<int>(n) + 1, IDS_STEP_TITLE + n, IDS_STEP_LABEL + n, IDS_STEP_DESC + n);
        InsertPage(static_cast<int>(n), pages[n], templates[n]);
    }
}

int CNaviCellLcDlg::SetActive(int step)
{
    if (step == 1) {
        // The list is rebuilt on each entry, so going back to change the components leaves no
        // duplicates or old pointers. Rows without a molecule are skipped.
        m_orientPage.ClearMolecules();
        for (int row = 0; row < m_compPage.GetRowCount(); ++row)
            if (velt::db::KesDbMolecule* molecule = m_compPage.GetRowMolecule(row))
                m_orientPage.AddMolecule(m_compPage.GetRowName(row), molecule);
    } else if (step == 2) {
        m_cellPage.m_totalMass = velt::building::ComponentsMass(m_compPage.Components());
    } else if (step == 4) {
        m_multPage.m_nKind = m_typePage.m_nKind;
    }
    return CSuperWizDlg::SetActive(step);
}

int CNaviCellLcDlg::Execute()
{
    if (!m_doc)
        return 0;
    velt::building::LcCellSettings s;
    s.a = m_cellPage.m_a, s.b = m_cellPage.m_b, s.c = m_cellPage.m_c;
    s.alpha = m_cellPage.m_alpha, s.beta = m_cellPage.m_beta, s.gamma = m_cellPage.m_gamma;
    // Anything outside 0 to 2 falls back to 0 before the cast: both -1, a radio group with no
    // choice, and 3 give 0.
    const int kind = m_typePage.m_nKind >= 0 && m_typePage.m_nKind <= 2 ? m_typePage.m_nKind : 0;
    s.arrangement = static_cast<velt::building::LcArrangement>(kind);
    s.layers = m_multPage.m_nLayers;
    s.independentLayers = m_multPage.m_bIndependent != 0;
    s.alternateFlip = m_multPage.m_bFlip != 0;
    s.twist = m_multPage.m_dTwist;
    const velt::building::CellFill fill = velt::building::ExecuteLiquidCrystalCell(*m_doc, m_compPage.Components(), s);
    // Just the crowded outcome gets a message here; the return value follows fill's own conversion
    // to bool.
    if (fill.outcome == velt::building::CellFill::kCrowded)
        AfxMessageBox(IDS_CROWDED, MB_OK | MB_ICONEXCLAMATION);
    return fill ? 1 : 0;
}

} // namespace velt::builddlg
