#pragma once
// The graph selection dialog of the monitoring viewer: which loaded files
// and which series are drawn, against which series, with which axes and
// how many points per file. Draw builds the graphs into its configuration
// and shows them in the view.
#include "gauge/GaugeGraphs.h"

#include "Velt2D/ListCtrlEx.h"
#include "platform/ui/Dialog.h"

#include <vector>

namespace velt::gauge {

class CGaugeView;

class CDrawGraphDlg : public CDialog {
public:
    enum : UINT {
        IDD = 1200,
        IDC_YAXIS = 1023,
        IDC_XAXIS = 1054,
        IDC_POINTS = 1055,
        IDC_DRAW = 1056,
        IDC_FILES = 1057,
        IDC_VARIABLES = 1059,
        IDC_XSERIES = 1104,
        IDC_HIDE = 8
    };
    CDrawGraphDlg(CGaugeView& view, const CStateDoc& doc);
    ~CDrawGraphDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void OnOK() override { }

    // Makes the window when there is none, fills it and shows it.
    void ShowDialog();
    // After a load: the new file's row, then draw.
    void Refresh();
    // Close all files: no rows, no graphs.
    void Empty();
    // Reads the check marks, builds the graphs and shows them.
    void DrawGraphs();
    // The files of slots were emptied or read anew: their points follow
    // what they hold now, and the graphs show what is left (none: empty).
    void SlotsChanged(const std::vector<int>& changed);

    GraphSelection& Selection() { return m_sel; }
    velt::g2d::GcGraphConfig& Config() { return m_config; }

private:
    void FillVariables();
    void ReadChecks();
    void AxisDialog(AxisSettings& axis);
    std::string Text(unsigned id) const;
    velt::g2d::CListCtrlEx* Files() { return m_files.GetWidget() ? &m_files : nullptr; }
    velt::g2d::CListCtrlEx* Variables() { return m_vars.GetWidget() ? &m_vars : nullptr; }

    CGaugeView& m_view;
    const CStateDoc& m_doc;
    velt::g2d::CListCtrlEx m_files, m_vars;
    GraphSelection m_sel;
    velt::g2d::GcGraphConfig m_config;
};

} // namespace velt::gauge
