// Slabs from the cleaving dialog, given the shipped potentials by the
// priority rules, run on the engine: argon's (1 1 1) plane in its hexagonal
// cell, as a bulk crystal and with vacuum, and supply runs onto its (1 0 0)
// plane, of argon and of charged rigid water.
#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/MolGenerator.h"
#include "VeltBuilding/SurfaceCleaver.h"

#include "Dynacore/Dynacore.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/DbAtomV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/File.h"
#include "testing/TestEnvironment.h"

#include "EngineRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>

using velt::base::Vertex3D;
using velt::db::KesDbMolCrystal;
namespace fs = std::filesystem;

namespace slab_test {

using building_test::RunDocument;
using building_test::RunEnd;

namespace {

constexpr double kArgonLattice = 5.26; // solid argon, Å

// The conventional cell of solid argon.
KesDbMolCrystal ArgonCrystal()
{
    KesDbMolCrystal crystal;
    static_cast<velt::db::DbCell&>(crystal) =
        velt::db::DbCell(kArgonLattice, kArgonLattice, kArgonLattice, 90.0, 90.0, 90.0);
    velt::db::DbMolecule* m = crystal.CreateDbMolecule("Ar");
    for (const Vertex3D& s : {Vertex3D(0, 0, 0), Vertex3D(0.5, 0.5, 0), Vertex3D(0.5, 0, 0.5), Vertex3D(0, 0.5, 0.5)})
        m->AppendAtom(new velt::db::DbAtomV("Ar  ", s, 39.948, 0.0, 1.88));
    m->UpdateAtomTypeList();
    crystal.AppendMol(m);
    crystal.UpdateMolTypeList();
    return crystal;
}

// The slab the cleaving dialog makes of the plane, then `vacuum` Å of empty
// cell added over it (c lengthened, the atoms where they were).
std::unique_ptr<KesDbMolCrystal> Cleave(const char* miller, double mult, double layers, double vacuum)
{
    velt::building::SurfaceCleaver cleaver;
    cleaver.m_miller = miller;
    cleaver.m_aMult = cleaver.m_bMult = mult;
    cleaver.m_layers = layers;
    auto slab = cleaver.BuildSlab(ArgonCrystal());
    if (!slab)
        return nullptr;
    const double c = slab->c, longer = c + vacuum;
    velt::db::POSITION pos = slab->GetMolHeadPosition();
    while (pos) {
        velt::db::DbMolecule* m = slab->GetMolNext(pos);
        for (int i = 0; i < m->GetAtomCount(); ++i)
            m->GetAtomAt(i)->position.z *= c / longer;
    }
    slab->c = longer;
    return slab;
}

// The slab's atoms in a document of its own, held at their temperature
// (motion flag 1) when they are a supply run's substrate.
void TakeSlab(velt::doc::CZepDoc& doc, const KesDbMolCrystal& slab, bool held)
{
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_POTLIB, VELT_SHIPPED_POTLIB);
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_PRV_POTLIB, VELT_SHIPPED_POTLIB);
    ASSERT_TRUE(doc.SetSystemFromCrystal(slab));
    doc.RebuildSystemFromMolTypes();
    if (!held)
        return;
    velt::db::KesDbZep& system = doc.GetSystem();
    for (int i = 0; i < system.GetMolCount(); ++i)
        for (int n = 0; n < system.GetMolAt(i)->GetAtomCount(); ++n)
            system.GetMolAt(i)->GetAtomAt(n)->flag = 1;
}

// Cartesian positions (Å) of the first n atoms of stored step s.
std::vector<std::array<double, 3>> Positions(velt::db::KesDbSim& sim, velt::base::CFile64& file, int s, int n)
{
    sim.ReadStep(&file, s);
    std::vector<std::array<double, 3>> r;
    for (int i = 0; i < n; ++i) {
        const double f[3] = {sim.x[i], sim.y[i], sim.z[i]};
        std::array<double, 3> p {};
        for (int d = 0; d < 3; ++d)
            for (int k = 0; k < 3; ++k)
                p[static_cast<std::size_t>(d)] += sim.curH[d][k] * f[k];
        r.push_back(p);
    }
    return r;
}

} // namespace

