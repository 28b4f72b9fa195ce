#include "VeltConditions/ZepNavigator.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDB/KesDbZep.h"
#include "VeltDocument/CZepDoc.h"

using namespace velt::db;
using namespace velt::doc;

CZepNavigator::CZepNavigator(CZepDoc* doc, CWnd* owner) : doc_(doc), owner_(owner)
{
}

bool CZepNavigator::IsStepAvailable(UINT step) const
{
    switch (step) {
    case navi::kRestart: return hooks_.prepareRestart && hooks_.lastRunEndedNormally;
    case navi::kStartViewer: return bool(hooks_.startViewer);
    case navi::kRunMd: return hooks_.canRun && hooks_.runMd;
    case navi::kAssignPotentials: return bool(hooks_.assignPotentials);
    case navi::kSetConditions: return true;
    // The blank cell needs no builder; every other kind needs its wizard.
    case navi::kBuildSystem: return bool(hooks_.chooseCellKind);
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
    if (!doc_->m_freshStart) {
        ShowConditionMessage(navi::kMsgNotFresh, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    int kind = -1;
    if (!hooks_.chooseCellKind || !hooks_.chooseCellKind(kind))
        return FALSE;
    if (kind == navi::kBlankCell) {
        KesDbZep& system = doc_->GetSystem();
        system.ClearMol();
        system.UpdateMolTypeList();
        system.a = system.b = system.c = 20.0;
        system.alpha = system.beta = system.gamma = 90.0;
        doc_->RebuildMolTypes(TRUE);
        if (hooks_.recreateModel)
            hooks_.recreateModel();
        if (hooks_.viewProperty)
            hooks_.viewProperty();
        // The user fills the blank cell by hand: the chain stops here.
        return FALSE;
    }
    if (kind >= navi::kRandomCell && kind <= navi::kLiquidCrystal) {
        if (!hooks_.runCellWizard || !hooks_.runCellWizard(kind))
            return FALSE;
    }
    if (hooks_.recreateModel)
        hooks_.recreateModel();
    return TRUE;
}

BOOL CZepNavigator::NaviAssignPotentials()
{
    if (doc_->m_molTypes.IsEmpty()) {
        ShowConditionMessage(navi::kMsgNoMolTypes, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return hooks_.assignPotentials && hooks_.assignPotentials() ? TRUE : FALSE;
}

BOOL CZepNavigator::NaviSetConditions()
{
    CNaviCondDlg wizard(doc_, owner_);
    return wizard.DoModal() == IDOK ? TRUE : FALSE;
}

BOOL CZepNavigator::NaviRunMd()
{
    if (hooks_.canRun && hooks_.canRun()) {
        if (hooks_.runMd)
            hooks_.runMd();
    } else {
        ShowConditionMessage(navi::kMsgCannotRun, MB_OK | MB_ICONEXCLAMATION);
    }
    // The run is the chain's last step: it never answers success.
    return FALSE;
}

BOOL CZepNavigator::NaviStartViewer()
{
    if (hooks_.startViewer)
        hooks_.startViewer();
    return FALSE;
}

BOOL CZepNavigator::NaviRestart()
{
    if (!HasSavedRun()) {
        ShowConditionMessage(navi::kMsgNoSavedRun, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const bool normal = hooks_.lastRunEndedNormally && hooks_.lastRunEndedNormally();
    if (normal || (hooks_.hiddenMode && hooks_.hiddenMode())) {
        if (hooks_.prepareRestart)
            hooks_.prepareRestart();
    } else {
        ShowConditionMessage(navi::kMsgAbnormalEnd, MB_OK | MB_ICONEXCLAMATION);
    }
    return FALSE;
}

BOOL CZepNavigator::HasSavedRun() const
{
    if (hooks_.hiddenMode && hooks_.hiddenMode())
        return TRUE;
    CString path = doc_->GetPathName();
    path.MakeLower();
    return path.Right(4) == ".zep" && doc_->HasRunOutput() && !doc_->IsModified() ? TRUE : FALSE;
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
