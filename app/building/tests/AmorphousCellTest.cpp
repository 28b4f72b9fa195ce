// The amorphous cell: its cube, the builder's input file, the folders it
// refuses, and the result that must come from this run.
#include "VeltBuilding/AmorphousCell.h"
#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/ComponentFolders.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/NumericLocale.h"
#include "ShippedChainCell.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <sstream>

using namespace velt::building;
using velt::base::Vertex3D;

namespace building_test {

namespace {

// A chain of mass g/mol in one atom.
velt::db::KesDbMolecule Chain(double mass)
{
    velt::db::KesDbMolecule m("pe100");
    m.AppendAtom(new velt::db::KesDbAtomV("C   ", Vertex3D(0, 0, 0), mass, 0.0, 1.0));
    return m;
}

std::string CellText()
{
    velt::db::KesDbMolCrystal cell;
    cell.a = cell.b = cell.c = 21.5;
    auto* m = cell.CreateKesDbMolecule("pe100");
    m->AppendAtom(new velt::db::KesDbAtomV("C   ", Vertex3D(0.5, 0.5, 0.5), 12.0, 0.0, 1.0));
    cell.AppendMol(m);
    cell.UpdateMolTypeList();
    std::stringstream s;
    velt::base::FileStream fs(&s, 512);
    cell.WriteBdl(fs, 2);
    return s.str();
}

} // namespace

TEST(AmorphousCell, InputFileOfOneKindAtBothRotationSteps)
{
    AmorphousCell cell;
    cell.kinds.push_back({Chain(752.75), "/data/Polymer/polymer", "pe100", "4"});
    EXPECT_NEAR(cell.CubeEdge(), 21.5443, 5e-5);
    EXPECT_EQ(cell.InputText(), "300\n0.5\n1\n6\n21.5443\n21.5443\n1\npe100 4 /data/Polymer/polymer\\\n");
    cell.rotationStep = 120.0;
    EXPECT_EQ(cell.InputText().substr(0, 11), "300\n0.5\n1\n3");

    // A count typed "5abc" counts 5; one below 1 counts 1.
    const struct {
        const char* typed;
        int count;
    } counts[] = {{"5abc", 5}, {"0", 1}, {"-3", 1}, {"x", 1}, {"26", 26}};
    for (const auto& c : counts)
        EXPECT_EQ(AmorphousCell::ChainCount(c.typed), c.count) << c.typed;

    // 6.022e4 g/mol at 1 g/cm³ is a cube of 100000 Å³.
    AmorphousCell heavy;
    heavy.density = 1.0;
    heavy.kinds.push_back({Chain(6.022e4), "/p", "big", "1"});
    EXPECT_NEAR(heavy.CubeEdge(), 46.4159, 5e-5);
}

TEST(AmorphousCell, InputNumbersIgnoreACommaLocale)
{
    AmorphousCell cell;
    cell.density = 0.75;
    cell.kinds.push_back({Chain(752.75), "/p", "pe", "1"});
    const std::string expected = cell.InputText();
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!old)
        GTEST_SKIP() << "no comma locale here";
    const std::string text = cell.InputText();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("0.75"), std::string::npos);
}

TEST(AmorphousCell, PrepareRefusesLongFoldersAndRemovesTheLastResult)
{
    testing_support::TempEnvironment env;
    AmorphousCell cell;
    EXPECT_EQ(cell.Prepare(env.Path("work"), env.Path("prog")), AmorphousCell::kNoKinds);
    cell.kinds.push_back({Chain(100.0), env.Path("work/polymer"), "pe", "1"});
    std::string longFolder = env.Path("deep");
    while (longFolder.size() <= AmorphousCell::kMaxFolder)
        longFolder += "/abcdefgh";
    EXPECT_EQ(cell.Prepare(longFolder, env.Path("prog")), AmorphousCell::kFolderTooLong);
    EXPECT_EQ(cell.Prepare(env.Path("work"), longFolder), AmorphousCell::kFolderTooLong);
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(longFolder, ec));

    // A result of an earlier run is gone before the builder runs.
    env.WriteFile("work/tmp/acell_a.bdl", CellText());
    ASSERT_EQ(cell.Prepare(env.Path("work"), env.Path("prog")), AmorphousCell::kDone);
    EXPECT_FALSE(std::filesystem::exists(env.Path("work/tmp/acell_a.bdl")));
    EXPECT_EQ(env.ReadFile(env.Path("work/ql.aci")), cell.InputText());

    // The chain file is missing: the builder's code, and no result to read.
    EXPECT_EQ(cell.Run(), AmorphousCell::kBuilderFailed);
    EXPECT_NE(cell.BuilderCode(), 0);
    velt::db::KesDbMolCrystal result;
    EXPECT_EQ(cell.ReadResult(result), AmorphousCell::kResultUnreadable);
}

TEST(AmorphousCell, ReadCellReplacesTheDocumentsSystem)
{
    testing_support::TempEnvironment env;
    AmorphousCell cell;
    cell.kinds.push_back({Chain(12.0), env.Path("work/polymer"), "pe100", "1"});
    ASSERT_EQ(cell.Prepare(env.Path("work"), env.Path("prog")), AmorphousCell::kDone);
    env.WriteFile("work/tmp/acell_a.bdl", CellText().substr(0, 70));
    velt::db::KesDbMolCrystal result;
    EXPECT_EQ(cell.ReadResult(result), AmorphousCell::kResultUnreadable) << "a cut cell is no result";
    env.WriteFile("work/tmp/acell_a.bdl", CellText());
    ASSERT_EQ(cell.ReadResult(result), AmorphousCell::kDone);

    velt::doc::CZepDoc doc;
    AmorphousCell::Apply(doc, result);
    EXPECT_DOUBLE_EQ(doc.GetSystem().a, 21.5);
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 1);
    ASSERT_EQ(doc.m_molTypes.Length(), 1);
    EXPECT_TRUE(doc.IsModified());
}

