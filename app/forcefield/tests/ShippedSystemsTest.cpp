// The molecules the cell builders offer, the shipped ionic crystal and the
// shipped polymer templates, given their potentials by the shipped priority
// rules as the Apply Rules buttons give them: each gets a library made for
// it, complete, or is named as left without one; and each library runs on
// the engine in a small system.
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "VeltBuilding/ComponentFiles.h"

#include "Dynacore/Dynacore.h"
#include "DocFixtures.h"
#include "FfTestSupport.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDocument/ZepSettings.h"
#include "platform/File.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;
using namespace velt::ff;
using namespace ff_test;

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(VELT_SHIPPED_POTLIB) + "/..";

struct ShippedMolecule {
    const char* file; // in data/MolDB
    const char* library; // what the rules give it, both pages
    double density; // g/cm3 of the test box: about half the liquid's
    double temperature; // K
};

// The builders' molecules, each a few dozen in a box well below its liquid
// density, where a grid of copies has room for every orientation.
const ShippedMolecule kMolecules[] = {
    {"Methane", "Alkane", 0.2, 110.0},     {"Ethane", "Alkane", 0.25, 180.0},
    {"Methanol", "Methanol", 0.35, 298.0}, {"Benzene", "Benzene", 0.35, 298.0},
    {"Carbon dioxide", "CO2", 0.45, 250.0}, {"Nitrogen", "Nitrogen", 0.35, 77.0},
    {"Water", "Water", 0.45, 298.0},
};

// n^3 copies of the molecule on a grid in a cube of that density.
bool FillMoleculeBox(KesDbMolCrystal& sys, const std::string& title, int n, double density)
{
    KesDbMolecule m("");
    if (!velt::building::LoadComponentMolecule(kData + "/MolDB/" + title + ".mol", title, m))
        return false;
    m.AtZero();
    const double edge = std::cbrt(n * n * n * m.GetMass() / 0.60221408 / density);
    sys.a = sys.b = sys.c = edge;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                auto* copy = new KesDbMolecule(m);
                for (int a = 0; a < copy->GetAtomCount(); ++a) {
                    Vertex3D& p = copy->GetAtomAt(a)->position;
                    p = Vertex3D((i + 0.5) / n + p.x / edge, (j + 0.5) / n + p.y / edge, (k + 0.5) / n + p.z / edge);
                }
                sys.AppendMol(copy);
            }
    sys.UpdateMolTypeList();
    return true;
}

// Apply Rules on every row of both pages, as the wizard's buttons do.
void ApplyRulesEverywhere(CZepDoc& doc)
{
    for (bool intra : {true, false}) {
        PotEntryPageModel page(doc, intra, true);
        page.Fill();
        std::vector<int> rows(static_cast<std::size_t>(page.GetCount()));
        std::iota(rows.begin(), rows.end(), 0);
        page.ApplyRules(rows);
    }
}

// Every row of both pages has a library with every term found.
testing::AssertionResult Complete(const CZepDoc& doc)
{
    for (BOOL intra : {TRUE, FALSE}) {
        const int rows = intra ? doc.m_intraCount : doc.m_interCount;
        for (int r = 0; r < rows; ++r) {
            PotAssignStats stats;
            const CString lib = intra ? GetIntraLibName(doc, r) : GetInterLibName(doc, r);
            if (lib == kDontUse || !WriteAssignmentReport(doc, r, intra, nullptr, stats))
                return testing::AssertionFailure() << (intra ? "intra" : "inter") << " row " << r << " " << lib.str()
                                                   << " " << FormatAssignmentProgress(stats).str();
        }
    }
    return testing::AssertionSuccess();
}

class ShippedSystems : public PotLibRootsTest {
protected:
    void SetUp() override
    {
        PotLibRootsTest::SetUp();
        doc_test::LoadZepStrings();
        g_bPot3 = FALSE;
        KesEnv::SetDir(5, kShippedPotLib.c_str());
    }
    void TearDown() override
    {
        platform::SetCurrentResources(nullptr);
        PotLibRootsTest::TearDown();
    }

