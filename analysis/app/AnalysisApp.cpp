#include "AnalysisApp.h"

#include "AnalysisDlg.h"
#include "VeltDB/KesEnv.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

using namespace velt::db;

namespace velt::analysis {

int RunAnalysisProgram(const std::vector<std::string>& args)
{
    auto resources = platform::LoadLanguageResources("analysis", "No resource file found!");
    if (!resources)
        return EXIT_FAILED;
    platform::SetCurrentResources(resources);
    // The suite's settings; a user who never started the suite gets the
    // user folder now, as the main program makes it. Their own messages may
    // appear; the analysis does not depend on them.
    KesEnv::ReadSystem();
    KesEnv::PreparePrivateEnv();
    KesEnv::ReadPrivate();

    if (args.empty()) {
        AfxMessageBox("Number of arguments incorrect.", MB_OK | MB_ICONSTOP);
        return EXIT_FAILED;
    }
    // Every argument is a path: "/..." is an absolute one, not a switch.
    const std::string& condition = args.front();
    const int type = FindAnalysisType(condition);
    if (type < 0) {
        AfxMessageBox("Specified argument(s) invalid.", MB_OK | MB_ICONSTOP);
        return EXIT_FAILED;
    }
    CAnalysisDlg dialog(type, condition);
    const INT_PTR result = dialog.DoModal();
    return result < 0 ? EXIT_FAILED : dialog.ExitCode();
}

} // namespace velt::analysis
