#pragma once
// The front ends' dialogs: the output-file dialog that proposes a free
// result name in the analysis folder, the two "More" dialogs with the
// parameters the form does not show, and the information dialog.
#include "frontend/FrontEnd.h"

namespace velt::frontend {

// Registers the dialog templates of a front end (the output-file, More and
// information dialogs) under its module; once per process.
void RegisterFrontEndTemplates(const FrontEndKind& kind);

class COutFileDlg : public CDialog {
public:
    COutFileDlg(const FrontEndKind& kind, std::string analysisDir, std::string baseName, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    // The first free "%s%04d" name of the base name.
    static std::string ProposeName(const FrontEndKind& kind, const std::string& analysisDir,
                                   const std::string& baseName);

    CString m_name;
    std::vector<std::string> m_resultNames, m_resultPaths; // by the kind's result extensions

private:
    const FrontEndKind& m_kind;
    std::string m_dir, m_base;
};

class CAboutTimeSeriesDlg : public CDialog {
public:
    explicit CAboutTimeSeriesDlg(const FrontEndKind& kind, CWnd* parent = nullptr)
        : CDialog(kind.infoTemplate, parent)
    {
    }
};

class CPairMoreDlg : public CDialog {
public:
    enum : UINT {
        IDD = 131,
        IDC_PERIODIC = 1005,
        IDC_INTERVAL_SLIDER = 1006,
        IDC_INTERVAL = 1007,
        IDC_RMAX = 1008,
        IDC_DELTA_R = 1009,
        IDC_REFERENCE = 1010
    };
    explicit CPairMoreDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) { }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    double m_reference = 0.0;
    double m_rMax = 0.0, m_deltaR = 0.0;
    int m_interval = 1, m_periodic = 0;
    int m_maximum = 0; // end frame - start frame
};

class CDriftMoreDlg : public CDialog {
public:
    enum : UINT {
        IDD = 130,
        IDC_SAMPLING_SLIDER = 1005,
        IDC_ORIGIN_INTERVAL_SLIDER = 1006,
        IDC_SAMPLING = 1007,
        IDC_ORIGIN_INTERVAL = 1008,
        IDC_ORIGIN_COUNT_SLIDER = 1009,
        IDC_ORIGIN_COUNT = 1010,
        IDC_ALONG = 1016,
        IDC_ALL = 1017,
        IDC_DIR_X = 1018,
        IDC_DIR_Y = 1019,
        IDC_DIR_Z = 1020
    };
    explicit CDriftMoreDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) { }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_sampling = 1, m_originInterval = 1, m_originCount = 1;
    int m_mode = 1; // 0 along the direction, 1 all directions
    double m_dirX = 0.0, m_dirY = 0.0, m_dirZ = 0.0;
    int m_samplingMax = 0, m_originIntervalMax = 0, m_originCountMax = 0;

private:
    void EnableDirection(bool enable);
};

} // namespace velt::frontend