    // Saves, converts and runs the document for steps at temperature;
    // the trajectory's head with its monitored series, or a failure.
    testing::AssertionResult Run(CZepDoc& doc, const std::string& name, double temperature, int steps, KesDbSim& sim)
    {
        doc.SetEnsemble(1);
        doc.SetTemperature(temperature);
        doc.SetTimeStep(1.0);
        doc.SetTotalSteps(steps);
        doc.SetFirstOutputStep(steps / 10);
        doc.SetLastOutputStep(steps);
        doc.SetOutputInterval(steps / 10);
        const std::string folder = env.Path("runs/" + name);
        fs::create_directories(folder);
        if (!doc.OnSaveDocument((folder + "/run.zep").c_str()))
            return testing::AssertionFailure() << "not saved";
        CnvExp cnv;
        if (cnv.Convert("run", folder.c_str(), folder.c_str(), kShippedPotLib.c_str(), ".zep", ".exp", ".rst",
                        "functype.dat") != 0)
            return testing::AssertionFailure() << cnv.GetErrorText().str();
        const auto back = fs::current_path();
        fs::current_path(folder);
        const int rc = MDMAIN("run", 3);
        fs::current_path(back);
        std::string errors, status;
        platform::ReadWholeFile(folder + "/run.err", errors);
        platform::ReadWholeFile(folder + "/run.sts", status);
        if (rc != 0 || status.find(EngineFiles::kNormalEndMarker) == std::string::npos)
            return testing::AssertionFailure() << "code " << rc << ": " << errors;
        CFile64 file;
        if (!file.Open((folder + "/run.sim").c_str(), CFile::modeRead))
            return testing::AssertionFailure() << "no trajectory";
        sim.ReadHead(&file);
        return testing::AssertionSuccess();
    }

    // A shipped polymer template in a document, its potentials given by the
    // rules; the message boxes hold what Apply Rules showed.
    testing::AssertionResult OpenTemplateWithRules(const std::string& name, CZepDoc& doc)
    {
        KesDbMolCrystal cell;
        if (!velt::building::LoadCrystalFile(kData + "/Template/Polymers/" + name + ".bdl", cell))
            return testing::AssertionFailure() << "cannot read the template " << name;
        if (doc.SetSystemFromCrystal(cell) == 0)
            return testing::AssertionFailure() << "the template " << name << " gave no system";
        AssignAllPotentials(doc);
        boxes.Clear();
        ApplyRulesEverywhere(doc);
        return testing::AssertionSuccess();
    }

    testing_support::ScriptedMessageBoxes boxes;
};

} // namespace

// Each molecule the builders list, and the NaCl crystal, gets the library
// made for it on both pages, complete and without a message; rigid water
// and the constrained CO2 and N2 count as complete.
TEST_F(ShippedSystems, RulesGiveEveryBuilderMoleculeAndNaClACompleteLibrary)
{
    for (const ShippedMolecule& m : kMolecules) {
        SCOPED_TRACE(m.file);
        KesDbMolCrystal sys;
        ASSERT_TRUE(FillMoleculeBox(sys, m.file, 2, m.density));
        CZepDoc doc;
        ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
        AssignAllPotentials(doc);
        boxes.Clear();
        ApplyRulesEverywhere(doc);
        EXPECT_TRUE(boxes.ShownIds().empty()) << boxes.ShownIds().front();
        ASSERT_EQ(1, doc.m_intraCount);
        EXPECT_EQ(CString(m.library), GetIntraLibName(doc, 0));
        EXPECT_EQ(CString(m.library), GetInterLibName(doc, 0));
        EXPECT_TRUE(Complete(doc));
    }

    KesDbMolCrystal nacl;
    ASSERT_TRUE(velt::building::LoadCrystalFile(kData + "/McrDB/Ionic/NaCl.bdl", nacl));
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(nacl));
    AssignAllPotentials(doc);
    boxes.Clear();
    ApplyRulesEverywhere(doc);
    EXPECT_TRUE(boxes.ShownIds().empty());
    ASSERT_EQ(3, doc.m_interCount); // Na-Na, Na-Cl, Cl-Cl
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(CString("NaCl"), GetInterLibName(doc, r)) << r;
    EXPECT_TRUE(Complete(doc));
}

// Rigid water's entry needs no bonded term: its row shows it complete.
TEST_F(ShippedSystems, RigidWaterShowsComplete)
{
    KesDbMolCrystal sys;
    ASSERT_TRUE(FillMoleculeBox(sys, "Water", 2, 0.5));
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
    AssignAllPotentials(doc);
    PotEntryPageModel intra(doc, true, true);
    intra.Fill();
    boxes.Clear();
    ASSERT_TRUE(intra.ApplyRules({0}));
    EXPECT_EQ(2, GetPotKind(doc, 0));
    EXPECT_EQ(CString("100% (0/0)"), intra.GetRow(0).coverage);
    EXPECT_TRUE(boxes.ShownIds().empty());
}

