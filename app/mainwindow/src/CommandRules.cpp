#include "CommandRules.h"

#include "CommandIds.h"
#include "VeltWD/ViewingDlg.h"

#include <algorithm>
#include <array>

using namespace velt::wd;

namespace velt::mainwin {

namespace {

using Predicate = bool (*)(const ViewState&);

struct Rule {
    UINT id;
    Predicate enable; // null: always enabled
    Predicate check; // null: never checked
};

bool Fresh(const ViewState& s)
{
    return s.freshInput;
}
bool HasTypes(const ViewState& s)
{
    return s.hasMolTypes;
}
bool TypesAndFresh(const ViewState& s)
{
    return s.hasMolTypes && s.freshInput;
}
// Cut, copy and delete need something to take.
bool FreshWithAtoms(const ViewState& s)
{
    return s.freshInput && s.hasAtoms;
}
bool HasAtoms(const ViewState& s)
{
    return s.hasAtoms;
}
bool CanPaste(const ViewState& s)
{
    return s.freshInput && s.clipboardOwnFormat;
}
bool Never(const ViewState&)
{
    return false;
}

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

// Ordered by id for the look-up.
constexpr auto kRules = [] {
    std::array rules = {
        Rule {ID_VIEW_SELECT, nullptr, ModeIs<VIEW_SELECT>},
        Rule {ID_VIEW_ROTATE_F, nullptr, ModeIs<VIEW_ROTATE_F>},
        Rule {ID_VIEW_ROTATE_H, nullptr, ModeIs<VIEW_ROTATE_H>},
        Rule {ID_VIEW_ROTATE_V, nullptr, ModeIs<VIEW_ROTATE_V>},
        Rule {ID_VIEW_ROTATE_D, nullptr, ModeIs<VIEW_ROTATE_D>},
        Rule {ID_VIEW_MOVE_F, nullptr, ModeIs<VIEW_MOVE_F>},
        Rule {ID_VIEW_MOVE_H, nullptr, ModeIs<VIEW_MOVE_H>},
        Rule {ID_VIEW_MOVE_V, nullptr, ModeIs<VIEW_MOVE_V>},
        Rule {ID_VIEW_MOVE_D, nullptr, ModeIs<VIEW_MOVE_D>},
        Rule {ID_VIEW_SCALE, nullptr, ModeIs<VIEW_SCALE>},
        Rule {ID_VIEW_FOUR, nullptr, [](const ViewState& s) { return s.fourView; }},
        Rule {ID_VIEW_PARALLEL, nullptr, [](const ViewState& s) { return s.parallel; }},
        Rule {ID_VIEW_PERSPECTIVE, nullptr, [](const ViewState& s) { return s.perspective; }},
        Rule {ID_VIEW_CELL, nullptr, [](const ViewState& s) { return s.cellShown; }},
        Rule {ID_VIEW_NAME, nullptr, [](const ViewState& s) { return s.namesShown; }},
        Rule {ID_VIEW_NUMBER, nullptr, [](const ViewState& s) { return s.numbersShown; }},
        Rule {ID_VIEW_CHARGE, nullptr, [](const ViewState& s) { return s.chargesShown; }},
        Rule {ID_VIEW_XYZ_AXIS, nullptr, [](const ViewState& s) { return s.xyzAxis; }},
        Rule {ID_VIEW_ABC_AXIS, nullptr, [](const ViewState& s) { return s.abcAxis; }},
        Rule {ID_VIEW_DEPTH_CUE, [](const ViewState& s) { return s.perspective; },
              [](const ViewState& s) { return s.depthCue; }},
        Rule {ID_STYLE_SYMBOL, nullptr, StyleIs<0>},
        Rule {ID_STYLE_SKELETON, nullptr, StyleIs<1>},
        Rule {ID_STYLE_WIREFRAME, nullptr, StyleIs<2>},
        Rule {ID_STYLE_SOLID, nullptr, StyleIs<3>},
        Rule {ID_STYLE_SPACEFILL, nullptr, StyleIs<4>},
        Rule {ID_STYLE_LINE, nullptr, StyleIs<6>},
        Rule {ID_BACK_BLACK, nullptr, [](const ViewState& s) { return s.backBlack; }},
        Rule {ID_BACK_WHITE, nullptr, [](const ViewState& s) { return s.backWhite; }},
        Rule {ID_VIEW_MATERIAL, nullptr, [](const ViewState& s) { return s.material; }},
        Rule {ID_VIEW_LIGHT_SOURCE, nullptr, [](const ViewState& s) { return s.lightSources; }},
        Rule {ID_VIEW_ATTRIBUTES, nullptr, [](const ViewState& s) { return s.attributesShown; }},
        Rule {ID_MEASURE, nullptr, [](const ViewState& s) { return s.measuring; }},
        Rule {ID_EDIT_UNDO, [](const ViewState& s) { return s.undoNotEmpty; }, nullptr},
        Rule {ID_EDIT_CUT, FreshWithAtoms, nullptr},
        Rule {ID_EDIT_COPY, HasAtoms, nullptr},
        Rule {ID_EDIT_PASTE, CanPaste, nullptr},
        Rule {ID_EDIT_PASTE_SPECIAL, CanPaste, nullptr},
        Rule {ID_EDIT_DELETE, FreshWithAtoms, nullptr},
        Rule {ID_EDIT_INSERT, Fresh, nullptr},
        Rule {ID_EDIT_DELETE_AROUND, Fresh, nullptr},
        Rule {ID_EDIT_EXTEND_CELL, Fresh, nullptr},
        Rule {ID_VIEW_COMP, TypesAndFresh, nullptr},
        Rule {ID_VIEW_COMP_PROPERTY, [](const ViewState& s) { return s.someSelected; }, nullptr},
        Rule {ID_EDIT_SELECT_ALL, HasTypes, nullptr},
        Rule {ID_SELECT_INVERT, HasTypes, nullptr},
        Rule {ID_SELECT_RANDOM, HasTypes, nullptr},
        Rule {ID_REPEAT_CELL, Fresh, nullptr},
        Rule {ID_MIRROR, TypesAndFresh, nullptr},
        Rule {ID_AXIS_FORWARD, TypesAndFresh, nullptr},
        Rule {ID_AXIS_BACKWARD, TypesAndFresh, nullptr},
        Rule {ID_CLEAVE_SURFACE, Fresh, nullptr},
        Rule {ID_ASSIGN_POT, HasTypes, nullptr},
        Rule {ID_MONTE_CARLO, TypesAndFresh, nullptr},
        Rule {ID_NAVI_BUILD, Fresh, nullptr},
        Rule {ID_LAYER_WIZARD, Fresh, nullptr},
        Rule {ID_PREPARE_RESTART, [](const ViewState& s) { return s.hasSavedRun; }, nullptr},
        Rule {ID_ALWAYS_DISABLED, Never, nullptr},
    };
    std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return a.id < b.id; });
    return rules;
}();