// The plane the dialog offers first gives gamma = 60 degrees, a tilt of half
// the cell's width: as a bulk crystal (six layers, no vacuum) and as a slab
// with vacuum the cell runs, and every atom keeps its twelve (bulk) or nine
// or more (surface) neighbours at the lattice's distance.
TEST(SlabRun, ArgonOneOneOneSlabsInTheirHexagonalCellRun)
{
    testing_support::TempEnvironment env;
    const struct {
        const char* name;
        double vacuum;
        int fewestNeighbours;
    } cases[] = {{"bulk", 0.0, 12}, {"vacuum", 15.0, 9}};
    for (const auto& c : cases) {
        auto slab = Cleave("1 1 1", 3.0, 6.0, c.vacuum);
        ASSERT_TRUE(slab) << c.name;
        ASSERT_NEAR(slab->gamma, 60.0, 1e-9) << c.name;
        velt::doc::CZepDoc doc;
        TakeSlab(doc, *slab, false);
        const RunEnd end = RunDocument(doc, env.Path(c.name), "slab", {40.0, 5.0, 200, 100, 8.5});
        ASSERT_EQ(end.result, 0) << c.name << ": " << end.errors;
        ASSERT_TRUE(end.normalEnd) << c.name;

        velt::base::CFile64 file;
        ASSERT_TRUE(file.Open(end.sim.c_str(), CFile::modeRead));
        velt::db::KesDbSim sim;
        sim.ReadHead(&file);
        ASSERT_EQ(sim.storedSteps, 2);
        const int n = sim.curAtoms;
        ASSERT_EQ(n, 216);
        const auto r = Positions(sim, file, 2, n);
        const double nn = kArgonLattice / std::sqrt(2.0);
        double closest = 1e9;
        int fewest = 99;
        for (int i = 0; i < n; ++i) {
            int near = 0;
            for (int j = 0; j < n; ++j)
                for (int x = -1; x <= 1; ++x)
                    for (int y = -1; y <= 1; ++y)
                        for (int z = -1; z <= 1; ++z) {
                            if (i == j && x == 0 && y == 0 && z == 0)
                                continue;
                            double d2 = 0.0;
                            for (int k = 0; k < 3; ++k) {
                                const double v = r[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] -
                                    r[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] +
                                    sim.curH[k][0] * x + sim.curH[k][1] * y + sim.curH[k][2] * z;
                                d2 += v * v;
                            }
                            const double d = std::sqrt(d2);
                            closest = std::min(closest, d);
                            near += d < 0.5 * (nn + kArgonLattice);
                        }
            fewest = std::min(fewest, near);
        }
        EXPECT_GT(closest, 0.85 * nn) << c.name << ": closest atoms (A)";
        EXPECT_GE(fewest, c.fewestNeighbours) << c.name;
    }
}