// The polymer templates: polyethylene and polypropylene take the alkane
// library, polystyrene the one made for aliphatic and aromatic carbons,
// each complete, and no ring carbon gets an alkane term.
TEST_F(ShippedSystems, RulesGiveThePolymerTemplatesLibrariesMadeForTheirCarbons)
{
    for (const char* name : {"Polyethylene", "Polypropylene", "Polystyrene"}) {
        SCOPED_TRACE(name);
        CZepDoc doc;
        ASSERT_TRUE(OpenTemplateWithRules(name, doc));
        EXPECT_TRUE(boxes.ShownIds().empty());
        const CString expected = std::string(name) == "Polystyrene" ? "Polystyrene" : "Alkane";
        for (int r = 0; r < doc.m_intraCount; ++r)
            EXPECT_EQ(expected, GetIntraLibName(doc, r)) << r;
        EXPECT_TRUE(Complete(doc));
    }

    // Every bond between two ring carbons of a polystyrene chain holds the
    // aromatic length, every other C-C bond an aliphatic one.
    CZepDoc doc;
    ASSERT_TRUE(OpenTemplateWithRules("Polystyrene", doc));
    const MolTypeRec* type = GetIntraMolType(doc, 0);
    ASSERT_NE(nullptr, type);
    std::vector<int> neighbours(static_cast<std::size_t>(type->atoms) + 1, 0);
    for (const MolTypeBond* b = type->bondList.head; b; b = b->next) {
        ++neighbours[static_cast<std::size_t>(b->atom1)];
        ++neighbours[static_cast<std::size_t>(b->atom2)];
    }
    const PotAssignLib* lib = doc.m_tree1.head;
    while (lib && lib->id != GetPotEntry(doc, 0)->libIndex)
        lib = lib->next;
    ASSERT_NE(nullptr, lib);
    int ring = 0, chain = 0;
    for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next) {
        if (f->atomCount != 2)
            continue;
        for (const PotAssignTerm* t = f->groups.head->terms.head; t; t = t->next) {
            const int a = t->atoms[0], b = t->atoms[1];
            if (type->atoms < a || type->atoms < b || neighbours[std::size_t(a)] == 1 || neighbours[std::size_t(b)] == 1)
                continue; // C-H
            ASSERT_TRUE(t->ownParams);
            const bool aromatic = neighbours[std::size_t(a)] == 3 && neighbours[std::size_t(b)] == 3;
            EXPECT_DOUBLE_EQ(aromatic ? 1.40 : (neighbours[std::size_t(a)] == 4 && neighbours[std::size_t(b)] == 4 ? 1.529 : 1.51),
                             t->params[1]);
            ++(aromatic ? ring : chain);
        }
    }
    EXPECT_EQ(6 * 20, ring); // 20 rings
    EXPECT_GT(chain, 2 * 20);
}

// A molecule no library is made for (ethyne's carbons have two neighbours)
// is left without one on both pages, and Apply Rules names its rows.
TEST_F(ShippedSystems, RulesNameTheRowsTheyLeaveWithoutALibrary)
{
    KesDbMolCrystal sys;
    sys.a = sys.b = sys.c = 20.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    auto* m = new KesDbMolecule("Ethyne");
    m->SetName("Ethyne");
    m->AppendAtom(doc_test::Atom("H   ", 0.5, 0.5, 0.5 - 0.083, 1.008, 0.0));
    m->AppendAtom(doc_test::Atom("C   ", 0.5, 0.5, 0.5 - 0.030, 12.011, 0.0));
    m->AppendAtom(doc_test::Atom("C   ", 0.5, 0.5, 0.5 + 0.030, 12.011, 0.0));
    m->AppendAtom(doc_test::Atom("H   ", 0.5, 0.5, 0.5 + 0.083, 1.008, 0.0));
    m->AppendBond(new DbBondV("1 ", 1, 2));
    m->AppendBond(new DbBondV("3 ", 2, 3));
    m->AppendBond(new DbBondV("1 ", 3, 4));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    sys.AppendMol(m);
    sys.UpdateMolTypeList();
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
    AssignAllPotentials(doc);
    for (bool intra : {true, false}) {
        PotEntryPageModel page(doc, intra, true);
        page.Fill();
        boxes.Clear();
        ASSERT_TRUE(page.ApplyRules({0}));
        EXPECT_EQ(CString(""), page.GetRow(0).library);
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {kMsgNoRuleFits});
        EXPECT_NE(std::string::npos, boxes.Shown()[0].text.str().find(page.GetRow(0).label.str()))
            << boxes.Shown()[0].text.str();
    }
}

