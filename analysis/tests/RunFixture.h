#pragma once
// One analysis run the way the program makes it, without the dialog.
#include "analysis/AnalysisRun.h"

#include <gtest/gtest.h>

#include <string>

namespace fixtures {

// Prepares, runs and writes; the run's result, or -1 when Prepare refused
// (message: what the program would show).
inline int RunAnalysis(const std::string& condition, std::string* message = nullptr)
{
    using namespace velt::analysis;
    AnalysisRun run(FindAnalysisType(condition), condition);
    if (!run.Prepare()) {
        if (message)
            *message = run.Message();
        return -1;
    }
    const int rc = run.Execute();
    if (rc == 0)
        EXPECT_TRUE(run.WriteResults()) << run.Message();
    else if (message)
        *message = run.ResultMessage(rc);
    return rc;
}

} // namespace fixtures
