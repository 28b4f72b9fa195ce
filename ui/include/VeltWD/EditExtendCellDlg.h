#pragma once
// Lengthens the cell edges by increments in Å; the atoms keep their
// Cartesian positions, or move by the whole or half increment.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CEditExtendCellDlg : public CDialog {
public:
    enum { IDD = 812 };
    static constexpr UINT kCheckIds[3] = {8010, 8011, 8012};
    static constexpr UINT kEditIds[3] = {8075, 8076, 8077};
    static constexpr UINT kDirectionIds[3] = {8057, 8058, 8059};

    explicit CEditExtendCellDlg(SystemView* view, CWnd* parent = nullptr);

    void EnableX(int on) { EnableAxis(0, on); }
    void EnableY(int on) { EnableAxis(1, on); }
    void EnableZ(int on) { EnableAxis(2, on); }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_on[3] = {};
    double m_increment[3] = {};
    int m_direction[3] = {};

private:
    void EnableAxis(int axis, int on);
    SystemView* m_view;
};

} // namespace velt::wd

#pragma GCC visibility pop