// Each new library runs on the engine: a few dozen molecules at their
// temperature (or the NaCl crystal at 300 K) for 300 steps of 1 fs end
// normally, and the thermostat holds the temperature.
TEST_F(ShippedSystems, EachLibraryRunsOnTheEngine)
{
    auto check = [&](CZepDoc& doc, const std::string& name, double temperature, KesDbSim& sim) {
        ASSERT_TRUE(Run(doc, name, temperature, 300, sim)) << name;
        const std::vector<float>& t = sim.monitor[0];
        ASSERT_EQ(10u, t.size()) << name;
        for (float v : t)
            EXPECT_LT(v, 2.0 * temperature) << name;
        EXPECT_NEAR(t.back(), temperature, 0.35 * temperature) << name;
        std::printf("%s: %d atoms, T %.0f .. %.0f K, potential energy %.6g .. %.6g J\n", name.c_str(),
                    sim.atomCount, t.front(), t.back(), sim.monitor[13].front(), sim.monitor[13].back());
    };
    for (const ShippedMolecule& m : kMolecules) {
        KesDbMolCrystal sys;
        ASSERT_TRUE(FillMoleculeBox(sys, m.file, 3, m.density));
        CZepDoc doc;
        ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
        doc.SetInterCutoff(std::min(9.0, 0.45 * sys.a));
        AssignAllPotentials(doc);
        ApplyRulesEverywhere(doc);
        ASSERT_TRUE(Complete(doc)) << m.file;
        KesDbSim sim;
        check(doc, m.file, m.temperature, sim);
    }

    {
        // One chain of syndiotactic polystyrene as Chainforge ships it.
        KesDbMolecule chain("");
        ASSERT_TRUE(velt::building::LoadComponentMolecule(kData + "/Polymer/polymer/PS20.mol", "PS20", chain));
        chain.AtZero();
        KesDbMolCrystal sys;
        sys.a = sys.b = sys.c = 80.0;
        sys.alpha = sys.beta = sys.gamma = 90.0;
        for (int a = 0; a < chain.GetAtomCount(); ++a) {
            Vertex3D& p = chain.GetAtomAt(a)->position;
            p = Vertex3D(0.5 + p.x / sys.a, 0.5 + p.y / sys.b, 0.5 + p.z / sys.c);
        }
        sys.AppendMol(new KesDbMolecule(chain));
        sys.UpdateMolTypeList();
        CZepDoc doc;
        ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
        doc.SetInterCutoff(9.0);
        AssignAllPotentials(doc);
        ApplyRulesEverywhere(doc);
        ASSERT_EQ(CString("Polystyrene"), GetIntraLibName(doc, 0));
        ASSERT_TRUE(Complete(doc));
        KesDbSim sim;
        check(doc, "PS20", 300.0, sim);
    }

    KesDbMolCrystal nacl;
    ASSERT_TRUE(velt::building::LoadCrystalFile(kData + "/McrDB/Ionic/NaCl.bdl", nacl));
    CZepDoc doc;
    doc.SetCellRepeat(3, 3, 3);
    ASSERT_NE(0, doc.SetSystemFromCrystal(nacl));
    doc.SetInterCutoff(8.0);
    AssignAllPotentials(doc);
    ApplyRulesEverywhere(doc);
    ASSERT_TRUE(Complete(doc));
    KesDbSim sim;
    check(doc, "NaCl", 300.0, sim);
    // The crystal holds together near its lattice energy, -787 kJ/mol a
    // formula unit as measured (the stored energy is in J for the cell).
    ASSERT_EQ(216, sim.atomCount);
    EXPECT_NEAR(sim.monitor[13].back() / 108.0 * 6.02214076e20, -787.0, 20.0);
}
