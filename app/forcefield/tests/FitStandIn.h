#pragma once
// What the fitting tests run trial points on: a deterministic stand-in for
// the engine (same entry point), a run service that converts the saved
// input and runs an engine in this process, a merit from the trajectory's
// density, and argon documents.
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/FitRun.h"

#include <string>
#include <vector>

namespace fit_test {

// Runs {name}.exp of the current folder as the engine would, and writes a
// three-frame trajectory whose volume is atoms × sigma³ (Å³), sigma being the
// mean second parameter over the terms of the first pair function. A run whose sigma is not
// positive fails without the normal-end line.
int StandInEngineMain(const char* name, int length);

// Density (g/cm³) of the first frame of a trajectory.
double SimDensity(const std::string& path);

class InProcessRunService : public velt::ff::RunService {
public:
    using Engine = int (*)(const char*, int);
    InProcessRunService(Engine engine, std::string potLib) : m_engine(engine), m_potLib(std::move(potLib)) { }
    bool RunMd(velt::doc::CZepDoc& doc) override;
    int runs = 0;
    bool refuse = false; // answer as a refused check would

private:
    Engine m_engine;
    std::string m_potLib;
};

// Merit of the density: |ρ − target| / (target × accuracy) when that
// deviation is beyond the accuracy, else 0.
class DensityMerit : public velt::ff::MeritSource {
public:
    float EvaluateMerit(velt::doc::CZepDoc& doc, velt::ff::FitTargetBlock& targets, velt::ff::FitLog& log) override;
    std::vector<double> densities;
    std::vector<std::string> folders;
};

// Molecule types named by types, each of perType single argon atoms on a
// grid in a cube of the given edge; potentials from the sample library,
// NPT, a few steps; saved as folder/name.zep.
void MakeArgonDoc(velt::doc::CZepDoc& doc, const std::vector<const char*>& types, int perType, double edge,
                  const std::string& folder, const char* name, int steps = 30, int interval = 10);

// The parameter page's like-pair rows of the document as the page fills
// them ("type,atom" in columns 0 and 1, then value and flag per parameter).
void FillLikePairRows(const velt::doc::CZepDoc& doc, velt::ff::FitSetup& setup);

// A log block that writes the cells, so the log shows the trial values.
void WriteCellsBlock(const velt::ff::FitSetup& setup, velt::ff::FitLogBlock block, std::string& text);

} // namespace fit_test
