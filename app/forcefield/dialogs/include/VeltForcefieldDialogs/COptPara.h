#pragma once
// The parameter-fitting tool: a dialog with four pages behind tabs (pair
// parameters, charges, property targets, progress) and the run command,
// which hands the pages' data to a fit runner and reports how it ended.
// What the pages hold and check is velt::ff's (OptFitPages.h).
#include "VeltForcefield/FitSimplex.h"
#include "VeltForcefield/OptFitPages.h"
#include "platform/ui/Dialog.h"

#include <functional>
#include <memory>
#include <ostream>

#pragma GCC visibility push(default)

class QLineEdit;
class QObject;
class QTabBar;
class QWidget;

namespace velt::doc {
class CZepDoc;
}

namespace velt::ffdlg {

// Notification of the tab bar to its owner when another tab was chosen.
inline constexpr UINT TCN_SELCHANGE = 0xFDD9;

// A row of tabs above an area that holds the pages.
class OptTabBar : public CWnd {
public:
    static constexpr const char* kKind = "VeltOptTabBar";
    int InsertItem(int index, const char* text);
    int GetItemCount() const;
    int GetCurSel() const;
    // Selects a tab without notifying the owner.
    int SetCurSel(int index);
    // Chooses a tab as the user does (the owner is notified).
    void Choose(int index);
    // The area under the tabs that the pages go into.
    QWidget* PageArea() const;
    void AddPage(CWnd& page);
    void EnableTabs(bool enable);

private:
    QTabBar* Bar() const;
};

// An in-place editor over one cell of a list control.
class OptCellEditor {
public:
    ~OptCellEditor() { Destroy(); }
    bool IsOpen() const { return m_edit != nullptr; }
    int Row() const { return m_row; }
    int Column() const { return m_column; }
    CString GetText() const;
    void SetText(const char* text);
    void Open(CListCtrl& list, int row, int column);
    void Destroy();

private:
    QLineEdit* m_edit = nullptr;
    CListCtrl* m_list = nullptr;
    int m_row = -1, m_column = -1;
};

// A page whose list cells can be edited in place.
class OptListPage : public CDialog {
public:
    using CDialog::CDialog;
    // Commits an open editor: an empty text changes nothing, an accepted
    // one goes into the cell, a refused one shows its message; the editor
    // goes in every case. toolMessages: the tool's messages 705 and 706
    // instead of the page's own. false when the text was refused.
    bool CommitEditor(bool toolMessages);
    OptCellEditor& Editor() { return m_editor; }
    const velt::ff::OptCellTable& Table() const { return m_table; }
    // Opens the editor over a cell as a double click does.
    void OnListDblClk(int row, int column);
    void OnListClick();
    // Shows a value the fit is trying.
    void SetCellText(int row, int column, const char* text);

protected:
    void ConnectList(UINT listId);
    void ShowTable();
    virtual bool IsFlagColumn(int column) const = 0;
    virtual bool IsEditableColumn(int column) const { return column >= 2; }
    virtual void ShowRefusal(bool flag, bool toolMessages) = 0;
    CListCtrl* List() const;

    velt::ff::OptCellTable m_table;
    OptCellEditor m_editor;
    UINT m_listId = 0;
};

// Pair parameters of the intermolecular potential, flagged O or F.
class COptParaParameter : public OptListPage {
public:
    enum { IDD = 286 };
    enum : UINT { IDC_LIKE_PAIRS = 1379, IDC_STEP = 1310, IDC_LIST = 1378 };
    COptParaParameter() : OptListPage(IDD) { }
    ~COptParaParameter() override { m_editor.Destroy(); }
    void SetDocument(velt::doc::CZepDoc* doc) { m_doc = doc; }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnPairsCheck();
    int WriteLogBlock(std::ostream& log) const;

    int m_bValid = 1;
    double m_dStepPercent = 0.0;

protected:
    bool IsFlagColumn(int column) const override { return velt::ff::IsParamFlagColumn(column); }
    void ShowRefusal(bool flag, bool toolMessages) override;

private:
    void Fill(bool likeOnly);
    velt::doc::CZepDoc* m_doc = nullptr;
};

// The atoms' charges, flagged O or F while the box is ticked.
class COptParaCharge : public OptListPage {
public:
    enum { IDD = 262 };
    enum : UINT { IDC_LIST = 1380, IDC_INCLUDE = 1381, IDC_STEP = 1310 };
    COptParaCharge() : OptListPage(IDD) { }
    ~COptParaCharge() override { m_editor.Destroy(); }
    void SetDocument(velt::doc::CZepDoc* doc) { m_doc = doc; }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnChargeCheck();
    bool IsIncluded() const;
    int WriteLogBlock(std::ostream& log) const;

