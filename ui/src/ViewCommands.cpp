/*
 * Ties each view operation to a function that runs it and to rules that tell its state. GetViewOp
 * picks the row for an operation from a constant table; the row's run function takes the view and
 * does nothing when the view is not of the kind the operation needs. ReadViewState gathers what
 * the rules look at into one ViewState, so the rules are plain tests on that snapshot and do not
 * touch the view. A snapshot is not updated later and must be taken anew after a change.
 */
#include "VeltWD/ViewCommands.h"

#include "VeltBS/Color4V.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/EditLightingDlg.h"
#include "VeltWD/MainView.h"
#include "VeltWD/MeasureDlg.h"

#include <array>
#include <cstddef>
#include <type_traits>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

namespace {

// The operation F of views of kind V; other views do nothing.
template <class V, auto F>
int Call(CKesView& view)
{
    // F is a template argument, so each instantiation is a plain function that fits the table's
    // int (*)(CKesView&), whatever class the method belongs to. A 0 can mean the wrong kind of
    // view, a void method or the method's own 0, so it does not prove that nothing ran.
    auto* v = dynamic_cast<V*>(&view);
    if (!v)
        return 0;
    // The unused branch is dropped at compile time; returning the result of a void call from an
    // int function would not compile.
    if constexpr (std::is_void_v<decltype((v->*F)())>) {
        (v->*F)();
        return 0;
    } else {
        return (v->*F)();
    }
}

// Each mode gets its own function, so ModeIs<VIEW_SCALE> can stand in the table as a rule without
// storing the mode beside it.
template <int mode>
bool ModeIs(const ViewState& s)
{
    return s.viewMode == mode;
}
template <int style>
bool StyleIs(const ViewState& s)
{
    return s.style == style;
}
// Paste and PasteSpecial share this rule. For Paste the fifth field holds the opposite test, so
// exactly one of its two rules is true for a given snapshot.
bool OwnFormat(const ViewState& s)
{
    return s.clipboardOwnFormat;
}

using K = CKesView;
using M = CMcrView;
using E = CMainView;

// Fills the common case, in which the third and fifth fields stay null. Rows that need a rule
// there, such as DepthCue, Undo and Paste, are written as a full ViewOpRow.
constexpr ViewOpRow Row(ViewOp op, int (*run)(CKesView&), ViewRule check = nullptr)
{
    return {op, run, nullptr, check, nullptr};
}

// The position of a row is its key: GetViewOp indexes the table by the value of the operation, so
// a new operation needs its row at the same place as in ViewOp. The rows come in three groups by
// the view class they need: CKesView, CMcrView, then CMainView.
constexpr std::array kRows = {
    Row(ViewOp::Select, Call<K, &K::Selection>, ModeIs<VIEW_SELECT>),
    Row(ViewOp::RotateF, Call<K, &K::RotateF>, ModeIs<VIEW_ROTATE_F>),
    Row(ViewOp::RotateH, Call<K, &K::RotateH>, ModeIs<VIEW_ROTATE_H>),
    Row(ViewOp::RotateV, Call<K, &K::RotateV>, ModeIs<VIEW_ROTATE_V>),
    Row(ViewOp::RotateD, Call<K, &K::RotateD>, ModeIs<VIEW_ROTATE_D>),
    Row(ViewOp::MoveF, Call<K, &K::MoveF>, ModeIs<VIEW_MOVE_F>),
    Row(ViewOp::MoveH, Call<K, &K::MoveH>, ModeIs<VIEW_MOVE_H>),
    Row(ViewOp::MoveV, Call<K, &K::MoveV>, ModeIs<VIEW_MOVE_V>),
    Row(ViewOp::MoveD, Call<K, &K::MoveD>, ModeIs<VIEW_MOVE_D>),
    Row(ViewOp::Scale, Call<K, &K::Scale>, ModeIs<VIEW_SCALE>),
    Row(ViewOp::ResetView, Call<K, &K::ResetView>),
    Row(ViewOp::Top, Call<K, &K::Top>),
    Row(ViewOp::Bottom, Call<K, &K::Bottom>),
    Row(ViewOp::Left, Call<K, &K::Left>),
    Row(ViewOp::Right, Call<K, &K::Right>),
    Row(ViewOp::XyPlane, Call<K, &K::Xyplane>),
    Row(ViewOp::YzPlane, Call<K, &K::Yzplane>),
    Row(ViewOp::ZxPlane, Call<K, &K::Zxplane>),
    Row(ViewOp::ViewingDialog,
        [](CKesView& v) {
            v.GetViewing()->Show();
            return 0;
        }),
    Row(ViewOp::FourView, Call<K, &K::FourView>, [](const ViewState& s) { return s.fourView; }),
    Row(ViewOp::Parallel, Call<K, &K::Parallel>, [](const ViewState& s) { return s.parallel; }),
    Row(ViewOp::Perspective, Call<K, &K::Perspective>, [](const ViewState& s) { return s.perspective; }),
    Row(ViewOp::Names, Call<K, &K::NameOnOff>, [](const ViewState& s) { return s.namesShown; }),
    Row(ViewOp::Numbers, Call<K, &K::NumberOnOff>, [](const ViewState& s) { return s.numbersShown; }),
    Row(ViewOp::XyzAxis, Call<K, &K::XyzAxisOnOff>, [](const ViewState& s) { return s.xyzAxis; }),
    ViewOpRow {ViewOp::DepthCue, Call<K, &K::DepthCueOnOff>, [](const ViewState& s) { return s.perspective; },
               [](const ViewState& s) { return s.depthCue; }, nullptr},
    Row(ViewOp::SymbolStyle, Call<K, &K::SymbolStyle>, StyleIs<0>),
    Row(ViewOp::SkeletonStyle, Call<K, &K::SkeletonStyle>, StyleIs<1>),
    Row(ViewOp::WireframeStyle, Call<K, &K::WireframeStyle>, StyleIs<2>),
    Row(ViewOp::SolidStyle, Call<K, &K::SolidStyle>, StyleIs<3>),
    Row(ViewOp::SpacefillStyle, Call<K, &K::SpacefillStyle>, StyleIs<4>),
    Row(ViewOp::LineStyle, Call<K, &K::LineStyle>, StyleIs<6>),
    Row(ViewOp::BackBlack, Call<K, &K::BackBlack>, [](const ViewState& s) { return s.backBlack; }),
    Row(ViewOp::BackWhite, Call<K, &K::BackWhite>, [](const ViewState& s) { return s.backWhite; }),
    Row(ViewOp::Material, Call<K, &K::MaterialOnOff>, [](const ViewState& s) { return s.material; }),
    Row(ViewOp::LightSources, Call<K, &K::LightSrcOnOff>, [](const ViewState& s) { return s.lightSources; }),

    Row(ViewOp::Cell, Call<M, &M::CellOnOff>, [](const ViewState& s) { return s.cellShown; }),
    Row(ViewOp::Charges, Call<M, &M::ChargeOnOff>, [](const ViewState& s) { return s.chargesShown; }),
    Row(ViewOp::AbcAxis, Call<M, &M::AbcAxisOnOff>, [](const ViewState& s) { return s.abcAxis; }),
    Row(ViewOp::SpotSymbolStyle, Call<M, &M::SpotSymbolStyle>),
    Row(ViewOp::SpotSkeletonStyle, Call<M, &M::SpotSkeletonStyle>),
    Row(ViewOp::SpotWireframeStyle, Call<M, &M::SpotWireframeStyle>),
    Row(ViewOp::SpotSolidStyle, Call<M, &M::SpotSolidStyle>),
    Row(ViewOp::SpotSpacefillStyle, Call<M, &M::SpotSpacefillStyle>),
    Row(ViewOp::SpotLineStyle, Call<M, &M::SpotLineStyle>),
    Row(ViewOp::Refresh, Call<M, &M::ViewRefresh>),
    Row(ViewOp::Gridlines, Call<M, &M::Gridlines>),
    Row(ViewOp::Measure, Call<M, &M::Measure>, [](const ViewState& s) { return s.measuring; }),
    Row(ViewOp::Search, Call<M, &M::Search>),
    Row(ViewOp::Attributes, Call<M, &M::ViewAttributes>, [](const ViewState& s) { return s.attributesShown; }),
    Row(ViewOp::ImageCell, Call<M, &M::ImageCell>),
    Row(ViewOp::Preference, Call<M, &M::Preference>),
    Row(ViewOp::PrefAtom, Call<M, &M::ViewPrefAtom>),
    Row(ViewOp::PrefBond, Call<M, &M::ViewPrefBond>),
    Row(ViewOp::PrefLight, Call<M, &M::ViewPrefLight>),
    Row(ViewOp::PrefDir, Call<M, &M::ViewPrefDir>),
    Row(ViewOp::SaveSelection, Call<M, &M::SaveMcrToFile>),

    ViewOpRow {ViewOp::Undo, Call<E, &E::EditUndo>, [](const ViewState& s) { return s.undoNotEmpty; }, nullptr,
               nullptr},
    Row(ViewOp::Cut, Call<E, &E::EditCut>),
    Row(ViewOp::Copy, Call<E, &E::EditCopy>),
    ViewOpRow {ViewOp::Paste, Call<E, &E::EditPaste>, OwnFormat, nullptr,
               [](const ViewState& s) { return !s.clipboardOwnFormat; }},
    ViewOpRow {ViewOp::PasteSpecial, Call<E, &E::EditPasteSpecial>, OwnFormat, nullptr, nullptr},
    Row(ViewOp::Delete, Call<E, &E::EditDelete>),
    Row(ViewOp::Insert, Call<E, &E::InsertAtomMol>),
    Row(ViewOp::DeleteAround, Call<E, &E::EditDeleteAround>),
    Row(ViewOp::ExtendCell, Call<E, &E::EditExtendCell>),
    Row(ViewOp::RotateSelection, Call<E, &E::EditRotateSelection>),
    Row(ViewOp::Components, Call<E, &E::ViewComp>),
    Row(ViewOp::Property, Call<E, &E::ViewProperty>),
    Row(ViewOp::CellProperty, Call<E, &E::ViewCellProperty>),
    ViewOpRow {ViewOp::CompProperty, Call<E, &E::ViewCompProperty>, [](const ViewState& s) { return s.someSelected; },
               nullptr, nullptr},
    Row(ViewOp::SelectAll, Call<E, &E::SelectAll>),
    Row(ViewOp::SelectNone, Call<E, &E::SelectNone>),
    Row(ViewOp::InvertSelection, Call<E, &E::InvertSelection>),
    Row(ViewOp::Lighting,
        [](CKesView& v) {
            // The dialog is modal, so the call returns once it is closed; its result is not passed
            // on.
            if (auto* e = dynamic_cast<CMainView*>(&v)) {
                CEditLightingDlg dlg(e->GetSystemView());
                dlg.DoModal();
            }
            return 0;
        }),
};

// The rows stand in the order of the operations.
constexpr bool InOrder()
{
    // Without the RotateH row, for example, RotateV with the value 3 would stand at index 2 and
    // the build would stop.
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].op) != i)
            return false;
    // The loop alone would accept a table that lacks its last rows; comparing the size with Count
    // catches that.
    return kRows.size() == static_cast<std::size_t>(ViewOp::Count);
}
static_assert(InOrder(), "one row per view operation, in the order of ViewOp");

