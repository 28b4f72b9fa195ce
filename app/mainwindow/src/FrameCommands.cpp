// The commands of the application and its frame: files, recent files, the
// run mode, the sibling package, the bars, help and exit.
#include "AppSettings.h"
#include "CMainFrame.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandHandlers.h"
#include "CommandIds.h"
#include "platform/ui/Application.h"

#include <string>

namespace velt::mainwin {

namespace {

// The bar each toggle shows or hides, and the setting that keeps it.
struct BarToggle {
    UINT id;
    CMainFrame::Bar bar;
    const char* key;
};
constexpr BarToggle kBarToggles[] = {
    {ID_TOGGLE_MAIN_BAR, CMainFrame::BarMain, "ToolBarExpMain"},
    {ID_TOGGLE_TOOLS_BAR, CMainFrame::BarTools, "ToolBarExpTools"},
    {ID_TOGGLE_VIEW_BAR1, CMainFrame::BarView1, "ToolBarExpView1"},
    {ID_TOGGLE_VIEW_BAR2, CMainFrame::BarView2, "ToolBarExpView2"},
    {ID_TOGGLE_NAVI_BAR, CMainFrame::BarNavi, "ToolBarExpNavi"},
};

const BarToggle* BarToggleOf(UINT id)
{
    for (const BarToggle& t : kBarToggles)
        if (t.id == id)
            return &t;
    return nullptr;
}

int RecentIndexOf(UINT id)
{
    return static_cast<int>(id - ID_FILE_MRU_FILE1);
}

} // namespace

void OnFileNew(MainParts& p, UINT)
{
    p.app.OnFileNew();
}

void OnFileOpen(MainParts& p, UINT)
{
    p.app.OnFileOpen();
}

void OnFileSave(MainParts& p, UINT)
{
    p.view.OnFileSave();
}

void OnFileSaveAs(MainParts& p, UINT)
{
    p.view.OnFileSaveAs();
}

void OnRecentFile(MainParts& p, UINT id)
{
    const RecentFileList* mru = p.app.GetRecentFiles();
    const int i = RecentIndexOf(id);
    if (mru && i < mru->GetCount())
        p.app.OpenByExtension((*mru)[i].c_str());
}

void UpdateRecentFile(MainParts& p, CCmdUI& ui)
{
    const RecentFileList* mru = p.app.GetRecentFiles();
    const int i = RecentIndexOf(ui.m_nID);
    const bool present = mru && i < mru->GetCount();
    ui.Enable(present);
    if (present)
        ui.SetText(CString((std::to_string(i + 1) + " " + (*mru)[i]).c_str()));
}

void OnToggleRunMode(MainParts& p, UINT)
{
    p.app.OnToggleRunMode();
}

void UpdateToggleRunMode(MainParts& p, CCmdUI& ui)
{
    ui.SetText(p.app.m_nRunMode != 1 ? p.app.m_strRunModeText2 : p.app.m_strRunModeText1);
}

void OnVesca(MainParts& p, UINT)
{
    p.app.OnVesca();
}

// Only where the sibling package is installed.
void UpdateVesca(MainParts& p, CCmdUI& ui)
{
    ui.Enable(!p.app.m_strVescaExe.IsEmpty());
}

void OnToggleBar(MainParts& p, UINT id)
{
    if (const BarToggle* t = BarToggleOf(id))
        p.frame.ToggleBar(t->bar, t->key);
    else
        p.frame.TogglePropertyBar();
}

void UpdateToggleBar(MainParts& p, CCmdUI& ui)
{
    const BarToggle* t = BarToggleOf(ui.m_nID);
    ui.SetCheck(t ? p.frame.IsBarVisible(t->bar) : p.frame.IsPropertyBarVisible());
}

void OnWizardMenu(MainParts& p, UINT)
{
    p.frame.OnWizardMenu();
}

void OnHelpIndex(MainParts& p, UINT)
{
    p.frame.WinHelp(0, HELP_INDEX);
}

void OnHelpUsing(MainParts& p, UINT)
{
    p.frame.WinHelp(0, 4);
}

void OnHelp(MainParts& p, UINT)
{
    p.frame.WinHelp(0x20000 + IDR_ACCEL, HELP_CONTEXT);
}

void OnAppExit(MainParts& p, UINT)
{
    p.frame.OnClose();
}

} // namespace velt::mainwin
