// A water box given its potentials from the shipped sample library by the
// shipped priority rules, saved, converted into the engine input with the
// shipped function-type table, and run by the engine.
#include "VeltForcefield/ZepDocPotentials.h"

#include "VeltBuilding/MolGenerator.h"

#include "Dynacore/Dynacore.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/RestartFile.h"
#include "DocFixtures.h"
#include "FfTestSupport.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CnvExp.h"
#include "platform/File.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;
using namespace velt::ff;
using namespace ff_test;

namespace fs = std::filesystem;

namespace {

// The document saved as folder/name.zep and converted: the engine input.
EngineInput SaveAndConvert(CZepDoc& doc, const std::string& folder, const char* name)
{
    fs::create_directories(folder);
    EXPECT_TRUE(doc.OnSaveDocument((folder + "/" + name + ".zep").c_str()));
    CnvExp cnv;
    EXPECT_EQ(0,
              cnv.Convert(name, folder.c_str(), folder.c_str(), kShippedPotLib.c_str(), ".zep", ".exp", ".rst",
                          "functype.dat"))
        << cnv.GetErrorText().GetString();
    return velt::db::ExpFile::ReadFile(folder + "/" + name + ".exp", true);
}

// A water document given its potentials and Z-matrix constraints (O-H, O-H
// and H-H), saved and converted.
EngineInput RigidWaterInput(CZepDoc& doc, const std::string& folder, const char* name)
{
    AssignAllPotentials(doc);
    ApplyPriorityRules(doc, {0}, TRUE);
    ApplyPriorityRules(doc, {0}, FALSE);
    SetIntraSettings(doc, 0, 2, 100.0, 100.0, 1);
    return SaveAndConvert(doc, folder, name);
}

// SPC/E: r(OH) 1 A, HOH 109.47 degrees, for each of the water kinds.
void ExpectRigidWaterLengths(const EngineInput& in, std::size_t kinds = 1)
{
    ASSERT_EQ(kinds, in.bondedKinds.size());
    for (const auto& kind : in.bondedKinds) {
        std::vector<double> lengths = kind.distance;
        ASSERT_EQ(3u, lengths.size());
        std::sort(lengths.begin(), lengths.end());
        EXPECT_NEAR(lengths[0], 1.0, 1e-5);
        EXPECT_NEAR(lengths[1], 1.0, 1e-5);
        EXPECT_NEAR(lengths[2], 1.632993, 1e-5);
    }
}

// Runs folder/name.exp; the engine's result, its error file in errors.
int RunIn(const std::string& folder, const std::string& name, std::string& errors)
{
    const auto back = fs::current_path();
    fs::current_path(folder);
    const int rc = MDMAIN(name.c_str(), static_cast<int>(name.size()));
    fs::current_path(back);
    platform::ReadWholeFile(folder + "/" + name + ".err", errors);
    return rc;
}

// The largest deviation (Å) from the SPC/E lengths over the restart file's
// atoms, which are waters one after the other.
double WorstRigidDeviation(const velt::db::RestartData& end)
{
    auto dist = [&](int i, int j) {
        double s = 0;
        for (int d = 0; d < 3; ++d) {
            const double v = end.x[static_cast<std::size_t>(3 * i + d)] - end.x[static_cast<std::size_t>(3 * j + d)];
            s += v * v;
        }
        return std::sqrt(s);
    };
    double worst = 0;
    for (int m = 0; m < end.atoms / 3; ++m)
        worst = std::max({worst, std::fabs(dist(3 * m, 3 * m + 1) - 1.0), std::fabs(dist(3 * m, 3 * m + 2) - 1.0),
                          std::fabs(dist(3 * m + 1, 3 * m + 2) - 1.632993)});
    return worst;
}

} // namespace

TEST_F(PotLibRootsTest, WaterBoxFromTheSampleLibraryConvertsAndRuns)
{
    KesEnv::SetDir(5, kShippedPotLib.c_str());
    KesDbMolCrystal sys;
    doc_test::FillSpceWaterBox(sys, 4, 12.42); // 64 waters, about 1 g/cm3
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
    AssignAllPotentials(doc);
    ASSERT_EQ(1, doc.m_intraCount);
    ASSERT_EQ(1, doc.m_interCount);
    EXPECT_EQ(std::vector<int> {0}, ApplyPriorityRules(doc, {0}, TRUE));
    EXPECT_EQ(std::vector<int> {0}, ApplyPriorityRules(doc, {0}, FALSE));
    EXPECT_EQ(CString("Water"), GetIntraLibName(doc, 0));
    // The library states a rigid model; flexible water is the user's choice
    // of kind 0, as the intramolecular page makes it.
    EXPECT_EQ(2, GetPotKind(doc, 0));
    SetIntraSettings(doc, 0, 0, 100.0, 100.0, 1);
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Water", GetIntraLibFolder(doc, 0)));

    PotAssignStats stats;
    EXPECT_TRUE(WriteAssignmentReport(doc, 0, TRUE, nullptr, stats));
    EXPECT_EQ(CString("100% (3/3)"), FormatAssignmentProgress(stats)); // two bonds and the angle
    EXPECT_TRUE(WriteAssignmentReport(doc, 0, FALSE, nullptr, stats));
    EXPECT_EQ(CString("100% (6/6)"), FormatAssignmentProgress(stats)); // O-O, O-H, H-H twice over
    ASSERT_TRUE(doc.CheckPotentialKinds());

    doc.SetTimeStep(0.5);
    doc.SetTotalSteps(200);
    doc.SetFirstOutputStep(20);
    doc.SetLastOutputStep(200);
    doc.SetOutputInterval(20);
    const std::string folder = env.Path("runs");
    const EngineInput in = SaveAndConvert(doc, folder, "water");
    ASSERT_EQ(2u, in.intraFunctions.size()); // harmonic bond and angle
    ASSERT_EQ(2u, in.interFunctions.size()); // Lennard-Jones and Coulomb
    for (const auto& f : in.intraFunctions)
        EXPECT_FALSE(f.groups.empty() || f.groups[0].terms.empty());
    for (const auto& f : in.interFunctions)
        EXPECT_FALSE(f.groups.empty() || f.groups[0].terms.empty());

    std::string status, errors;
    EXPECT_EQ(0, RunIn(folder, "water", errors)) << errors;
    platform::ReadWholeFile(folder + "/water.sts", status);
    EXPECT_NE(std::string::npos, status.find(velt::db::EngineFiles::kNormalEndMarker)) << status << errors;
    EXPECT_TRUE(fs::exists(folder + "/water.sim"));
}