namespace {

// The longest and shortest bond of every molecule of a system whose
// positions are fractions of its cell (cell) or Å (no cell).
std::pair<double, double> BondRange(const velt::db::KesDbMolCrystal* cell, const velt::db::DbMolecule& m)
{
    double h[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (cell)
        cell->GetHmatrix(h);
    double shortest = 1e300, longest = 0;
    for (int i = 0; i < m.GetBondCount(); ++i) {
        const velt::db::DbBondV* bond = m.GetBondAt(i);
        const Vertex3D d = m.GetAtomAt(bond->atom2 - 1)->position - m.GetAtomAt(bond->atom1 - 1)->position;
        const double x = h[0][0] * d.x + h[0][1] * d.y + h[0][2] * d.z, y = h[1][0] * d.x + h[1][1] * d.y + h[1][2] * d.z,
                     z = h[2][0] * d.x + h[2][1] * d.y + h[2][2] * d.z;
        const double length = std::sqrt(x * x + y * y + z * z);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
    }
    return {shortest, longest};
}

} // namespace

TEST(AmorphousCell, ShippedChainsAndTemplatesAreWhole)
{
    // The chains the amorphous cell wizard lists on a fresh install: each
    // reads with the wizard's reader, has its rotatable-bond list beside it
    // and bonds of C-H to C-C length.
    const std::string polymer = std::string(VELT_SOURCE_DIR) + "/data/Polymer";
    const std::vector<std::string> chains = ListFileTitles(polymer + "/polymer", ".mol");
    EXPECT_EQ(chains, (std::vector<std::string> {"PE50", "PP30", "PS20"}));
    for (const std::string& name : chains) {
        velt::db::KesDbMolecule chain;
        ASSERT_TRUE(LoadComponentMolecule(ComponentFilePath(polymer + "/polymer", name, ".mol"), name, chain)) << name;
        EXPECT_GT(chain.GetAtomCount(), 250) << name;
        const auto [shortest, longest] = BondRange(nullptr, chain);
        EXPECT_GT(shortest, 1.07) << name;
        EXPECT_LT(longest, 1.55) << name;
        EXPECT_TRUE(std::filesystem::exists(polymer + "/rblist/rblist_" + name + ".dat")) << name;
    }

    // The cell templates: whole cells of those chains at their densities.
    const std::string folder = std::string(VELT_SOURCE_DIR) + "/data/Template/Polymers";
    const std::vector<std::string> templates = ListFileTitles(folder, ".bdl");
    EXPECT_GE(templates.size(), 2u);
    for (const std::string& name : templates) {
        velt::db::KesDbMolCrystal cell;
        ASSERT_TRUE(LoadCrystalFile(ComponentFilePath(folder, name, ".bdl"), cell)) << name;
        ASSERT_GE(cell.GetMolCount(), 3) << name;
        for (int m = 0; m < cell.GetMolCount(); ++m) {
            const auto [shortest, longest] = BondRange(&cell, *cell.GetMolAt(m));
            // Relaxed in the OPLS-AA model, a backbone bond at a branching
            // carbon (polypropylene's, polystyrene's) holds against its
            // angles and 1-4 pairs at up to 1.56 Å.
            EXPECT_GT(shortest, 1.07) << name << " molecule " << m;
            EXPECT_LT(longest, 1.57) << name << " molecule " << m;
        }
        const double density = cell.GetMass() / 6.0221415e23 / (cell.a * cell.b * cell.c * 1e-24);
        EXPECT_GT(density, 0.8) << name;
        EXPECT_LT(density, 1.1) << name;
    }
}

} // namespace building_test

namespace building_test {

TEST(AmorphousCell, TheBuiltCellIsACubeThatACubicOutputTakes)
{
    // Two shipped PE50 chains at 0.85 g/cm³: the builder's own c comes out a
    // few parts in 100,000 off the wizard's cube edge; the document gets a
    // cube, which the check of a cubic output takes.
    testing_support::TempEnvironment env;
    AmorphousCell cell;
    velt::db::KesDbMolCrystal built;
    ASSERT_NO_FATAL_FAILURE(BuildShippedChainCell(env, "PE50", "2", 0.85, cell, built));
    EXPECT_NEAR(built.c, built.a, 1e-4 * built.a);

    velt::doc::CZepDoc doc;
    AmorphousCell::Apply(doc, built);
    const velt::db::KesDbMolCrystal& system = doc.GetSystem();
    EXPECT_EQ(system.a, built.a);
    EXPECT_EQ(system.b, system.a);
    EXPECT_EQ(system.c, system.a);
    EXPECT_NEAR(system.a, cell.CubeEdge(), 1e-4);
    doc.m_outputValue2 = 1; // an output that needs a cubic cell
    testing_support::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(doc.CheckConditions());
    EXPECT_TRUE(boxes.Shown().empty());

    // A cell far from a cube stays as the builder made it.
    velt::db::KesDbMolCrystal odd = built;
    odd.c = 1.01 * built.a;
    velt::doc::CZepDoc other;
    AmorphousCell::Apply(other, odd);
    EXPECT_EQ(other.GetSystem().c, odd.c);
}

} // namespace building_test
