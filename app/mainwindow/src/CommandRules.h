#pragma once
// When the commands of the main view are enabled and checked: one table
// over a small state record, read by the menus, the tool bars and the
// context menu alike, and testable without a window.
#include "platform/Types.h"

namespace velt::mainwin {

// What the rules look at: the document's run kind and composition, the
// clipboard, the selection and the view's display switches.
struct ViewState {
    bool freshInput = true; // the input names no previous run
    bool hasMolTypes = false; // at least one molecule type
    bool hasAtoms = false; // the system holds at least one atom
    bool undoNotEmpty = false;
    bool clipboardOwnFormat = false; // "3DKesMcrData", "3DKesMolData" or "3DKesAtmData" offered
    bool someSelected = false;
    bool hasSavedRun = false;
    int viewMode = 0; // VIEWTYPE of the viewing controller
    bool fourView = false;
    bool parallel = true;
    bool perspective = false;
    bool cellShown = true;
    bool namesShown = false;
    bool numbersShown = false;
    bool chargesShown = false;
    bool xyzAxis = false;
    bool abcAxis = false;
    bool depthCue = false;
    int style = 1; // drawing style of the system
    bool backBlack = true;
    bool backWhite = false;
    bool material = false;
    bool lightSources = false;
    bool attributesShown = false;
    bool measuring = false;
};

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

// Whether the table holds a rule for the command.
bool HasCommandRule(UINT id);
// The command's state; a command without a rule is enabled and unchecked.
CommandState EvaluateCommand(UINT id, const ViewState& state);
// Whether the context menu greys the item.
bool IsGreyedInContextMenu(UINT id, const ViewState& state);

} // namespace velt::mainwin
