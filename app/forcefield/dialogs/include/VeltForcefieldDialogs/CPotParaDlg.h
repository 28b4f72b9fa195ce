#pragma once
// The trace of a potential assignment, shown line by line, with a button
// that saves the document's assigned potentials as personal potential
// libraries in a folder named after the document. The assignment pages
// write the trace file, set m_strFile and run the dialog modally.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::ffdlg {

class CPotParaDlg : public CDialog {
public:
    enum { IDD = 211 };
    enum : UINT { IDC_SAVE_LIBRARY = 1004, IDC_LINES = 1126 };

    explicit CPotParaDlg(const velt::doc::CZepDoc& doc, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Asks, then exports into the personal root's folder of the input name.
    void OnSaveLibrary();

    CString m_strFile; // the trace to show

private:
    const velt::doc::CZepDoc& m_doc;
};

} // namespace velt::ffdlg

#pragma GCC visibility pop
