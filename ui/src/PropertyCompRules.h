#pragma once
// The control-state rules shared by the component property page and
// dialog: 0 editable, 1 disabled, 2 shown read-only. The page makes a group
// editable only once its values were changed; the dialog at once.
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"

#include <initializer_list>

#pragma GCC visibility push(default)

namespace velt::wd {

namespace comp {

enum : int { EDITABLE = 0, DISABLED = 1, READONLY = 2 };

enum : UINT {
    IDC_X = 8010,
    IDC_Y = 8011,
    IDC_Z = 8012,
    IDC_CHARGE = 1005,
    IDC_MASS = 1006,
    IDC_ANGLE1 = 8015,
    IDC_ANGLE2 = 8016,
    IDC_ANGLE3 = 8017,
    IDC_NAMES = 1145
};

inline int CoordState(int atoms, int molecules, int readOnly, bool changed, bool tracked)
{
    if (atoms + molecules != 1)
        return DISABLED;
    if (readOnly)
        return READONLY;
    return !tracked || changed ? EDITABLE : READONLY;
}

inline int OrientState(int molecules, int readOnly, bool changed, bool tracked)
{
    if (readOnly)
        return molecules == 1 ? READONLY : DISABLED;
    if (molecules == 0)
        return DISABLED;
    return !tracked || changed ? EDITABLE : READONLY;
}

// Charge and mass are shown for one loose atom and never edited here.
inline int AtomValueState(int atoms, int molecules)
{
    return atoms == 1 && molecules == 0 ? READONLY : DISABLED;
}

// Enables a group's controls unless its state is 1, and makes its edits
// read-only with the read-only flag or state 2.
inline void EnableGroup(CWnd& window, int state, int readOnly, std::initializer_list<UINT> edits,
                        std::initializer_list<UINT> others)
{
    for (UINT id : edits)
        if (auto* e = window.GetDlgItemAs<CEdit>(id)) {
            e->EnableWindow(state != DISABLED);
            e->SetReadOnly(readOnly || state == READONLY);
        }
    for (UINT id : others)
        if (CWnd* c = window.GetDlgItem(id))
            c->EnableWindow(state != DISABLED);
}

// The general template (page 610, dialog 514).
inline std::vector<std::vector<platform::ui::DlgItem>> GeneralRows()
{
    using platform::ui::Ctl;
    using platform::ui::DlgItem;
    std::vector<std::vector<DlgItem>> coords = {{{8040, Ctl::Static, "x"}, {IDC_X, Ctl::Edit}},
                                                {{8041, Ctl::Static, "y"}, {IDC_Y, Ctl::Edit}},
                                                {{8042, Ctl::Static, "z"}, {IDC_Z, Ctl::Edit}},
                                                {{8043, Ctl::Static, "(cell fractions)"}}};
    std::vector<std::vector<DlgItem>> orient = {
        {{8018, Ctl::Static, "φ"}, {IDC_ANGLE1, Ctl::Edit}, {8019, Ctl::Static, "°"}},
        {{8020, Ctl::Static, "θ"}, {IDC_ANGLE2, Ctl::Edit}, {8021, Ctl::Static, "°"}},
        {{8022, Ctl::Static, "ψ"}, {IDC_ANGLE3, Ctl::Edit}, {8023, Ctl::Static, "°"}},
        {{8036, Ctl::Static, "(Euler angles, z-x-z)"}}};
    return {
        {{0, Ctl::Static, "Name:"}, {IDC_NAMES, Ctl::Static, "", SS_SUNKEN, {}, 220}},
        {{0, Ctl::Group, "Position", 0, coords}, {0, Ctl::Group, "Orientation", 0, orient}},
        {{8037, Ctl::Static, "Charge"}, {IDC_CHARGE, Ctl::Edit}, {8038, Ctl::Static, "Mass"}, {IDC_MASS, Ctl::Edit}}};
}

} // namespace comp

} // namespace velt::wd

#pragma GCC visibility pop