// Supply runs onto argon's (1 0 0) slab as the dialog places it, on the
// bottom face of its cell: argon atoms arriving leave the slab where it was
// built, and charged rigid waters arriving on the uncharged slab run with
// long-range Coulomb (the document's default) and stay whole.
TEST(SlabRun, SuppliesOntoAOneZeroZeroSlabOnTheBottomFaceRun)
{
    testing_support::TempEnvironment env;
    const struct {
        const char* name;
        int count;
    } cases[] = {{"argon", 150}, {"water", 40}};
    for (const auto& c : cases) {
        auto slab = Cleave("1 0 0", 4.0, 2.0, 0.0);
        ASSERT_TRUE(slab) << c.name;
        velt::doc::CZepDoc doc;
        TakeSlab(doc, *slab, true);
        const int slabAtoms = doc.GetSystem().GetAtomCount();
        ASSERT_EQ(slabAtoms, 128) << c.name;
        const bool water = std::string(c.name) == "water";
        auto mol = std::make_unique<velt::db::KesDbMolecule>(water ? "Water" : "Ar  ");
        if (water) {
            ASSERT_TRUE(velt::building::LoadComponentMolecule(std::string(VELT_SOURCE_DIR) + "/data/MolDB/Water.mol",
                                                              "Water", *mol));
        } else {
            mol->SetName("Ar  ");
            mol->AppendAtom(new velt::db::KesDbAtomV("Ar  ", Vertex3D(0, 0, 0), 39.948, 0.0, 1.88));
            mol->DbAtomVSet::UpdateTypeList();
        }
        mol->m_spTemperature = 300.0;
        mol->m_spFirstInteger = 1;
        mol->m_spSecondInteger = c.count;
        mol->m_spFirstAngle = 180.0;
        mol->m_spSecondAngle = 0.0;
        mol->m_spThirdAngle = 10.0;
        velt::building::MolGenerator generator(doc);
        ASSERT_TRUE(generator.Add(std::move(mol))) << c.name;
        ASSERT_TRUE(generator.SetHeight(20.0)) << c.name;
        const RunEnd end = RunDocument(doc, env.Path(c.name), "supply", {40.0, water ? 2.0 : 5.0, 2000, 50, 8.5});
        ASSERT_EQ(end.result, 0) << c.name << ": " << end.errors;
        ASSERT_TRUE(end.normalEnd) << c.name;
        EXPECT_EQ(end.warnings.find("left out"), std::string::npos) << c.name << ": " << end.warnings;

        velt::base::CFile64 file;
        ASSERT_TRUE(file.Open(end.sim.c_str(), CFile::modeRead));
        velt::db::KesDbSim sim;
        sim.ReadHead(&file);
        ASSERT_EQ(sim.storedSteps, 40);
        auto centre = [&](const std::vector<std::array<double, 3>>& r) {
            double z = 0.0;
            for (int i = 0; i < slabAtoms; ++i)
                z += r[static_cast<std::size_t>(i)][2] / slabAtoms;
            return z;
        };
        const double built = centre(Positions(sim, file, 1, slabAtoms));
        double worst = 0.0;
        for (int s = 2; s <= sim.storedSteps; ++s)
            worst = std::max(worst, std::fabs(centre(Positions(sim, file, s, slabAtoms)) - built));
        EXPECT_LT(worst, 1.0) << c.name << ": largest shift of the slab's centre (A)";
        EXPECT_EQ(sim.curAtoms, slabAtoms + c.count * (water ? 3 : 1)) << c.name;

        // The last step taken as a new input (File > Open of the trajectory):
        // the atoms of the bottom layer that sank below the cell's bottom
        // face stay with the slab, in the cell the run had: the slab is one
        // piece, each atom reached from every other through neighbours less
        // than the slab's thickness apart.
        sim.ReadStep(&file, sim.storedSteps);
        int sunk = 0;
        for (int i = 0; i < slabAtoms; ++i)
            sunk += sim.z[static_cast<std::size_t>(i)] + 0.5 < 0.0 ? 1 : 0;
        ASSERT_GT(sunk, 0) << c.name << ": the bottom layer sank below the face, as it does";
        velt::doc::CZepDoc taken;
        ASSERT_TRUE(taken.ImportSimFrame(end.sim.c_str())) << c.name;
        ASSERT_EQ(taken.m_placementCount, sim.curAtoms) << c.name;
        const velt::doc::MolTypeRec* placed = taken.GetMolType(0);
        ASSERT_EQ(placed->placementList.Length(), slabAtoms) << c.name;
        const double thickness = 1.5 * kArgonLattice; // two cells of four layers, 0.75 a apart
        const double a = taken.m_cellA, c3 = taken.m_cellC;
        std::vector<const velt::doc::AtomPlacement*> atoms;
        for (const velt::doc::AtomPlacement* p = placed->placementList.head; p; p = p->next)
            atoms.push_back(p);
        auto near = [&](const velt::doc::AtomPlacement* p, const velt::doc::AtomPlacement* q) {
            double dx = q->x - p->x, dy = q->y - p->y;
            dx -= a * std::nearbyint(dx / a), dy -= a * std::nearbyint(dy / a);
            return dx * dx + dy * dy + (q->z - p->z) * (q->z - p->z) < thickness * thickness;
        };
        std::vector<bool> reached(atoms.size(), false);
        std::vector<std::size_t> front {0};
        reached[0] = true;
        while (!front.empty()) {
            const std::size_t i = front.back();
            front.pop_back();
            for (std::size_t j = 0; j < atoms.size(); ++j)
                if (!reached[j] && near(atoms[i], atoms[j]))
                    reached[j] = true, front.push_back(j);
        }
        EXPECT_EQ(std::count(reached.begin(), reached.end(), true), slabAtoms)
            << c.name << ": " << sunk << " atoms had sunk below the face";
        for (const auto* p : atoms) {
            EXPECT_GE(p->z, 0.0) << c.name;
            EXPECT_LT(p->z, c3) << c.name;
        }
        // The slab was built on the bottom face: the wall stood 3 A under it.
        EXPECT_NEAR(c3, sim.curH[2][2] + 3.0, 1e-3) << c.name;
        if (water) {
            // Rigid waters stay whole: O-H 1 A.
            const auto r = Positions(sim, file, sim.storedSteps, sim.curAtoms);
            double worstBond = 0.0;
            for (int o = slabAtoms; o < sim.curAtoms; o += 3)
                for (int h : {o + 1, o + 2}) {
                    double d2 = 0.0;
                    for (int k = 0; k < 3; ++k) {
                        double v = r[static_cast<std::size_t>(h)][static_cast<std::size_t>(k)] -
                            r[static_cast<std::size_t>(o)][static_cast<std::size_t>(k)];
                        d2 += v * v;
                    }
                    worstBond = std::max(worstBond, std::fabs(std::sqrt(d2) - 1.0));
                }
            EXPECT_LT(worstBond, 1e-3) << "O-H deviation (A)";
        }
    }
}

