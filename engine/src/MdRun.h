#pragma once
// One engine run: sets the system up, runs it in chunks between calls to
// the host, writes the trajectory, restart, status and message files.
#include "EngineHost.h"
#include "RunReport.h"
#include "SystemModel.h"

#include <string>

class MdRun {
public:
    MdRun(std::string name, const EngineInput& input, const SystemModel& model, std::string workDir, EngineHost& host,
          const RunReport& report)
        : name(std::move(name)), in(input), model(model), workDir(std::move(workDir)), host(host), report(report) {}

    // 0 after a normal end, 1 after an error, 2 after a cancel.
    int Execute();

private:
    int Normal(class LammpsRun& lmp);
    int Estimate(class LammpsRun& lmp);
    int Check(class LammpsRun& lmp);

    std::string name;
    const EngineInput& in;
    const SystemModel& model;
    std::string workDir;
    EngineHost& host;
    const RunReport& report;
};
