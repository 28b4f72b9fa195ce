/*
 * Lets the user choose which loaded files and series are drawn, and against what, and hands the
 * finished graphs to the view. ReadChecks copies the ticks from the controls into m_sel,
 * BuildSelectionGraphs turns m_sel and the document into m_config, and the view shows m_config.
 * Refresh enters a newly loaded file, while SlotsChanged follows files that were emptied or read
 * anew. File row i is taken to be slot i + 1.
 */
#include "gauge/CDrawGraphDlg.h"

#include "gauge/CGaugeView.h"
#include "gauge/CSamplingDlg.h"
#include "Velt2D/GraduateDlg.h"
#include "platform/Resources.h"
#include "platform/ui/DialogTemplate.h"

#include <algorithm>
#include <cstdio>

using platform::ui::Ctl;

namespace velt::gauge {

namespace {

// Runs during static initialisation, so the template is known before a dialog is built. The module
// name must match the one given to SetTemplateModule in the constructor.
const bool registeredDrawGraphDlg = platform::ui::RegisterDialogTemplate(
    "GaugeUi",
    {CDrawGraphDlg::IDD,
     "Graph Selection",
     false,
     {{{0, Ctl::Static, "Files"}},
      {{CDrawGraphDlg::IDC_FILES, Ctl::ListCtrl, "", 0, {}, 420, 110}},
      {{0, Ctl::Stretch}, {CDrawGraphDlg::IDC_POINTS, Ctl::Button, "Points..."}},
      {{0, Ctl::Static, "Series"}},
      {{CDrawGraphDlg::IDC_VARIABLES, Ctl::ListCtrl, "", 0, {}, 420, 220}},
      {{0, Ctl::Stretch}, {CDrawGraphDlg::IDC_YAXIS, Ctl::Button, "Vertical axis..."}},
      {{0, Ctl::Static, "Against"},
       {CDrawGraphDlg::IDC_XSERIES, Ctl::DropList, "", 0, {}, 260},
       {CDrawGraphDlg::IDC_XAXIS, Ctl::Button, "Horizontal axis..."}},
      {{0, Ctl::Stretch},
       {CDrawGraphDlg::IDC_DRAW, Ctl::DefButton, "Draw"},
       {CDrawGraphDlg::IDC_HIDE, Ctl::Button, "Close"}}}});

} // namespace

CDrawGraphDlg::CDrawGraphDlg(CGaugeView& view, const CStateDoc& doc)
    : CDialog(IDD, nullptr), m_view(view), m_doc(doc), m_config(velt::g2d::GcGraphConfig::GRAPH)
{
    SetTemplateModule("GaugeUi");
    m_config.setMargin(0.15f, 0.15f, 0.15f, 0.05f);
}

CDrawGraphDlg::~CDrawGraphDlg()
{
    // The bound lists go before the base: let go of them first.
    DestroyWindow();
    m_config.deleteContents();
}

std::string CDrawGraphDlg::Text(unsigned id) const
{
    // Looked up on each call; without resources the text is empty and the dialog still works.
    const auto res = platform::FindLanguageResources("gauge");
    return res ? std::string(res->GetString(id).GetString()) : std::string();
}

void CDrawGraphDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_FILES, m_files);
    DDX_Control(dx, IDC_VARIABLES, m_vars);
}

