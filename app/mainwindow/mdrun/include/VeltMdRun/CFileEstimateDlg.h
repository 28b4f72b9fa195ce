#pragma once
// Before a run: how large the new trajectory will be and, when the previous
// run's trajectory is joined to it, how large the joined one will be.
#include "platform/ui/Dialog.h"

#include <functional>

namespace velt::doc {
class CZepDoc;
}
namespace velt::mainwin {

class CFileEstimateDlg : public CDialog {
public:
    enum { IDD = 270 };
    enum : UINT {
        IDC_SIZE = 1004,
        IDC_UNIT = 1312,
        IDC_TOTAL = 1006,
        IDC_TOTAL_LABEL = 1007,
        IDC_TOTAL_UNIT = 1315,
        IDC_SP_NOTE = 1203,
        IDC_DONT_SHOW = 1174
    };

    // setSimFileSize: the application's setter of the setting that shows
    // this dialog before each run (also written to the profile).
    CFileEstimateDlg(velt::doc::CZepDoc* doc, CWnd* parent, std::function<void(int)> setSimFileSize);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    int m_dontShow = 0;

private:
    void TakeCheckBox();

    velt::doc::CZepDoc* m_doc;
    std::function<void(int)> m_setSimFileSize;
};

} // namespace velt::mainwin