const Rule* Find(UINT id)
{
    auto it = std::lower_bound(kRules.begin(), kRules.end(), id, [](const Rule& r, UINT v) { return r.id < v; });
    return it != kRules.end() && it->id == id ? &*it : nullptr;
}

} // namespace

bool HasCommandRule(UINT id)
{
    return Find(id) != nullptr;
}

CommandState EvaluateCommand(UINT id, const ViewState& state)
{
    CommandState result;
    if (const Rule* r = Find(id)) {
        result.enabled = !r->enable || r->enable(state);
        result.checked = r->check && r->check(state);
    }
    return result;
}

bool IsGreyedInContextMenu(UINT id, const ViewState& state)
{
    switch (id) {
    case ID_EDIT_CUT:
    case ID_EDIT_DELETE: return !FreshWithAtoms(state);
    case ID_EDIT_COPY: return !state.hasAtoms;
    case ID_EDIT_INSERT:
    case ID_REPEAT_CELL: return !state.freshInput;
    case ID_EDIT_PASTE: return !state.freshInput || !state.clipboardOwnFormat;
    case ID_MIRROR:
    case ID_AXIS_FORWARD:
    case ID_AXIS_BACKWARD: return !state.freshInput || !state.hasMolTypes;
    default: return false;
    }
}

} // namespace velt::mainwin
