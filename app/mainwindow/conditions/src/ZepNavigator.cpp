#include "VeltConditions/ZepNavigator.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDB/KesDbZep.h"
#include "VeltDocument/CZepDoc.h"

using namespace velt::db;
using namespace velt::doc;

namespace velt::cond {

CZepNavigator::CZepNavigator(CZepDoc* doc, CWnd* owner) : m_doc(doc), m_owner(owner)
{
}

bool CZepNavigator::IsStepAvailable(UINT step) const
{
    switch (step) {
    case navi::kRestart: return m_hooks.prepareRestart && m_hooks.lastRunEndedNormally;
    case navi::kStartViewer: return bool(m_hooks.startViewer);
    case navi::kRunMd: return m_hooks.canRun && m_hooks.runMd;
    case navi::kAssignPotentials: return bool(m_hooks.assignPotentials);
    case navi::kSetConditions: return true;
    // The blank cell needs no builder; every other kind needs its wizard.
    case navi::kBuildSystem: return bool(m_hooks.chooseCellKind);
    default: return false;
    }
}

LRESULT CZepNavigator::OnNaviStep(UINT step)
{
    BOOL ok = FALSE;
    switch (step) {
    case navi::kRestart: ok = NaviRestart(); break;
    case navi::kStartViewer: ok = NaviStartViewer(); break;
    case navi::kRunMd: ok = NaviRunMd(); break;
    case navi::kAssignPotentials: ok = NaviAssignPotentials(); break;
    case navi::kSetConditions: ok = NaviSetConditions(); break;
    case navi::kBuildSystem: ok = NaviBuildSystem(); break;
    default: return 0;
    }
    return ok ? navi::kStepSuccess : 0;
}

BOOL CZepNavigator::NaviBuildSystem()
{
    if (!m_doc->m_freshStart) {
        ShowConditionMessage(navi::kMsgNotFresh, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    int kind = -1;
    if (!m_hooks.chooseCellKind || !m_hooks.chooseCellKind(kind))
        return FALSE;
    if (kind == navi::kBlankCell) {
        KesDbZep& system = m_doc->GetSystem();
        system.ClearMol();
        system.UpdateMolTypeList();
        system.a = system.b = system.c = 20.0;
        system.alpha = system.beta = system.gamma = 90.0;
        m_doc->RebuildMolTypes(TRUE);
        if (m_hooks.recreateModel)
            m_hooks.recreateModel();
        if (m_hooks.viewProperty)
            m_hooks.viewProperty();
        // The user fills the blank cell by hand: the chain stops here.
        return FALSE;
    }
    if (kind >= navi::kRandomCell && kind <= navi::kLiquidCrystal) {
        if (!m_hooks.runCellWizard || !m_hooks.runCellWizard(kind))
            return FALSE;
    }
    if (m_hooks.recreateModel)
        m_hooks.recreateModel();
    return TRUE;
}

BOOL CZepNavigator::NaviAssignPotentials()
{
    if (m_doc->m_molTypes.IsEmpty()) {
        ShowConditionMessage(navi::kMsgNoMolTypes, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return m_hooks.assignPotentials && m_hooks.assignPotentials() ? TRUE : FALSE;
}

BOOL CZepNavigator::NaviSetConditions()
{
    CNaviCondDlg wizard(m_doc, m_owner);
    return wizard.DoModal() == IDOK ? TRUE : FALSE;
}

BOOL CZepNavigator::NaviRunMd()
{
    if (m_hooks.canRun && m_hooks.canRun()) {
        if (m_hooks.runMd)
            m_hooks.runMd();
    } else {
        ShowConditionMessage(navi::kMsgCannotRun, MB_OK | MB_ICONEXCLAMATION);
    }
    // The run is the chain's last step: it never answers success.
    return FALSE;
}

BOOL CZepNavigator::NaviStartViewer()
{
    if (m_hooks.startViewer)
        m_hooks.startViewer();
    return FALSE;
}

BOOL CZepNavigator::NaviRestart()
{
    if (!HasSavedRun()) {
        ShowConditionMessage(navi::kMsgNoSavedRun, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const bool normal = m_hooks.lastRunEndedNormally && m_hooks.lastRunEndedNormally();
    const bool stopped = m_hooks.lastRunStoppedWithRestart && m_hooks.lastRunStoppedWithRestart();
    if (normal || stopped || (m_hooks.hiddenMode && m_hooks.hiddenMode())) {
        if (m_hooks.prepareRestart)
            m_hooks.prepareRestart();
    } else {
        ShowConditionMessage(navi::kMsgAbnormalEnd, MB_OK | MB_ICONEXCLAMATION);
    }
    return FALSE;
}

BOOL CZepNavigator::HasSavedRun() const
{
    if (m_hooks.hiddenMode && m_hooks.hiddenMode())
        return TRUE;
    CString path = m_doc->GetPathName();
    path.MakeLower();
    return path.Right(4) == ".zep" && m_doc->HasRunOutput() && !m_doc->IsModified() ? TRUE : FALSE;
}

BOOL RunNaviCommand(UINT id, const NaviStepSender& sendStep, const NaviButtonPresser& pressButton)
{
    switch (id) {
    case navi::kRestart:
    case navi::kStartViewer:
    case navi::kRunMd:
    case navi::kAssignPotentials:
    case navi::kSetConditions:
    case navi::kBuildSystem: break;
    default: return FALSE;
    }
    if (sendStep) {
        pressButton(id, true);
        sendStep(id);
    }
    pressButton(id, false);
    return TRUE;
}

void RunNaviChain(const NaviStepSender& sendStep, const NaviButtonPresser& pressButton)
{
    if (!sendStep)
        return;
    auto step = [&](UINT id) {
        pressButton(id, true);
        const LRESULT answer = sendStep(id);
        pressButton(id, false);
        return answer == navi::kStepSuccess;
    };
    auto ask = [](UINT message, UINT icon) { return ShowConditionMessage(message, MB_YESNO | icon) == IDYES; };
    if (!step(navi::kBuildSystem) || !ask(navi::kMsgGoToPotentials, MB_ICONINFORMATION))
        return;
    if (!step(navi::kAssignPotentials) || !ask(navi::kMsgGoToConditions, MB_ICONINFORMATION))
        return;
    if (!step(navi::kSetConditions) || !ask(navi::kMsgGoToRun, MB_ICONQUESTION))
        return;
    step(navi::kRunMd);
}

} // namespace velt::cond
