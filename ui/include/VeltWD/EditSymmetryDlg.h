#pragma once
// Repetition counts of the cell along a, b and c, with a preview of the
// repeated system.
#include "VeltDB/KesDbMolCrystal.h"
#include "platform/ui/Dialog.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::wd {

class CrystalPreview;
class SystemView;

class CEditSymmetryDlg : public CDialog {
public:
    enum { IDD = 507 };
    static constexpr UINT kEditIds[3] = {8024, 8026, 8028};
    static constexpr UINT kUpDownIds[3] = {8025, 8027, 8029};
    static constexpr UINT kSourceIds[3] = {1268, 1269, 1270};
    static constexpr UINT kRepeatedIds[3] = {1265, 1266, 1267};
    // The preview's label, and the square under it that holds the preview.
    enum : UINT { IDC_PLACE = 1281, IDC_PREVIEW_AREA = 1282 };
    enum : UINT { IDS_TOO_MANY_ATOMS = 40107 };

    explicit CEditSymmetryDlg(SystemView* view, CWnd* parent = nullptr);
    ~CEditSymmetryDlg() override;

    // Rebuilds the preview from the three counts; refused counts leave the
    // last preview.
    void UpdateView();
    // The largest repeated system the preview builds.
    static void SetAtomLimit(long long atoms) { m_atomLimit = atoms; }
    static long long GetAtomLimit() { return m_atomLimit; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_na = 0, m_nb = 0, m_nc = 0;
    velt::db::KesDbMolCrystal m_preview;

private:
    // The three counts, each above 0 (else its message and 0).
    bool ReadCounts(int n[3]);

    SystemView* m_view;
    velt::db::DbMolCrystal* m_source = nullptr;
    std::unique_ptr<CrystalPreview> m_window;
    bool m_updating = false;
    static long long m_atomLimit;
};

} // namespace velt::wd

#pragma GCC visibility pop
