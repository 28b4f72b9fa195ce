#pragma once
// The periodic table of the elements 1 to 103: a click on an element closes
// the dialog with OK and keeps its atomic number.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CPeriodicTableDlg : public CDialog {
public:
    enum { IDD = 501 };
    explicit CPeriodicTableDlg(CWnd* parent = nullptr);

    // The button of an element, and the element of a button (0 for none).
    static UINT ButtonId(int atomicNumber);
    static int AtomicNumberOf(UINT buttonId);

    BOOL OnCommand(UINT id, UINT code) override;

    int m_nAtomicNumber = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