// The clipboard is asked anew on each call, and one of the three formats is enough.
bool ClipboardHasOwnFormat()
{
    return UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOLCRYSTAL) ||
        UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOLECULE) ||
        UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_ATOM);
}

} // namespace

// op must be a real operation: Count equals the table size and would index one past the end. The
// reference stays valid, since the table is static.
const ViewOpRow& GetViewOp(ViewOp op)
{
    return kRows[static_cast<std::size_t>(op)];
}

// Expects a view whose renderer, viewing dialog and undo buffer exist, as they are used without a
// test. Fields that depend on a crystal or a displayed component are left untouched when there is
// none.
ViewState ReadViewState(CKesView& view)
{
    ViewState s;
    Renderer* renderer = view.GetRenderer();
    s.viewMode = view.GetViewing()->GetViewMode();
    s.fourView = renderer->IsFourView();
    // View (0, 0) answers for the projection and the depth cue, also when four views are shown.
    GlView* main = renderer->GetView(0, 0);
    s.parallel = main->IsOrtho3D();
    s.perspective = main->IsPerspective();
    s.xyzAxis = renderer->IsAxisEnabled();
    s.depthCue = renderer->GetOption(0, 0)->IsDepthCued();
    const Color4V bg = renderer->GetBackgroundColor();
    // The comparison is exact: a background of 0.5 grey is neither black nor white, so both flags
    // are false.
    s.backBlack = bg.r == 0 && bg.g == 0 && bg.b == 0;
    s.backWhite = bg.r == 1 && bg.g == 1 && bg.b == 1;
    s.lightSources = renderer->GetRendererObj()->IsLightSrcEnabled();
    s.undoNotEmpty = view.GetUndo()->GetCount() > 0;
    s.clipboardOwnFormat = ClipboardHasOwnFormat();

    auto* mcr = dynamic_cast<CMcrView*>(&view);
    GcMolCrystal* crystal = mcr ? mcr->GetGcMcr() : nullptr;
    if (const GcComp* shown = crystal ? crystal : view.GetDisplayed()) {
        s.namesShown = shown->IsNameEnabled();
        s.numbersShown = shown->IsNumberEnabled();
        s.style = shown->GetStyle();
        s.material = shown->IsMaterialEnabled();
    }
    if (crystal) {
        // A cell can exist and still be hidden, which its shape SHAPE_NONE tells.
        s.cellShown = crystal->GetCell() && crystal->GetCell()->GetShape() != GcComp::SHAPE_NONE;
        s.abcAxis = crystal->GetCell() && crystal->GetCell()->IsAxisEnabled();
        s.chargesShown = crystal->IsChargeEnabled();
        s.someSelected = crystal->IsOneOfSpotsEnabled() != 0;
    }
    if (mcr) {
        s.attributesShown = mcr->IsAttrColoring() != 0;
        // The measuring dialog may not exist; that counts as not measuring.
        s.measuring = mcr->GetMeasureDlg() && mcr->GetMeasureDlg()->IsShown() != 0;
    }
    return s;
}

} // namespace velt::wd
