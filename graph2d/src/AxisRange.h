#pragma once
// The range part that both axis dialogs show: automatic or manual, with the
// maximum and the minimum.
#include "platform/ui/DialogTemplate.h"

namespace velt::g2d::axis_range {

enum : UINT { IDC_MAX = 3056, IDC_MIN = 3057, IDC_AUTO = 3062, IDC_MANUAL = 3063 };

inline platform::ui::DlgItem Group()
{
    using platform::ui::Ctl;
    return {0,
            Ctl::Group,
            "Range",
            0,
            {{{IDC_AUTO, Ctl::Radio, "Automatic", WS_GROUP}, {IDC_MANUAL, Ctl::Radio, "Manual"}},
             {{0, Ctl::Static, "Maximum"}, {IDC_MAX, Ctl::Edit, "", 0, {}, 140}},
             {{0, Ctl::Static, "Minimum"}, {IDC_MIN, Ctl::Edit}}}};
}

// Enables or disables the two fields; with maxOnly the minimum stays off.
inline void Enable(CWnd& dialog, int enable, bool maxOnly = false)
{
    if (CWnd* max = dialog.GetDlgItem(IDC_MAX))
        max->EnableWindow(enable);
    if (CWnd* min = dialog.GetDlgItem(IDC_MIN))
        min->EnableWindow(enable && !maxOnly);
}

} // namespace velt::g2d::axis_range
