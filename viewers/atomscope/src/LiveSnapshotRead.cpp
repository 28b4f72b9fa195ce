#include "atomscope/LiveSnapshotRead.h"

#include "VeltDB/KesDbSim.h"
#include "VeltDB/LiveBlock.h"

#include <numeric>

using velt::db::KesDbSim;

namespace velt::atomscope {

void ReadLiveSnapshot(KesDbSim& sim, std::span<const std::uint8_t> block, bool& firstBlockSeen)
{
    const velt::db::LiveSnapshot s = velt::db::ReadLiveBlock(block);
    sim.DeleteContents();
    sim.storedSteps = s.stepCount;
    sim.currentStep = s.currentStep;
    sim.timeStep = s.timeStep;
    const int n = s.AtomCount();
    const int k = static_cast<int>(s.kinds.size());
    sim.atomCount = n;
    sim.kindCount = k;
    if (k <= 0 || n <= 0)
        return;

    const auto nk = static_cast<std::size_t>(k);
    sim.kindName.resize(nk);
    sim.moleculeCount.resize(nk);
    sim.curMoleculeCount.resize(nk);
    sim.atomsPerMolecule.resize(nk);
    sim.bondsPerMolecule.resize(nk);
    for (std::size_t i = 0; i < nk; ++i) {
        const velt::db::LiveKind& kind = s.kinds[i];
        sim.kindName[i] = kind.name.c_str();
        sim.moleculeCount[i] = sim.curMoleculeCount[i] = kind.molecules;
        sim.atomsPerMolecule[i] = static_cast<int>(kind.atomNames.size());
        sim.bondsPerMolecule[i] = static_cast<int>(kind.bond1.size());
    }
    sim.UpdateChamol();
    const int atomTotal = std::accumulate(sim.atomsPerMolecule.begin(), sim.atomsPerMolecule.end(), 0);
    if (atomTotal <= 0)
        return;

    sim.atomName.resize(nk);
    sim.atomCharge.resize(nk);
    sim.atomMass.resize(nk);
    sim.bondAtom1.resize(nk);
    sim.bondAtom2.resize(nk);
    sim.bondType.resize(nk);
    for (std::size_t i = 0; i < nk; ++i) {
        const velt::db::LiveKind& kind = s.kinds[i];
        for (const std::string& name : kind.atomNames)
            sim.atomName[i].push_back(CString(name.c_str()).Left(4));
        sim.atomCharge[i].assign(kind.atomNames.size(), 0.0f);
        sim.atomMass[i] = kind.masses;
        // The block numbers bond atoms from 0, the snapshot from 1.
        for (std::size_t b = 0; b < kind.bond1.size(); ++b) {
            sim.bondAtom1[i].push_back(kind.bond1[b] + 1);
            sim.bondAtom2[i].push_back(kind.bond2[b] + 1);
            sim.bondType[i].push_back(CString(kind.bondTypes[b].c_str()).Left(4));
        }
    }

    // Vector c of the block is column c of the cell matrix.
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 3; ++j)
            sim.curH[j][c] = s.cell[std::size_t(c * 3 + j)];
    if (!firstBlockSeen) {
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 3; ++j)
                sim.orgH[j][c] = sim.curH[j][c];
        firstBlockSeen = true;
    }

    sim.x = s.x;
    sim.y = s.y;
    sim.z = s.z;
    const auto un = static_cast<std::size_t>(n);
    sim.vx.assign(un, 0.0f);
    sim.vy.assign(un, 0.0f);
    sim.vz.assign(un, 0.0f);
    sim.energy.assign(un, 0.0f);
    sim.curAtoms = n;

    sim.headerSize = 1; // the snapshot has a header now
    sim.UpdateMcr(s.wrap[0] == 1, s.wrap[1] == 1, s.wrap[2] == 1);
}

} // namespace velt::atomscope