// The plane the dialog offers first, in its hexagonal cell, receiving argon
// atoms and rigid SPC/E waters with long-range Coulomb and the cut-off a
// supply document takes by default: the run ends normally, every molecule
// has come, the waters whole.
TEST(SlabRun, SuppliesOntoAOneOneOneSlabInItsHexagonalCellRun)
{
    testing_support::TempEnvironment env;
    auto slab = Cleave("1 1 1", 2.0, 3.0, 0.0);
    ASSERT_TRUE(slab);
    ASSERT_NEAR(slab->gamma, 60.0, 1e-9);
    velt::doc::CZepDoc doc;
    TakeSlab(doc, *slab, true);
    const int slabAtoms = doc.GetSystem().GetAtomCount();
    ASSERT_EQ(slabAtoms, 48);
    auto argon = std::make_unique<velt::db::KesDbMolecule>("Ar  ");
    argon->SetName("Ar  ");
    argon->AppendAtom(new velt::db::KesDbAtomV("Ar  ", Vertex3D(0, 0, 0), 39.948, 0.0, 1.88));
    argon->DbAtomVSet::UpdateTypeList();
    auto water = std::make_unique<velt::db::KesDbMolecule>("Water");
    ASSERT_TRUE(velt::building::LoadComponentMolecule(std::string(VELT_SOURCE_DIR) + "/data/MolDB/Water.mol", "Water",
                                                      *water));
    velt::building::MolGenerator generator(doc);
    for (auto* m : {argon.get(), water.get()}) {
        m->m_spTemperature = 300.0;
        m->m_spFirstInteger = 1;
        m->m_spSecondInteger = m == argon.get() ? 10 : 20;
        m->m_spFirstAngle = 180.0;
        m->m_spSecondAngle = 0.0;
        m->m_spThirdAngle = 10.0;
    }
    ASSERT_TRUE(generator.Add(std::move(argon)));
    ASSERT_TRUE(generator.Add(std::move(water)));
    ASSERT_TRUE(generator.SetHeight(20.0));
    // Half the width across a and b of two cells of the plane, each edge a
    // face diagonal of argon's cubic cell.
    EXPECT_NEAR(doc.m_interCutoff, kArgonLattice * std::sqrt(2.0) * std::sqrt(0.75), 1e-9);
    ASSERT_NE(doc.m_potSwitchA, 0) << "long-range Coulomb, as a new document has it";
    const RunEnd end = RunDocument(doc, env.Path("hexagonal"), "supply", {40.0, 2.0, 1000, 50, 0.0});
    ASSERT_EQ(end.result, 0) << end.errors;
    ASSERT_TRUE(end.normalEnd);
    EXPECT_EQ(end.warnings.find("left out"), std::string::npos) << end.warnings;

    velt::base::CFile64 file;
    ASSERT_TRUE(file.Open(end.sim.c_str(), CFile::modeRead));
    velt::db::KesDbSim sim;
    sim.ReadHead(&file);
    ASSERT_EQ(sim.storedSteps, 20);
    const auto r = Positions(sim, file, sim.storedSteps, slabAtoms + 10 + 60);
    ASSERT_EQ(sim.curAtoms, slabAtoms + 10 + 60);
    double worstBond = 0.0;
    for (int o = slabAtoms + 10; o < sim.curAtoms; o += 3)
        for (int h : {o + 1, o + 2}) {
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double v = r[static_cast<std::size_t>(h)][static_cast<std::size_t>(k)] -
                    r[static_cast<std::size_t>(o)][static_cast<std::size_t>(k)];
                d2 += v * v;
            }
            worstBond = std::max(worstBond, std::fabs(std::sqrt(d2) - 1.0));
        }
    EXPECT_LT(worstBond, 1e-3) << "O-H deviation (A)";
}

