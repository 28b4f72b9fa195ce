#pragma once
// The operations of the suite's 3D views as rows: what each does to a view,
// when it is enabled, when checked, and when the view's context menu greys
// it. A program binds its own command ids to these rows in its command
// table, so the main program and the trajectory viewer share one
// description of every viewing, display, tool and editing operation.
#include "platform/Types.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CKesView;

// What the rows' rules read of a view (ReadViewState fills it).
struct ViewState {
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
    int style = 1; // drawing style of the shown drawable
    bool backBlack = true;
    bool backWhite = false;
    bool material = false;
    bool lightSources = false;
    bool attributesShown = false;
    bool measuring = false;
    bool undoNotEmpty = false;
    bool clipboardOwnFormat = false; // "3DKesMcrData", "3DKesMolData" or "3DKesAtmData" offered
    bool someSelected = false;
};

// The state of a view now: the viewing controller, the renderer, the shown
// drawable; the crystal, its tools and selection in a molecular-crystal
// view; the clipboard's own formats.
ViewState ReadViewState(CKesView& view);

enum class ViewOp : int {
    // Viewing: the mouse mode of the controller, and set orientations.
    Select,
    RotateF,
    RotateH,
    RotateV,
    RotateD,
    MoveF,
    MoveH,
    MoveV,
    MoveD,
    Scale,
    ResetView,
    Top,
    Bottom,
    Left,
    Right,
    XyPlane,
    YzPlane,
    ZxPlane,
    ViewingDialog,
    // Display of the renderer and the shown drawable.
    FourView,
    Parallel,
    Perspective,
    Names,
    Numbers,
    XyzAxis,
    DepthCue,
    SymbolStyle,
    SkeletonStyle,
    WireframeStyle,
    SolidStyle,
    SpacefillStyle,
    LineStyle,
    BackBlack,
    BackWhite,
    Material,
    LightSources,
    // A molecular-crystal view: cell, labels and styles of the selection,
    // its tool windows and preferences.
    Cell,
    Charges,
    AbcAxis,
    SpotSymbolStyle,
    SpotSkeletonStyle,
    SpotWireframeStyle,
    SpotSolidStyle,
    SpotSpacefillStyle,
    SpotLineStyle,
    Refresh,
    Gridlines,
    Measure,
    Search,
    Attributes,
    ImageCell,
    Preference,
    PrefAtom,
    PrefBond,
    PrefLight,
    PrefDir,
    SaveSelection,
    // The editing view: each answers nonzero when it changed the system.
    Undo,
    Cut,
    Copy,
    Paste,
    PasteSpecial,
    Delete,
    Insert,
    DeleteAround,
    ExtendCell,
    RotateSelection,
    Components,
    Property,
    CellProperty,
    CompProperty,
    SelectAll,
    SelectNone,
    InvertSelection,
    Lighting,
    Count
};

using ViewRule = bool (*)(const ViewState&);

struct ViewOpRow {
    ViewOp op;
    // Runs the operation on the view; nonzero when it changed the shown
    // system. A view without the operation (a plain view asked for an
    // editing step) does nothing and answers 0.
    int (*run)(CKesView& view);
    ViewRule enable; // null: always enabled
    ViewRule check; // null: never checked
    ViewRule greyInContextMenu; // null: never greyed
};

const ViewOpRow& GetViewOp(ViewOp op);

} // namespace velt::wd

#pragma GCC visibility pop
