#pragma once
// The shipped deposition example: argon atoms supplied over a cold argon
// slab. Built here as a user builds it (system, supply molecule and height
// in the molecule generator, potentials by the priority rules, conditions),
// by MakeDepositionExample and by the test that runs the shipped copy.
#include "VeltBuilding/MolGenerator.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesDbZep.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace ff_test {

struct DepositionLayout {
    static constexpr int kCells = 4;        // fcc unit cells along a and b
    static constexpr int kLayers = 2;       // and along c
    static constexpr double kLattice = 5.26; // solid argon, Å
    static constexpr double kCellC = 20.0;  // the slab and the space above it, Å
    static constexpr double kHeight = 10.0; // supply height above the cell, Å
    static constexpr int kSlabAtoms = 4 * kCells * kCells * kLayers;
    static constexpr int kSupplied = 64;
};

// potLib: the folder of the shipped potential libraries and priority rules
// (an absolute path).
inline void BuildDepositionExample(velt::doc::CZepDoc& doc, const char* potLib)
{
    using L = DepositionLayout;
    // The shipped rules and libraries alone, whatever the user keeps.
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_POTLIB, potLib);
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_PRV_POTLIB, potLib);
    velt::db::KesDbMolCrystal slab;
    slab.a = slab.b = L::kCells * L::kLattice;
    slab.c = L::kCellC;
    slab.alpha = slab.beta = slab.gamma = 90.0;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < L::kCells; ++i)
        for (int j = 0; j < L::kCells; ++j)
            for (int k = 0; k < L::kLayers; ++k)
                for (const auto& b : basis) {
                    const velt::base::Vertex3D at((i + b[0] + 0.25) / L::kCells, (j + b[1] + 0.25) / L::kCells,
                                                  (k + b[2] + 0.25) * L::kLattice / L::kCellC);
                    auto* m = new velt::db::KesDbMolecule("Slab");
                    m->AppendAtom(new velt::db::KesDbAtomV("Ar  ", at, 39.948, 0.0, 1.88));
                    m->UpdateAtomTypeList();
                    slab.AppendMol(m);
                }
    slab.UpdateMolTypeList();
    if (!doc.SetSystemFromCrystal(slab))
        throw std::runtime_error("The slab was not taken.");
    doc.RebuildSystemFromMolTypes(); // as the view does after a wizard
    // Motion flag 1: the slab is held at its temperature.
    velt::db::KesDbZep& system = doc.GetSystem();
    for (int i = 0; i < system.GetMolCount(); ++i)
        for (int n = 0; n < system.GetMolAt(i)->GetAtomCount(); ++n)
            system.GetMolAt(i)->GetAtomAt(n)->flag = 1;
    std::strcpy(doc.m_comment1, "Argon deposition");
    std::strcpy(doc.m_comment2, "Argon atoms at 300 K arrive on an argon slab held at 40 K.");

    velt::building::MolGenerator generator(doc);
    // An element as the single-molecule wizard gives it.
    auto ar = std::make_unique<velt::db::KesDbMolecule>("Ar  ");
    ar->SetName("Ar  ");
    ar->AppendAtom(new velt::db::KesDbAtomV("Ar  ", velt::base::Vertex3D(0, 0, 0), 39.948, 0.0, 1.88));
    ar->DbAtomVSet::UpdateTypeList();
    ar->m_spTemperature = 300.0;
    ar->m_spFirstInteger = 1;
    ar->m_spSecondInteger = L::kSupplied;
    ar->m_spFirstAngle = 180.0;
    ar->m_spSecondAngle = 0.0;
    ar->m_spThirdAngle = 10.0;
    if (!generator.Add(std::move(ar)) || !generator.SetHeight(L::kHeight))
        throw std::runtime_error("The supply molecule was not taken.");

    velt::ff::AssignAllPotentials(doc);
    std::vector<int> intra(static_cast<std::size_t>(doc.m_intraCount)),
        inter(static_cast<std::size_t>(doc.m_interCount));
    std::iota(intra.begin(), intra.end(), 0);
    std::iota(inter.begin(), inter.end(), 0);
    velt::ff::ApplyPriorityRules(doc, intra, TRUE);
    if (velt::ff::ApplyPriorityRules(doc, inter, FALSE).size() != inter.size() || !doc.CheckPotentialKinds())
        throw std::runtime_error("The potentials were not assigned.");

    doc.SetEnsemble(1); // NVT: the flagged slab is thermostatted
    doc.SetTemperature(40.0);
    doc.SetTimeStep(5.0);
    doc.SetTotalSteps(10000);
    doc.SetFirstOutputStep(250);
    doc.SetLastOutputStep(10000);
    doc.SetOutputInterval(250);
    doc.SetInterCutoff(8.5);
}

} // namespace ff_test