BOOL CDrawGraphDlg::OnInitDialog()
{
    // The base call goes first: it runs the data exchange that binds the two lists used below.
    CDialog::OnInitDialog();
    auto* files = Files();
    auto* vars = Variables();
    if (files) {
        files->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        files->InsertColumn(0, Text(550).c_str(), LVCFMT_LEFT, 400);
    }
    if (vars) {
        vars->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        vars->InsertColumn(0, Text(500).c_str(), LVCFMT_LEFT, 250);
        vars->InsertColumn(1, Text(502).c_str(), LVCFMT_LEFT, 50);
        vars->InsertColumn(2, Text(501).c_str(), LVCFMT_LEFT, 100);
    }
    FillVariables();
    if (auto* x = GetDlgItemAs<CComboBox>(IDC_XSERIES)) {
        for (int p = 0; p < kXEntries; ++p) {
            // Entry p takes its name from 999 + p, its symbol 200 higher and its unit 100 higher:
            // entry 0 reads ids 999, 1199 and 1099.
            const unsigned id = 999u + unsigned(p);
            std::string entry = Text(id) + " - " + Text(id + 200) + " " + Text(id + 100);
            // A quantity without a unit would otherwise end in a blank.
            while (!entry.empty() && entry.back() == ' ')
                entry.pop_back();
            x->AddString(entry.c_str());
        }
        x->SetCurSel(m_sel.xEntry);
    }
    // Files already loaded (the dialog may open after the loads).
    if (files)
        for (int slot = 1; slot <= kGaugeSlots; ++slot)
            if (const auto* s = m_doc.State(slot); s && s->loaded) {
                const std::string row = FileLabel(slot, s->title) + "   (" + s->path + ")";
                const int at = files->InsertItem(files->GetItemCount(), row.c_str());
                files->SetCheck(at, m_sel.fileChecked[std::size_t(slot - 1)]);
            }
    return TRUE;
}

// Rebuilds the rows from m_sel, so ticks not yet saved by ReadChecks are lost. Row r uses the
// texts of x-axis entry r + 1: row 0 has name 1000, symbol 1200 and unit 1100. The current row,
// which the vertical axis button acts on, goes back to the first.
void CDrawGraphDlg::FillVariables()
{
    auto* vars = Variables();
    if (!vars)
        return;
    vars->DeleteAllItems();
    for (int r = 0; r < kVariableRows; ++r) {
        vars->InsertItem(r, Text(1000u + unsigned(r)).c_str());
        vars->SetItemText(r, 1, Text(1200u + unsigned(r)).c_str());
        vars->SetItemText(r, 2, Text(1100u + unsigned(r)).c_str());
        vars->SetCheck(r, m_sel.variableChecked[std::size_t(r)]);
    }
    vars->SetCurSel(0);
}

// The window is created on first use and afterwards only hidden, so its ticks outlast closing it.
void CDrawGraphDlg::ShowDialog()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    ShowWindow(SW_SHOW);
}

namespace {

// The points a file's curves take when it is read: every stored step, up to 200.
int FirstPoints(int samples)
{
    return std::min(samples, 200);
}

} // namespace

// Called after a load: LoadedCount gives the slot just filled. With a count of 0 the file part is
// skipped and only the series and graphs are renewed.
void CDrawGraphDlg::Refresh()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    const int a = m_doc.LoadedCount();
    auto* files = Files();
    if (a >= 1 && a <= kGaugeSlots && files) {
        const auto* s = m_doc.State(a);
        m_sel.filePoints[std::size_t(a - 1)] = FirstPoints(s->sampleCount);
        // If Create has just run, OnInitDialog has already listed this file; the row count test
        // below then rewrites its row instead of adding a second one.
        const std::string row = FileLabel(a, s->title) + "   (" + s->path + ")";
        // Row a - 1: the rows of earlier slots are there already.
        if (files->GetItemCount() >= a)
            files->SetItemText(a - 1, 0, row.c_str());
        else
            files->InsertItem(files->GetItemCount(), row.c_str());
        // Must come before ReadChecks, which would otherwise store the unticked state of a new row
        // as the user's choice.
        files->SetCheck(a - 1, m_sel.fileChecked[std::size_t(a - 1)]);
        files->SetCurSel(0);
    }
    // Saves the series ticks before FillVariables deletes their rows.
    ReadChecks();
    FillVariables();
    DrawGraphs();
}

// Only the rows and graphs go. The ticks, axes and point counts in m_sel stay, so the next file in
// slot 1 takes over that slot's old tick.
void CDrawGraphDlg::Empty()
{
    if (auto* files = Files())
        files->DeleteAllItems();
    m_config.deleteContents();
}

