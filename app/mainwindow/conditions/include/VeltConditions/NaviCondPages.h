#pragma once
// The seven pages of the MD condition wizard. They exchange the wizard's
// own copies of the conditions; only the wizard's Execute writes the
// document.
#include "VeltDB/DbItem.h"
#include "VeltWD/SuperPropDlg.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::cond {

class CNaviCondDlg;

// Step 0: the summary of the conditions as links to their steps, the
// template button and the list of further items.
class CNaviCondTopPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 225 };
    enum : UINT { IDC_MORE = 1125, IDC_TEMPLATE = 1159 };
    // The links and the step each one selects.
    struct Link {
        UINT id;
        int step;
    };
    static const std::vector<Link>& Links();

    explicit CNaviCondTopPg(CNaviCondDlg* wizard);
    BOOL OnInitDialog() override;
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnTemplate();

    velt::db::DbItem* FindItem(int id);
    int IsActive(int id) const;
    void SetActive(int id, int active);

private:
    int IndexOf(int id) const;
    CNaviCondDlg* m_wiz;
    std::vector<velt::db::DbItem> m_items; // the 60 condition items, in id order
    std::vector<int> m_active;
};

// Step 1: run length and time step.
class CNaviCondTimePg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 226 };
    enum : UINT { IDC_TOTAL = 1268, IDC_TIMESTEP = 1139, IDC_TOTAL_TIME = 1140 };
    explicit CNaviCondTimePg(CNaviCondDlg* wizard);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;
    int m_bReadOnly = 0;

private:
    void ShowTotalTime();
    CNaviCondDlg* m_wiz;
};

// Step 2: output stepping.
class CNaviCondOutputPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 240 };
    enum : UINT { IDC_FIRST = 1216, IDC_INTERVAL = 1217, IDC_TOTAL = 1268 };
    static constexpr UINT kMsgFirstNotBelowTotal = 240, kMsgNotMultiple = 241;
    explicit CNaviCondOutputPg(CNaviCondDlg* wizard);
    void DoDataExchange(CDataExchange* dx) override;
    int UpdateDataEx(int save) override;
    int m_bReadOnly = 0;

private:
    CNaviCondDlg* m_wiz;
};

// Step 3: which quantities the run holds constant.
class CNaviCondEnsemblePg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 227 };
    enum : UINT { IDC_ENSEMBLE = 1241 };
    explicit CNaviCondEnsemblePg(CNaviCondDlg* wizard);
    void DoDataExchange(CDataExchange* dx) override;

private:
    CNaviCondDlg* m_wiz;
};

// The values of one controlled quantity (temperature or pressure).
struct NaviStageFields {
    int mode = 0; // 0 constant, 1 two stages
    double constant = 0.0;
    double value1 = 0.0, value2 = 0.0;
    int steps1 = 0, steps2 = 0;
};

// Steps 4 and 5: temperature or pressure, constant or in two stages.
class CNaviCondTempPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 228 };
    enum : UINT {
        IDC_CONSTANT_MODE = 1198,
        IDC_TWO_STAGE_MODE = 1199,
        IDC_CONSTANT = 1185,
        IDC_VALUE1 = 1189,
        IDC_VALUE2 = 1187,
        IDC_STEPS1 = 1200,
        IDC_STEPS2 = 1201,
        IDC_TOTAL = 1202,
        IDC_PICTURE = 1215
    };
    static constexpr UINT kMsgStagesTooLong = 242;
    static constexpr UINT kBitmapConstant = 240, kBitmapTwoStage = 228;

    CNaviCondTempPg(CNaviCondDlg* wizard, NaviStageFields* fields);
    void DoDataExchange(CDataExchange* dx) override;
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;

    CString m_strUnit;
    int m_bDisabled = 0;
    int m_bTwoStageAllowed = 1;
    // The bitmap the picture shows (kBitmapConstant or kBitmapTwoStage).
    UINT GetShownBitmap() const { return m_bitmap; }

private:
    void ShowView(bool twoStage);
    CNaviCondDlg* m_wiz;
    NaviStageFields* m_fields;
    UINT m_bitmap = 0;
};

// Step 6: further conditions.
class CNaviCondOthersPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 241 };
    enum : UINT { IDC_SHAPE = 1213, IDC_EXTRA = 1212 };
    explicit CNaviCondOthersPg(CNaviCondDlg* wizard);
    void DoDataExchange(CDataExchange* dx) override;
    int UpdateDataEx(int save) override;
    int m_bEnable = 0;

private:
    CNaviCondDlg* m_wiz;
};

} // namespace velt::cond

#pragma GCC visibility pop
