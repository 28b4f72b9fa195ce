// The fit's trial points run on the road of a single MD run.
#include "VeltMdRun/FitRunService.h"

#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/RestartChain.h"
#include "VeltDocument/ZepText.h"
#include "VeltMdRun/MdRunRoad.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"

using namespace velt::db;
using namespace velt::doc;

namespace velt::mainwin {

namespace {

int FitBox(UINT id, const CString& text, UINT type)
{
    return platform::ShowMessageBox(id, text, type);
}

} // namespace

// Goes the way of MdRunRoad::ExecuteMd, without its status window and viewer. False means that a
// check, the user or a run stopped it, and the remaining runs are not started.
bool FitRunService::RunMd(CZepDoc& doc)
{
    if (!m_road.CheckBeforeRun(doc))
        return false;
    const std::int64_t size = doc.EstimateSimSize();
    // An estimate equal to the limit is refused too.
    if (size >= kSimLimit) {
        // A document never saved under a name of its own gets the other text.
        const UINT id = doc.HasNoPath() ? kMsgSimTooLargeUntitled : kMsgSimTooLarge;
        // The divisor is 2^30, so 1610612736 bytes read "1.50".
        const CString gigabytes = platform::FormatC("%.2f", static_cast<double>(size) / 1073741824.0);
        FitBox(id, ZepText(id, {gigabytes}), MB_OK);
        return false;
    }
    // Read only after CheckBeforeRun, which may have saved the document under another name or
    // folder.
    const CString folder = doc.GetZeputFolder();
    RestartChain chain(doc.GetPathName(), doc.GetZeputName(), KesEnv::GetTail(KesEnv::TAIL_ZEP), folder,
                       KesEnv::GetTail(KesEnv::TAIL_SIM), KesEnv::GetTail(KesEnv::TAIL_RST));
    int status = 0;
    CString message = " ";
    const CString* runs = chain.GetRunList(status, message);
    if (status == RestartChain::kAsk && FitBox(0, message, MB_YESNO) != IDYES)
        return false;
    if (status == RestartChain::kStop) {
        FitBox(0, message, MB_OK);
        return false;
    }
    // In the chain's order, as a later run may need the restart file of an earlier one.
    for (int i = 0; i < chain.runCount; ++i)
        if (!m_road.RunOneInput(doc, folder, runs[i]))
            return false;
    return true;
}

FitInputScope::FitInputScope(QWidget* cancelButton, velt::ff::FitHooks& hooks)
{
    if (cancelButton)
        m_allow = std::make_unique<platform::ui::UserInputException>(cancelButton);
    hooks.pumpEvents = [] { platform::ui::PumpMessages(); };
    // Captures this, so the hook must not be called once the scope is gone.
    hooks.cancelRequested = [this] { return m_cancel; };
}

} // namespace velt::mainwin