// Entries of m_sel without a row keep their stored value, so this does no harm on an empty list.
void CDrawGraphDlg::ReadChecks()
{
    if (auto* files = Files())
        for (int i = 0; i < files->GetItemCount() && i < kGaugeSlots; ++i)
            m_sel.fileChecked[std::size_t(i)] = files->GetCheck(i) ? 1 : 0;
    if (auto* vars = Variables())
        for (int r = 0; r < vars->GetItemCount() && r < kVariableRows; ++r)
            m_sel.variableChecked[std::size_t(r)] = vars->GetCheck(r) ? 1 : 0;
    // An x-axis box with no selection answers -1, which becomes entry 0.
    if (auto* x = GetDlgItemAs<CComboBox>(IDC_XSERIES))
        m_sel.xEntry = std::max(x->GetCurSel(), 0);
}

void CDrawGraphDlg::DrawGraphs()
{
    if (GetWidget())
        ReadChecks();
    // With no loaded file ticked m_config is untouched, and the graphs already on screen stay.
    if (!BuildSelectionGraphs(m_sel, m_doc, [this](unsigned id) { return Text(id); }, m_config))
        return;
    m_view.ShowConfig(&m_config);
}

// The file rows are left alone, so an emptied slot keeps its tick and its curves return once the
// file is read again. Only slots that hold a file now get a new point count, since the number of
// samples may have changed.
void CDrawGraphDlg::SlotsChanged(const std::vector<int>& changed)
{
    for (int slot : changed)
        if (m_doc.IsLoaded(slot))
            m_sel.filePoints[std::size_t(slot - 1)] = FirstPoints(m_doc.State(slot)->sampleCount);
    if (GetWidget())
        ReadChecks();
    if (BuildSelectionGraphs(
            m_sel, m_doc, [this](unsigned id) { return Text(id); }, m_config))
        m_view.ShowConfig(&m_config);
    else
        m_view.ClearGraphs();
}

// Edits a copy: axis changes only on OK, and nothing is redrawn until the next draw.
void CDrawGraphDlg::AxisDialog(AxisSettings& axis)
{
    velt::g2d::CGraduateDlg dlg(this);
    dlg.m_rangeMode = axis.rangeMode;
    dlg.m_max = axis.max;
    dlg.m_min = axis.min;
    dlg.m_gradMode = axis.gradMode;
    dlg.m_largeStep = axis.step;
    // Raised to at least 1 before the cast, as a negative count would wrap to a huge unsigned one.
    dlg.m_small = UINT(std::max(axis.small, 1));
    if (dlg.DoModal() != IDOK)
        return;
    axis.rangeMode = dlg.m_rangeMode;
    axis.max = dlg.m_max;
    axis.min = dlg.m_min;
    axis.gradMode = dlg.m_gradMode;
    axis.step = dlg.m_largeStep;
    axis.small = int(dlg.m_small);
}

BOOL CDrawGraphDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_DRAW: DrawGraphs(); return TRUE;
    case IDC_HIDE: ShowWindow(SW_HIDE); return TRUE;
    case IDC_XAXIS: AxisDialog(m_sel.xAxis); return TRUE;
    case IDC_YAXIS: {
        auto* vars = Variables();
        // -1 without a list or a current row; the range test below then ignores the button.
        const int r = vars ? vars->GetCurSel() : -1;
        if (r >= 0 && r < kVariableRows)
            AxisDialog(m_sel.variableAxis[std::size_t(r)]);
        return TRUE;
    }
    case IDC_POINTS: {
        auto* files = Files();
        const int i = files ? files->GetCurSel() : -1;
        // A row can outlive its file, because SlotsChanged does not remove rows, so the slot
        // itself is asked.
        if (i < 0 || !m_doc.IsLoaded(i + 1))
            return TRUE;
        CSamplingDlg dlg(1, this);
        dlg.samples[0] = m_doc.State(i + 1)->sampleCount;
        dlg.points[0] = m_sel.filePoints[std::size_t(i)];
        if (dlg.DoModal() == IDOK)
            m_sel.filePoints[std::size_t(i)] = dlg.points[0];
        return TRUE;
    }
    default: return CDialog::OnCommand(id, code);
    }
}

} // namespace velt::gauge