// The cleaving dialog's defaults taken as they stand (argon (1 1 1), one
// cell of the plane, one layer) receiving argon: the supply document's
// default cut-off is as long as the cell holds across a and b, and the run
// ends normally (with half the slab's height, 1.52 A, the atoms met inside
// each other's repulsion and flew out of the cell).
TEST(SlabRun, TheCleavingDialogsDefaultsReceiveArgonToANormalEnd)
{
    testing_support::TempEnvironment env;
    velt::building::SurfaceCleaver defaults;
    auto slab = Cleave(defaults.m_miller.GetString(), defaults.m_aMult, defaults.m_layers, 0.0);
    ASSERT_TRUE(slab);
    velt::doc::CZepDoc doc;
    TakeSlab(doc, *slab, true);
    auto argon = std::make_unique<velt::db::KesDbMolecule>("Ar  ");
    argon->SetName("Ar  ");
    argon->AppendAtom(new velt::db::KesDbAtomV("Ar  ", Vertex3D(0, 0, 0), 39.948, 0.0, 1.88));
    argon->DbAtomVSet::UpdateTypeList();
    argon->m_spSecondInteger = 17;
    velt::building::MolGenerator generator(doc);
    ASSERT_TRUE(generator.Add(std::move(argon)));
    ASSERT_TRUE(generator.SetHeight(10.0));
    EXPECT_NEAR(doc.m_interCutoff, 0.5 * kArgonLattice * std::sqrt(2.0) * std::sqrt(0.75), 1e-9);
    const RunEnd end = RunDocument(doc, env.Path("defaults"), "supply", {40.0, 2.0, 2000, 50, 0.0});
    EXPECT_EQ(end.result, 0) << end.errors;
    EXPECT_TRUE(end.normalEnd) << end.errors;
    // The cut-off the cell holds is still shorter than argon's reach: the run says so before its first step,
    // by its first cause, the cell's width.
    EXPECT_NE(end.warnings.find("while the pair potentials of Ar and Ar reach"), std::string::npos) << end.warnings;
}

} // namespace slab_test
