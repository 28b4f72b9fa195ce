#pragma once
// The single-molecule wizard: an element or a molecule file on the first
// page, the run settings of the supplied molecule on the second. Execute
// builds the result molecule, which the caller owns afterwards.
#include "VeltBuildingDialogs/CNaviCellComponentPg.h"
#include "VeltWD/SuperPropDlg.h"
#include "VeltWD/SuperWizDlg.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbMolecule;
}

namespace velt::builddlg {

// The labels of a supply molecule's settings, one set for the wizard's page
// and the molecule generator's property dialog. The kind is carried into
// the engine input without effect.
inline constexpr char kSpTemperatureLabel[] = "Temperature (K):";
inline constexpr char kSpKindLabel[] = "Kind (not used by this engine):";
inline constexpr char kSpCountLabel[] = "Molecules supplied over the run:";
inline constexpr char kSpFirstAngleLabel[] = "Direction: polar angle from +z (°):";
inline constexpr char kSpSecondAngleLabel[] = "Direction: azimuth from a towards b (°):";
inline constexpr char kSpThirdAngleLabel[] = "Half-width of the cone of directions (°):";
inline constexpr int kSpLabelWidth = 260;

// Runs the supply-molecule settings checks on the edits of a page or dialog
// (count edit countId, angle edits 1271, 1001 and 1019); the first failing
// check shows its message and focuses its edit. True when all pass.
bool CheckSpSettingEdits(CWnd& dlg, UINT countId);

class CNaviSpCondPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 255 };
    enum : UINT {
        IDC_SECOND_ANGLE = 1001,
        IDC_THIRD_ANGLE = 1019,
        IDC_TEMP_UNIT = 1039,
        IDC_TEMPERATURE = 1071,
        IDC_COUNT = 1136,
        IDC_KIND = 1182,
        IDC_FIRST_ANGLE = 1271,
        IDC_CAPTION = 1282
    };
    enum : UINT { IDS_ATOM = 5313, IDS_MOLECULE = 5314 };

    explicit CNaviSpCondPg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // 0 shows the caption; 1 runs the settings checks.
    int UpdateDataEx(int save) override;

    double m_dFirstAngle = 180.0;
    double m_dSecondAngle = 0.0;
    double m_dThirdAngle = 0.0;
    double m_dTemperature = 298.0;
    int m_nFirstInteger = 1;
    int m_nSecondInteger = 1;
    UINT m_nCaption = IDS_MOLECULE;
};

class CNaviSpDlg : public velt::wd::CSuperWizDlg {
public:
    enum : UINT { IDS_TITLE = 6173 };
    explicit CNaviSpDlg(CWnd* parent = nullptr);
    ~CNaviSpDlg() override;
    int SetActive(int step) override;
    int Execute() override;

    CNaviCellComponentPg& ComponentPage() { return m_componentPage; }
    CNaviSpCondPg& SettingsPage() { return m_condPage; }
    // The molecule built by Execute; null before and after Cancel.
    std::unique_ptr<velt::db::KesDbMolecule> TakeResult();

private:
    CNaviCellComponentPg m_componentPage;
    CNaviSpCondPg m_condPage;
    std::unique_ptr<velt::db::KesDbMolecule> m_result;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