    double m_dStepPercent = 0.0;

protected:
    bool IsFlagColumn(int column) const override { return column == velt::ff::kChargeFlagColumn; }
    void ShowRefusal(bool flag, bool toolMessages) override;

private:
    velt::doc::CZepDoc* m_doc = nullptr;
};

// Property targets with their accuracies.
class COptParaProperty : public CDialog {
public:
    enum { IDD = 292 };
    enum : UINT {
        IDC_USE_DENSITY = 1382, IDC_USE_COMPRESS = 1384, IDC_USE_DIELECTRIC = 1385, IDC_USE_DIFFUSION = 1386,
        IDC_USE_VISCOSITY = 1387, IDC_USE_CELL = 1388, IDC_KIND = 1407
    };
    COptParaProperty() : CDialog(IDD) { }
    void SetDocument(velt::doc::CZepDoc* doc) { m_doc = doc; }
    // The physical-properties dialog's last result.
    void SetPropertiesSource(std::function<velt::ff::OptPropertiesResult()> source) { m_source = std::move(source); }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnKindSelChange();
    int WriteLogBlock(std::ostream& log) const;
    void FreeKindValues() { m_kindValues.clear(); }

    velt::ff::OptTargets m_targets;
    std::vector<double> m_kindValues;

private:
    velt::doc::CZepDoc* m_doc = nullptr;
    std::function<velt::ff::OptPropertiesResult()> m_source;
};

// The fit's progress: stage, merit of the latest point, its folder and a
// list of messages.
class COptParaCtrlPg : public CDialog {
public:
    enum { IDD = 285 };
    enum : UINT { IDC_PROGRESS = 1310, IDC_MESSAGES = 1416, IDC_MERIT = 1417, IDC_FOLDER = 1418 };
    COptParaCtrlPg() : CDialog(IDD) { }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void AddLine(const char* text);
    void ClearLines();
    std::vector<std::string> Lines() const;

    CString m_strProgress;
    float m_fMerit = 0.0f;
    CString m_strFolder;
};

// What a running fit reports to the tool.
class OptFitProgress {
public:
    virtual ~OptFitProgress() = default;
    virtual void SelectControlPage() = 0;
    // Stage with its counter, merit of the latest point and its folder.
    virtual void ShowProgress(const char* stage, float merit, const char* folder) = 0;
    virtual void AddListLine(const char* line) = 0;
    // Shows a trial value in the parameter list (row, value column) or in
    // the charge list (row).
    virtual void SetParameterText(int row, int column, const char* text) = 0;
    virtual void SetChargeText(int row, const char* text) = 0;
    // Lets waiting events through (painting, the Cancel button) and tells
    // whether the user asked the fit to stop.
    virtual bool CancelRequested() = 0;
    // The one control that takes the user's input while a fit runs.
    virtual QWidget* CancelButton() { return nullptr; }
};

// A whole fit of the document from the pages' data. The runner makes the
// output folder and writes the log (the pages' blocks through the
// WriteLogBlock functions of OptFitPages.h); it returns 0 after
// convergence, else the failure code of the tool's table (kOptCodeCancelled
// when the user stopped it).
class OptFitRunner {
public:
    virtual ~OptFitRunner() = default;
    virtual int Run(velt::doc::CZepDoc& doc, const velt::ff::FitPagesData& data, OptFitProgress& progress) = 0;
};

// Failure codes the tool itself raises, and the one of a cancelled fit.
// Their messages are the fit's (velt::ff::FitMessageId).
inline constexpr int kOptCodeParamData = velt::ff::kFitParameterPage, kOptCodePropertyData = velt::ff::kFitPropertyPage,
                     kOptCodeCancelled = velt::ff::kFitCancelled;

struct OptToolContext {
    std::function<velt::doc::CZepDoc*()> document;
    std::function<velt::ff::OptPropertiesResult()> properties;
    std::shared_ptr<OptFitRunner> runner;
};

class COptPara : public CDialog, private OptFitProgress {
public:
    enum { IDD = 260 };
    enum : UINT { IDC_TAB = 1376 };
    enum Page { kPageParameter, kPageCharge, kPageProperty, kPageControl };

    explicit COptPara(OptToolContext context, CWnd* parent = nullptr);
    ~COptPara() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { OnRun(); }
    void OnCancel() override;
    // The tab control's change: commits the pages, or goes back to the
    // page that refused.
    void OnTabSelChange();
    void OnRun();
    // Closes the tool when the parameter page refused the document.
    void CheckParameterPage();
    bool IsRunning() const { return m_running; }

    OptTabBar m_tab;
    COptParaParameter m_paramPage;
    COptParaCharge m_chargePage;
    COptParaProperty m_propertyPage;
    COptParaCtrlPg m_ctrlPage;

private:
    void ShowPage(int page);
    void SetInputEnabled(bool enabled);
    void EndRun(int code);
    void DestroyEditors();
    // OptFitProgress
    void SelectControlPage() override;
    void ShowProgress(const char* stage, float merit, const char* folder) override;
    void AddListLine(const char* line) override;
    void SetParameterText(int row, int column, const char* text) override;
    void SetChargeText(int row, const char* text) override;
    bool CancelRequested() override;
    QWidget* CancelButton() override;

    OptToolContext m_context;
    velt::doc::CZepDoc* m_pDoc = nullptr;
    bool m_running = false;
    bool m_cancelRequested = false;
    QObject* m_keyFilter = nullptr;
};

} // namespace velt::ffdlg

#pragma GCC visibility pop
