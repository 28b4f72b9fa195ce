#pragma once
// Rock salt as a user makes it for the benchmarks and the density test: the
// shipped NaCl crystal repeated n x n x n, its potentials given by the
// shipped priority rules; and its holds at 1 atm through the engine with the
// densities they come to.
#include "Dynacore/Dynacore.h"
#include "VeltBS/CFile64.h"
#include "VeltBuilding/ComponentFiles.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/File.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace bench {

// The rows of the intermolecular table, every one of them.
inline std::vector<int> AllInterRows(const velt::doc::CZepDoc& doc)
{
    std::vector<int> rows(static_cast<std::size_t>(doc.m_interCount));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// False when the shipped crystal cannot be read.
inline bool MakeShippedSalt(velt::doc::CZepDoc& doc, int repeat)
{
    velt::db::KesDbMolCrystal crystal;
    if (!velt::building::LoadCrystalFile(std::string(VELT_SHIPPED_POTLIB) + "/../McrDB/Ionic/NaCl.bdl", crystal))
        return false;
    doc.SetCellRepeat(repeat, repeat, repeat);
    doc.SetSystemFromCrystal(crystal);
    velt::ff::AssignAllPotentials(doc);
    velt::ff::ApplyPriorityRules(doc, AllInterRows(doc), FALSE);
    return true;
}

// The cell's mass (g/mol) in the engine's input.
inline double CellMass(const velt::db::EngineInput& in)
{
    double mass = 0.0;
    for (const auto& kind : in.kinds)
        for (int a = 0; a < kind.atoms; ++a)
            mass += kind.molecules * kind.mass[std::size_t(a)];
    return mass;
}

// The converted input as a hold at 1 atm in a cubic cell, 2 fs a step, its
// temperature by stages (steps and K), the volume stored every interval.
inline velt::db::EngineInput NptHold(const velt::db::EngineInput& converted, const std::vector<std::int32_t>& steps,
                                     const std::vector<double>& kelvin, int interval)
{
    velt::db::EngineInput in = converted;
    in.ensemble = 4;
    in.timeStep = 2.0;
    in.totalSteps = steps.back();
    in.outputInterval = interval;
    in.firstOutput = interval;
    in.lastOutput = in.totalSteps;
    in.intOptions[0] = 1; // cubic: the three lengths together
    in.schedule1 = {steps, kelvin};
    in.schedule2 = {{0}, {101325.0 / 1e9}}; // 1 atm in GPa
    return in;
}

// The stored volumes (A^3) of an engine run of the input as name.exp in the
// current folder; none when the run failed.
inline std::vector<double> EngineVolumes(const velt::db::EngineInput& in, const std::string& name)
{
    const std::vector<unsigned char> bytes = velt::db::ExpFile::Write(in);
    if (!platform::WriteFileAtomically(name + ".exp", std::string(bytes.begin(), bytes.end())))
        return {};
    if (MDMAIN(name.c_str(), static_cast<int>(name.size())) != 0)
        return {};
    velt::base::CFile64 file;
    if (!file.Open((name + ".sim").c_str(), CFile::modeRead))
        return {};
    velt::db::KesDbSim sim;
    sim.ReadHead(&file);
    return {sim.monitor[2].begin(), sim.monitor[2].end()};
}

struct DensityEstimate {
    double mean = 0.0; // g/cm3
    double error = 0.0; // standard error of the block means
    double drift = 0.0; // last block's mean less the first's
};

// The densities of the volumes from the given sample on, for a cell of that
// mass (g/mol), in five blocks: samples 200 fs apart are correlated, the
// block means nearly not.
inline DensityEstimate Densities(const std::vector<double>& volumes, std::size_t from, double mass)
{
    constexpr std::size_t kBlocks = 5;
    constexpr double kGramsPerMoleCubicAngstrom = 1.0 / 0.602214076; // g/cm3 of 1 g/mol in 1 A^3
    const std::size_t length = (volumes.size() - from) / kBlocks;
    std::vector<double> means;
    for (std::size_t b = 0; b < kBlocks; ++b) {
        double sum = 0.0;
        for (std::size_t i = from + b * length; i < from + (b + 1) * length; ++i)
            sum += mass * kGramsPerMoleCubicAngstrom / volumes[i];
        means.push_back(sum / double(length));
    }
    DensityEstimate e;
    e.mean = std::accumulate(means.begin(), means.end(), 0.0) / double(kBlocks);
    double squares = 0.0;
    for (double m : means)
        squares += (m - e.mean) * (m - e.mean);
    e.error = std::sqrt(squares / double(kBlocks - 1) / double(kBlocks));
    e.drift = means.back() - means.front();
    return e;
}

} // namespace bench
