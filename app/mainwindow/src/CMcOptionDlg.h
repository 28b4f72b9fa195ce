#pragma once
// The options of a Monte Carlo run: the potential set (listed from the
// engine's set folder), the move switches, the 1-4 scaling and the cut-off.
#include "platform/ui/Dialog.h"

namespace velt::mainwin {

class CMcOptionDlg : public CDialog {
public:
    enum { IDD = 209 };
    enum : UINT {
        IDC_TRANSLATION = 1092,
        IDC_ROTATION = 1093,
        IDC_TWIST_14 = 1094,
        IDC_SCALING_UNIT = 1095,
        IDC_SCALING_LABEL = 1096,
        IDC_SCALING = 1229,
        IDC_SETS = 1236,
        IDC_CUTOFF = 1241
    };

    explicit CMcOptionDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_translation = 1;
    int m_rotation = 1;
    int m_twist14 = 1;
    double m_scalingPercent = 50.0;
    double m_cutoff = 10.0;
    CString m_potentialName = "vescaMM3";
    // The folder whose entries are the sets; set before every showing.
    CString m_libraryFolder = ".";

private:
    void EnableScaling();
};

} // namespace velt::mainwin