TEST_F(PotLibRootsTest, RigidWaterIsHeldAtItsLengthsInAngstrom)
{
    KesEnv::SetDir(5, kShippedPotLib.c_str());
    KesDbMolCrystal sys;
    doc_test::FillSpceWaterBox(sys, 4, 12.42);
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
    doc.SetTimeStep(1.0);
    doc.SetTotalSteps(200);
    doc.SetFirstOutputStep(200);
    doc.SetLastOutputStep(200);
    doc.SetOutputInterval(200);
    const std::string folder = env.Path("rigid");
    ExpectRigidWaterLengths(RigidWaterInput(doc, folder, "rigid"));

    std::string errors;
    ASSERT_EQ(0, RunIn(folder, "rigid", errors)) << errors;
    const auto end = velt::db::RestartFile::ReadFile(folder + "/rigid.rst");
    ASSERT_EQ(192, end.atoms);
    EXPECT_LT(WorstRigidDeviation(end), 1e-4) << "largest deviation from the constrained lengths (A)";
}

// The same water repeated 2 x 2 x 2 from a unit cell of 8 molecules, as the
// symmetry command and the template cells build it: the lengths held are
// still those of the molecule, not stretched with the cell.
TEST_F(PotLibRootsTest, RigidWaterOfARepeatedCellIsHeldAtItsLengths)
{
    KesEnv::SetDir(5, kShippedPotLib.c_str());
    KesDbMolCrystal unit;
    doc_test::FillSpceWaterBox(unit, 2, 6.21);
    CZepDoc doc;
    doc.SetCellRepeat(2, 2, 2);
    ASSERT_NE(0, doc.SetSystemFromCrystal(unit));
    ExpectRigidWaterLengths(RigidWaterInput(doc, env.Path("repeated"), "repeated"));
}

// The supply height lengthens the cell of a supply document: the rigid
// lengths of the placed water (fractions of the cell) and of the supplied
// water (the molecule file's Å about its centre of mass) stay the molecule's,
// and the run holds both.
TEST_F(PotLibRootsTest, RigidWaterOfASupplyDocumentIsHeldAtItsLengths)
{
    KesEnv::SetDir(5, kShippedPotLib.c_str());
    KesDbMolCrystal box;
    doc_test::FillSpceWaterBox(box, 2, 12.42);
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(box));
    doc.RebuildSystemFromMolTypes();
    velt::building::MolGenerator generator(doc);
    auto water = std::make_unique<KesDbMolecule>("Water");
    water->SetName("Water");
    water->AppendAtom(doc_test::Atom("O   ", 0.0, 0.0, 0.0, 15.9994, -0.8476));
    water->AppendAtom(doc_test::Atom("H   ", 0.816497, 0.577350, 0.0, 1.008, 0.4238));
    water->AppendAtom(doc_test::Atom("H   ", -0.816497, 0.577350, 0.0, 1.008, 0.4238));
    water->AppendBond(new DbBondV("1 ", 1, 2));
    water->AppendBond(new DbBondV("1 ", 1, 3));
    water->UpdateAtomTypeList();
    water->UpdateBondTypeList();
    water->AtZero();
    water->m_spSecondInteger = 4;
    ASSERT_TRUE(generator.Add(std::move(water)));
    ASSERT_TRUE(generator.SetHeight(12.0));

    AssignAllPotentials(doc);
    ASSERT_EQ(2, doc.m_intraCount);
    std::vector<int> inter(static_cast<std::size_t>(doc.m_interCount));
    std::iota(inter.begin(), inter.end(), 0);
    EXPECT_EQ(2u, ApplyPriorityRules(doc, {0, 1}, TRUE).size());
    EXPECT_EQ(inter.size(), ApplyPriorityRules(doc, inter, FALSE).size());
    for (int i = 0; i < 2; ++i)
        SetIntraSettings(doc, i, 2, 100.0, 100.0, 1);
    doc.SetEnsemble(0);
    doc.SetTimeStep(1.0);
    doc.SetTotalSteps(100);
    doc.SetFirstOutputStep(25);
    doc.SetLastOutputStep(100);
    doc.SetOutputInterval(25);
    doc.SetInterCutoff(6.0);
    const EngineInput in = SaveAndConvert(doc, env.Path("supply"), "supply");
    ASSERT_GT(in.cellLength[2], 24.0) << "the supply height lengthens c";
    ExpectRigidWaterLengths(in, 2);

    std::string errors;
    ASSERT_EQ(0, RunIn(env.Path("supply"), "supply", errors)) << errors;
    const auto end = velt::db::RestartFile::ReadFile(env.Path("supply") + "/supply.rst");
    ASSERT_EQ(3 * (8 + 4), end.atoms);
    EXPECT_LT(WorstRigidDeviation(end), 1e-4) << "largest deviation from the constrained lengths (A)";
}
