#pragma once
// The navigator's steps (build the system, assign potentials, set the MD
// conditions, run; start the viewer; prepare a continuation) as the main
// view runs them, and the frame's chain of the four main steps.
//
// The main view owns one CZepNavigator and answers the frame's step call
// with OnNaviStep; the frame runs the chain with RunNaviChain. Steps that
// need other parts of the program call the hooks below; a step whose hooks
// are not installed is not available (IsStepAvailable): the frame disables
// its button, and called anyway it refuses (answer 0) without a message.
#include "VeltConditions/NaviSteps.h"
#include "platform/ui/Wnd.h"

#include <functional>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::cond {

namespace navi {

// The answer of a step that completed; every other answer means it did not.
constexpr LRESULT kStepSuccess = 614;

// Messages of the steps and the chain's questions.
enum : UINT {
    kMsgNoMolTypes = 400,
    kMsgNotFresh = 401,
    kMsgCannotRun = 402,
    kMsgNoSavedRun = 403,
    kMsgAbnormalEnd = 404,
    kMsgGoToPotentials = 1502,
    kMsgGoToConditions = 1503,
    kMsgGoToRun = 1504
};

// The cell kinds of the build step's entry page.
enum CellKind { kBlankCell = 0, kRandomCell = 1, kTemplate = 2, kCrystal = 3, kChain = 4, kLiquidCrystal = 5 };

} // namespace navi

// What the steps need of the rest of the program.
struct NaviHooks {
    // The build step's entry page (cell kinds); false when not confirmed.
    std::function<bool(int& kind)> chooseCellKind;
    // The builder wizard of a cell kind 1 … 5; true on OK.
    std::function<bool(int kind)> runCellWizard;
    // The potential wizard; true on OK.
    std::function<bool()> assignPotentials;
    // The view's model from the document, and its property view.
    std::function<void()> recreateModel;
    std::function<void()> viewProperty;
    // The run road: whether the input can run, and the run command.
    std::function<bool()> canRun;
    std::function<void()> runMd;
    // The trajectory viewer.
    std::function<void()> startViewer;
    // Reloads the status file of the last run; true when it ended normally.
    std::function<bool()> lastRunEndedNormally;
    // The last run stopped before its end but left a restart file to go on
    // from (the continuation asks first).
    std::function<bool()> lastRunStoppedWithRestart;
    // Prepares the continuation input.
    std::function<void()> prepareRestart;
    // The hidden-functions mode of the application.
    std::function<bool()> hiddenMode;
};

class CZepNavigator {
public:
    CZepNavigator(velt::doc::CZepDoc* doc, CWnd* owner = nullptr);

    NaviHooks& Hooks() { return m_hooks; }

    // Whether the program provides what the step needs (its hooks).
    bool IsStepAvailable(UINT step) const;

    // The view's answer to the frame's step call: kStepSuccess when the
    // step's handler succeeded, else 0 (also for any other id).
    LRESULT OnNaviStep(UINT step);

    BOOL NaviBuildSystem();
    BOOL NaviAssignPotentials();
    BOOL NaviSetConditions();
    BOOL NaviRunMd();
    BOOL NaviStartViewer();
    BOOL NaviRestart();
    // A saved input whose run left output files (the restart step's and
    // command 32831's enable rule).
    BOOL HasSavedRun() const;

private:
    velt::doc::CZepDoc* m_doc;
    CWnd* m_owner;
    NaviHooks m_hooks;
};

// The frame's side. sendStep delivers a step to the active view and answers
// its result (it is empty when there is no active view); pressButton shows
// the step's navigator button pressed (true) or released (false).
using NaviStepSender = std::function<LRESULT(UINT step)>;
using NaviButtonPresser = std::function<void(UINT id, bool pressed)>;

// One step from the navigator bar: the button stays pressed while the step
// runs. 32903 is no step and is not handled (FALSE).
BOOL RunNaviCommand(UINT id, const NaviStepSender& sendStep, const NaviButtonPresser& pressButton);
// The chain: build, then (asking first) potentials, conditions and run; a
// step that does not answer kStepSuccess ends it.
void RunNaviChain(const NaviStepSender& sendStep, const NaviButtonPresser& pressButton);

} // namespace velt::cond

#pragma GCC visibility pop
