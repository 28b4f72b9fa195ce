#pragma once
// The surface material of each molecule kind of the view's system: shown
// from the kind's material file, started from a preset or a user material,
// and written back with material drawing switched on.
#include "VeltBS/Color4V.h"
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CEditLightingDlg : public CDialog {
public:
    enum { IDD = 511 };
    enum : UINT { IDC_KINDS = 8006, IDC_APPLY = 1143, IDC_FIRST_PRESET = 1016, IDC_USER = 1600 };
    static constexpr int kPresets = 20;

    explicit CEditLightingDlg(SystemView* view);

    void SetEditBox(velt::base::Color4V ambient, velt::base::Color4V diffuse, velt::base::Color4V specular,
                    float shininess);
    void ReadMaterial(const char* name);
    // 1 when the material file was written.
    int WriteMaterial(const char* name);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    CString m_strName;
    float m_values[3][4] = {};
    float m_shininess = 0;

private:
    // Writes the chosen kind's material; 0 when it was refused or failed.
    int Apply();
    SystemView* m_view;
};

// The user's own material files, as starting points.
class CEditLightUserDlg : public CDialog {
public:
    enum { IDD = 807 };
    enum : UINT { IDC_FILES = 8006 };

    explicit CEditLightUserDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    float m_values[3][4] = {};
    float m_shininess = 0;

private:
    void ShowSelected();
};

} // namespace velt::wd

#pragma GCC visibility pop
