#include "CMcConditionDlg.h"
#include "CMainFrame.h"
#include "CZepView.h"
#include "CommandHandlers.h"
#include "CommandIds.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <memory>

namespace velt::mainwin {

void SetUpMonteCarloCommands(MainParts& p)
{
    // Made once with the view: the values typed are kept between runs.
    auto dlg = std::make_shared<CMcConditionDlg>(&p.view, &p.view);
    p.frame.KeepPart(dlg);
    p.monteCarlo = dlg.get();
}

void OnMonteCarlo(MainParts& p, UINT)
{
    CString question;
    question.Format("%s\n%s", platform::LoadResourceString(IDS_SYSTEM_REPLACED).GetString(),
                    platform::LoadResourceString(IDS_GO_ON).GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A relaxed system is taken over through the view's ReplaceSystem,
    // which renews the undo list; a dialog closed without a run leaves it.
    p.monteCarlo->DoModal();
}

} // namespace velt::mainwin
