// Runs a document on the engine as the main program does: the shipped
// potentials by the priority rules on both pages, NVT conditions, the
// conversion into the engine input, and the engine in the run's folder.
#pragma once

#include "Dynacore/Dynacore.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace building_test {

struct NvtRun {
    double temperature = 300.0; // K
    double timeStep = 1.0; // fs
    int steps = 2000;
    int interval = 100; // steps between stored steps
    double cutoff = 0.0; // Å; 0 keeps the document's
};

struct RunEnd {
    int result = -1;
    bool normalEnd = false; // the status file says the run ended normally
    std::string errors, warnings;
    std::string message; // a check run's report
    std::string sim; // the trajectory's path
    std::vector<float> temperatures; // K, per stored step
    std::vector<float> pressures; // atm, per stored step, as the trajectory reader gives them
};

// Runs the document as RunDocument does, as a check run when check is set.
inline RunEnd RunDocument(velt::doc::CZepDoc& doc, const std::string& folder, const char* name, const NvtRun& run,
                          bool check = false)
{
    namespace fs = std::filesystem;
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_POTLIB, VELT_SHIPPED_POTLIB);
    velt::ff::AssignAllPotentials(doc);
    std::vector<int> intra(static_cast<std::size_t>(doc.m_intraCount)),
        inter(static_cast<std::size_t>(doc.m_interCount));
    std::iota(intra.begin(), intra.end(), 0);
    std::iota(inter.begin(), inter.end(), 0);
    velt::ff::ApplyPriorityRules(doc, intra, TRUE);
    velt::ff::ApplyPriorityRules(doc, inter, FALSE);
    doc.SetEnsemble(1); // NVT
    doc.SetTemperature(run.temperature);
    doc.SetTimeStep(run.timeStep);
    doc.SetTotalSteps(run.steps);
    doc.SetFirstOutputStep(run.interval);
    doc.SetLastOutputStep(run.steps);
    doc.SetOutputInterval(run.interval);
    if (run.cutoff > 0.0)
        doc.SetInterCutoff(run.cutoff);
    fs::create_directories(folder);
    EXPECT_TRUE(doc.OnSaveDocument((folder + "/" + name + ".zep").c_str()));
    velt::doc::CnvExp cnv;
    if (check)
        cnv.SetRunMode(2);
    EXPECT_EQ(0, cnv.Convert(name, folder.c_str(), folder.c_str(), VELT_SHIPPED_POTLIB, ".zep", ".exp", ".rst",
                             "functype.dat"))
        << cnv.GetErrorText().GetString();
    RunEnd end;
    const auto back = fs::current_path();
    fs::current_path(folder);
    end.result = MDMAIN(name, static_cast<int>(std::strlen(name)));
    fs::current_path(back);
    platform::ReadWholeFile(folder + "/" + name + ".err", end.errors);
    platform::ReadWholeFile(folder + "/" + name + ".kes", end.warnings);
    platform::ReadWholeFile(folder + "/" + name + ".msg", end.message);
    std::string status;
    platform::ReadWholeFile(folder + "/" + name + ".sts", status);
    end.normalEnd = status.find(velt::db::EngineFiles::kNormalEndMarker) != std::string::npos;
    end.sim = folder + "/" + name + ".sim";
    velt::base::CFile64 file;
    if (file.Open(end.sim.c_str(), CFile::modeRead)) {
        // A run that stopped may leave a trajectory cut short.
        try {
            velt::db::KesDbSim sim;
            sim.ReadHead(&file);
            end.temperatures = sim.monitor[0];
            end.pressures = sim.monitor[1];
        } catch (...) {
        }
    }
    return end;
}

// The pressure (GPa) a check run reports at the start of the document's
// run; NaN when it reports none.
inline double StartPressure(velt::doc::CZepDoc& doc, const std::string& folder, const char* name,
                            const NvtRun& run = {})
{
    const RunEnd end = RunDocument(doc, folder, name, run, true);
    EXPECT_EQ(end.result, 0) << end.errors;
    const std::string key = "Pressure at the start: ";
    const std::size_t at = end.message.find(key);
    if (at == std::string::npos)
        return std::nan("");
    try {
        return std::stod(end.message.substr(at + key.size()));
    } catch (...) {
        return std::nan("");
    }
}

} // namespace building_test
