// The molecules the cell builders offer, the shipped ionic crystal and the
// shipped polymer templates, given their potentials by the shipped priority
// rules as the Apply Rules buttons give them: each gets a library made for
// it, complete, or is named as left without one; and each library runs on
// the engine in a small system.
#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/CrossRowCheck.h"
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "VeltBuilding/ComponentFiles.h"

#include "Dynacore/Dynacore.h"
#include "DocFixtures.h"
#include "FfTestSupport.h"
#include "ShippedMolecules.h"
#include "ShippedSalt.h"
#include "VeltBS/CFile64.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDocument/ZepSettings.h"
#include "platform/File.h"
#include "platform/NumericLocale.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>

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

using bench::FillMoleculeBox;

// One molecule of each kind, side by side along a in a 20 A cube, each its
// own molecule type in that order: a builder's molecule by its title in
// MolDB, or an argon atom ("Ar") or an ion ("Na", "Cl").
bool Mixture(KesDbMolCrystal& sys, const std::vector<const char*>& titles)
{
    sys.a = sys.b = sys.c = 20.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    const double step = 1.0 / static_cast<double>(titles.size());
    for (const char* title : titles) {
        const double x = (static_cast<double>(sys.GetMolCount()) + 0.5) * step;
        const struct {
            const char* title;
            double mass, charge;
        } singles[] = {{"Ar", 39.948, 0.0}, {"Na", 22.99, 1.0}, {"Cl", 35.45, -1.0}};
        auto* m = new KesDbMolecule(title);
        bool single = false;
        for (const auto& one : singles)
            if (std::string(title) == one.title) {
                m->SetName(title);
                m->AppendAtom(doc_test::Atom((std::string(title) + "  ").c_str(), x, 0.5, 0.5, one.mass, one.charge));
                m->UpdateAtomTypeList();
                single = true;
            }
        if (!single) {
            if (!velt::building::LoadComponentMolecule(kData + "/MolDB/" + title + ".mol", title, *m)) {
                delete m;
                return false;
            }
            m->AtZero();
            for (int a = 0; a < m->GetAtomCount(); ++a) {
                Vertex3D& p = m->GetAtomAt(a)->position;
                p = Vertex3D(x + p.x / sys.a, 0.5 + p.y / sys.b, 0.5 + p.z / sys.c);
            }
        }
        sys.AppendMol(m);
    }
    sys.UpdateMolTypeList();
    return true;
}

// A document of such a mixture, its table made and assigned as a new
// input's is, before any library is chosen.
testing::AssertionResult MixtureDoc(CZepDoc& doc, const std::vector<const char*>& titles)
{
    KesDbMolCrystal sys;
    if (!Mixture(sys, titles))
        return testing::AssertionFailure() << "cannot read the shipped molecules";
    if (doc.SetSystemFromCrystal(sys) == 0)
        return testing::AssertionFailure() << "the mixture gave no system";
    AssignAllPotentials(doc);
    return testing::AssertionSuccess();
}

// The global kind number of the atom name in the molecule type at that
// place of the document; 0 when there is none.
int KindOf(const CZepDoc& doc, int type, const char* name)
{
    const MolTypeRec* t = doc.GetMolType(type);
    for (int k = 1; t && k <= t->atomKinds; ++k) {
        const int global = GetKindOffset(doc, t) + k;
        CString kindName(GetKindAtom(doc, global)->name);
        kindName.Trim();
        if (kindName == name)
            return global;
    }
    return 0;
}

// The values of the pair of two kinds in an intermolecular row's function
// of that type; empty when the row has none for it.
std::vector<double> PairValues(const CZepDoc& doc, int row, int funcType, int a, int b)
{
    const PotTableEntry* e = GetInterEntry(doc, row);
    for (const PotAssignLib* l = doc.m_tree2.head; e && l; l = l->next)
        for (const PotAssignFunc* f = l->funcs.head; l->id == e->libIndex && f; f = f->next)
            for (const PotAssignGroup* g = f->groups.head; f->kind == funcType && g; g = g->next)
                for (const PotAssignTerm* t = g->terms.head; g->id == e->index && t; t = t->next)
                    if (std::minmax(t->atoms[0], t->atoms[1]) == std::minmax(a, b) && t->ownParams)
                        return std::vector<double>(t->params, t->params + f->paramCount);
    return {};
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

    // Saves the document as name.zep in the folder, and converts it to the
    // engine's input name.exp beside it.
    testing::AssertionResult SaveAndConvert(CZepDoc& doc, const std::string& folder, const char* name)
    {
        fs::create_directories(folder);
        if (!doc.OnSaveDocument((folder + "/" + name + ".zep").c_str()))
            return testing::AssertionFailure() << "not saved";
        CnvExp cnv;
        if (cnv.Convert(name, folder.c_str(), folder.c_str(), kShippedPotLib.c_str(), ".zep", ".exp", ".rst",
                        "functype.dat") != 0)
            return testing::AssertionFailure() << cnv.GetErrorText().str();
        return testing::AssertionSuccess();
    }

    // The shipped NaCl crystal repeated 3 x 3 x 3 (216 ions), cut-off 8 A,
    // its potentials given by the rules, complete.
    testing::AssertionResult SaltByTheRules(CZepDoc& doc)
    {
        KesDbMolCrystal nacl;
        if (!velt::building::LoadCrystalFile(kData + "/McrDB/Ionic/NaCl.bdl", nacl))
            return testing::AssertionFailure() << "cannot read the shipped NaCl crystal";
        doc.SetCellRepeat(3, 3, 3);
        if (doc.SetSystemFromCrystal(nacl) == 0)
            return testing::AssertionFailure() << "the crystal gave no system";
        doc.SetInterCutoff(8.0);
        AssignAllPotentials(doc);
        ApplyRulesEverywhere(doc);
        return Complete(doc);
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
        if (testing::AssertionResult saved = SaveAndConvert(doc, folder, "run"); !saved)
            return saved;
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

    // Saves, converts and checks the document as it stands (Check Run);
    // the check's message, or a failure.
    testing::AssertionResult Check(CZepDoc& doc, const std::string& name, std::string& msg)
    {
        const std::string folder = env.Path("checks/" + name);
        fs::create_directories(folder);
        if (!doc.OnSaveDocument((folder + "/check.zep").c_str()))
            return testing::AssertionFailure() << "not saved";
        CnvExp cnv;
        cnv.SetRunMode(2);
        if (cnv.Convert("check", folder.c_str(), folder.c_str(), kShippedPotLib.c_str(), ".zep", ".exp", ".rst",
                        "functype.dat") != 0)
            return testing::AssertionFailure() << cnv.GetErrorText().str();
        const auto back = fs::current_path();
        fs::current_path(folder);
        const int rc = MDMAIN("check", 5);
        fs::current_path(back);
        std::string errors;
        platform::ReadWholeFile(folder + "/check.err", errors);
        platform::ReadWholeFile(folder + "/check.msg", msg);
        if (rc != 0)
            return testing::AssertionFailure() << "code " << rc << ": " << errors;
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

    // The trace of an intermolecular row, as Show Trace writes it; empty
    // when it could not be written.
    std::string InterTrace(const CZepDoc& doc, int row)
    {
        const std::string path = env.Path("row" + std::to_string(row) + ".tre");
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f)
            return {};
        {
            FileStream out(f, 4096);
            PotAssignStats stats;
            WriteAssignmentReport(doc, row, FALSE, &out, stats);
        }
        std::fclose(f);
        std::string text;
        platform::ReadWholeFile(path, text);
        return text;
    }

    testing_support::ScriptedMessageBoxes boxes;
};

} // namespace

// Each molecule the builders list, and the NaCl crystal, gets the library
// made for it on both pages, complete and without a message (the crystal,
// without water, the model made for the ionic solid and its melt); rigid
// water and the constrained CO2 and N2 count as complete.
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
        EXPECT_EQ(CString("NaCl-RockSalt"), GetInterLibName(doc, r)) << r;
    EXPECT_TRUE(Complete(doc));
}

namespace {

std::string TypeName(const MolTypeRec* type)
{
    CString name(type->name);
    name.Trim();
    return name.str();
}

} // namespace

// The rules give ions beside water the set made for ions in water, and the
// same ions without water the one made for the salt's crystal and melt; the
// set for ions in water chosen for ions alone says what it was made for.
TEST_F(ShippedSystems, RulesGiveIonsTheSaltModelOfTheirCompany)
{
    for (const bool water : {true, false}) {
        SCOPED_TRACE(water ? "with water" : "alone");
        CZepDoc doc;
        ASSERT_TRUE(water ? MixtureDoc(doc, {"Na", "Cl", "Water"}) : MixtureDoc(doc, {"Na", "Cl"}));
        ApplyRulesEverywhere(doc);
        const CString expected = water ? "NaCl" : "NaCl-RockSalt";
        // Na -- Na, Cl -- Cl and Na -- Cl; water's own rows come between.
        for (int r = 0; r < doc.m_interCount; ++r) {
            MolTypeRec *first = nullptr, *second = nullptr;
            ASSERT_TRUE(GetInterMolTypes(doc, r, first, second));
            const std::string a = TypeName(first), b = TypeName(second);
            if (a == "Water" || b == "Water")
                continue;
            EXPECT_EQ(expected, GetInterLibName(doc, r)) << a << " -- " << b;
            PotAssignStats stats;
            EXPECT_TRUE(WriteAssignmentReport(doc, r, FALSE, nullptr, stats)) << a << " -- " << b;
            EXPECT_EQ(0, FormatAssignmentProgress(stats).Find("100% (")) << a << " -- " << b;
            // The row's details say what the library given is made for.
            PotEntryPageModel page(doc, false, true);
            page.Fill();
            const char* madeFor = water ? "Made for: sodium and chloride ions in SPC/E water (the Water library)"
                                        : "Made for: the rock-salt crystal of sodium chloride and its melt, without "
                                          "water.\r\nAdjusted: Fumi and Tosi's model with each ion's radius 0.010 A "
                                          "smaller, this suite's";
            EXPECT_NE(std::string::npos, page.FormatDetails(r).str().find(madeFor)) << page.FormatDetails(r).str();
            EXPECT_EQ(water, page.FormatDetails(r).Find("Adjusted:") < 0) << page.FormatDetails(r).str();
        }
    }

    CZepDoc doc;
    ASSERT_TRUE(MixtureDoc(doc, {"Na", "Cl"}));
    ASSERT_EQ(3, doc.m_interCount);
    ASSERT_TRUE(SetInterLibrary(doc, 2, "NaCl", (kShippedPotLib + "/Samples").c_str()));
    PotEntryPageModel page(doc, false, true);
    page.Fill();
    EXPECT_EQ(CString("made for Sodium and chloride ions in SPC/E water (2/2)"), page.GetRow(2).coverage);
    // Each ion keeps its own parameters: Check Run has no site to name.
    EXPECT_TRUE(CrossRowWarnings(doc).empty());
}

// Polyethylene beside polystyrene: each chain takes its own library in its
// own row, and the pair of the two the two OPLS-AA models combined (the
// polystyrene library the rules would give it makes polyethylene's carbons
// aromatic ones). Chosen by hand, that library says what it is made for,
// and the trace says which library polyethylene takes on its own.
TEST_F(ShippedSystems, ACrossPairOfTwoModelsSaysWhichItTakes)
{
    KesDbMolCrystal cell, other;
    ASSERT_TRUE(velt::building::LoadCrystalFile(kData + "/Template/Polymers/Polyethylene.bdl", cell));
    ASSERT_TRUE(velt::building::LoadCrystalFile(kData + "/Template/Polymers/Polystyrene.bdl", other));
    for (int m = 0; m < other.GetMolCount(); ++m) {
        const auto* chain = dynamic_cast<const KesDbMolecule*>(other.GetMolAt(m));
        ASSERT_NE(nullptr, chain);
        cell.AppendMol(new KesDbMolecule(*chain));
    }
    cell.UpdateMolTypeList();
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(cell));
    AssignAllPotentials(doc);
    ApplyRulesEverywhere(doc);
    ASSERT_EQ(3, doc.m_interCount);
    EXPECT_EQ(CString("Alkane"), GetInterLibName(doc, 0));
    EXPECT_EQ(CString("Polystyrene"), GetInterLibName(doc, 1));
    EXPECT_EQ(CString("(geometric means)"), GetInterLibName(doc, 2));
    PotEntryPageModel page(doc, false, true);
    page.Fill();
    EXPECT_EQ(0, page.GetRow(0).coverage.Find("100%")) << page.GetRow(0).coverage.str();
    EXPECT_EQ(0, page.GetRow(1).coverage.Find("100%")) << page.GetRow(1).coverage.str();
    EXPECT_EQ(0, page.GetRow(2).coverage.Find("combined from Alkane and Polystyrene (")) << page.GetRow(2).coverage.str();
    // Polyethylene's carbon (Alkane: 0.066 kcal/mol, 3.50 A) with polystyrene's (0.070, 3.55).
    const std::vector<double> carbons = PairValues(doc, 2, 5, KindOf(doc, 0, "C"), KindOf(doc, 1, "C"));
    ASSERT_EQ(2u, carbons.size());
    EXPECT_NEAR(std::sqrt(0.066 * 0.070), carbons[0], 1e-12);
    EXPECT_NEAR(std::sqrt(3.50 * 3.55), carbons[1], 1e-12);

    ASSERT_TRUE(SetInterLibrary(doc, 2, "Polystyrene", (kShippedPotLib + "/Samples").c_str()));
    page.Fill();
    EXPECT_EQ(0, page.GetRow(2).coverage.Find("made for Polystyrene (")) << page.GetRow(2).coverage.str();
    MolTypeRec *first = nullptr, *second = nullptr;
    ASSERT_TRUE(GetInterMolTypes(doc, 2, first, second));
    const std::string text = InterTrace(doc, 2);
    EXPECT_NE(
        std::string::npos,
        text.find(" Library : Polystyrene (made for Polystyrene; " + TypeName(first) + " takes Alkane in its own row)"))
        << text;
}

// The models the libraries name: OPLS-AA weighs the pairs three bonds
// apart by half, and the rules give each molecule type the percentages of
// its library; rigid water's library states none, and its entry keeps the
// document's.
TEST_F(ShippedSystems, RulesGiveEachModelThe14PercentagesItsLibraryStates)
{
    const struct {
        const char* molecule;
        double percent; // both, Lennard-Jones and Coulomb
    } molecules[] = {{"Methane", 50}, {"Ethane", 50}, {"Methanol", 50}, {"Benzene", 50}, {"Water", 100}};
    for (const auto& m : molecules) {
        KesDbMolCrystal sys;
        ASSERT_TRUE(FillMoleculeBox(sys, m.molecule, 2, 0.3));
        CZepDoc doc;
        ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
        AssignAllPotentials(doc);
        ApplyRulesEverywhere(doc);
        EXPECT_EQ(m.percent, GetScalePercent1(doc, 0)) << m.molecule;
        EXPECT_EQ(m.percent, GetScalePercent2(doc, 0)) << m.molecule;
    }
    for (const char* name : {"Polyethylene", "Polypropylene", "Polystyrene"}) {
        CZepDoc doc;
        ASSERT_TRUE(OpenTemplateWithRules(name, doc));
        EXPECT_TRUE(boxes.ShownIds().empty()) << name;
        ASSERT_GT(doc.m_intraCount, 0) << name;
        for (int r = 0; r < doc.m_intraCount; ++r) {
            EXPECT_EQ(50.0, GetScalePercent1(doc, r)) << name << " row " << r;
            EXPECT_EQ(50.0, GetScalePercent2(doc, r)) << name << " row " << r;
        }
    }
}

namespace {

// The Lennard-Jones terms (form 5) the document's intermolecular entries
// hold, by the names of the two atom kinds (in order of the names):
// epsilon and sigma.
std::map<std::pair<std::string, std::string>, std::pair<double, double>> LennardJonesByNames(const CZepDoc& doc)
{
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> terms;
    auto name = [&](int kind) {
        CString n = GetKindAtom(doc, kind) ? GetKindAtom(doc, kind)->name : "?";
        n.Trim();
        return n.str();
    };
    for (const PotAssignLib* lib = doc.m_tree2.head; lib; lib = lib->next)
        for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next)
            if (f->kind == 5)
                for (const PotAssignGroup* g = f->groups.head; g; g = g->next)
                    for (const PotAssignTerm* t = g->terms.head; t; t = t->next)
                        if (t->ownParams)
                            terms[std::minmax(name(t->atoms[0]), name(t->atoms[1]))] = {t->params[0], t->params[1]};
    return terms;
}

} // namespace

// The shipped methanol's methyl hydrogens (H) carry the published model's
// Lennard-Jones term and its hydroxyl hydrogen (HO) none, so that it can
// form hydrogen bonds. A methanol whose hydroxyl hydrogen is called H like
// the others cannot be given that model by its names: the rules leave it
// without a library and say so, rather than give its hydroxyl hydrogen the
// methyl hydrogens' term.
TEST_F(ShippedSystems, MethanolsMethylHydrogensCarryTheirLennardJonesTermAndTheHydroxylOneNone)
{
    KesDbMolCrystal sys;
    ASSERT_TRUE(FillMoleculeBox(sys, "Methanol", 2, 0.35));
    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
    AssignAllPotentials(doc);
    boxes.Clear();
    ApplyRulesEverywhere(doc);
    EXPECT_TRUE(boxes.ShownIds().empty());
    ASSERT_TRUE(Complete(doc));
    const auto lj = LennardJonesByNames(doc);
    const struct {
        const char *a, *b; // in order of the names
        double epsilon, sigma; // kcal/mol, A; sigma unchecked where epsilon is 0
    } expected[] = {
        {"H", "H", 0.03, 2.5},       {"C", "H", 0.0444972, 2.95804}, {"H", "O", 0.0714143, 2.79285},
        {"C", "C", 0.066, 3.5},      {"O", "O", 0.17, 3.12},         {"C", "O", 0.105925, 3.30454},
        {"HO", "HO", 0.0, 0.0},      {"H", "HO", 0.0, 0.0},          {"C", "HO", 0.0, 0.0},
        {"HO", "O", 0.0, 0.0},
    };
    EXPECT_EQ(std::size(expected), lj.size());
    for (const auto& e : expected) {
        const auto found = lj.find({e.a, e.b});
        ASSERT_NE(lj.end(), found) << e.a << "-" << e.b;
        EXPECT_DOUBLE_EQ(e.epsilon, found->second.first) << e.a << "-" << e.b;
        if (e.epsilon > 0.0) {
            EXPECT_DOUBLE_EQ(e.sigma, found->second.second) << e.a << "-" << e.b;
        }
    }

    for (int m = 0; m < sys.GetMolCount(); ++m) {
        DbMolecule* mol = sys.GetMolAt(m);
        CString methyl;
        for (int a = 0; a < mol->GetAtomCount(); ++a)
            if (mol->GetAtomAt(a)->name.Left(1) == "H" && mol->GetAtomAt(a)->name.Left(2) != "HO")
                methyl = mol->GetAtomAt(a)->name;
        for (int a = 0; a < mol->GetAtomCount(); ++a)
            if (mol->GetAtomAt(a)->name.Left(2) == "HO")
                mol->GetAtomAt(a)->name = methyl;
        mol->UpdateAtomTypeList();
    }
    CZepDoc allH;
    ASSERT_NE(0, allH.SetSystemFromCrystal(sys));
    AssignAllPotentials(allH);
    boxes.Clear();
    ApplyRulesEverywhere(allH);
    EXPECT_EQ(CString(kDontUse), GetIntraLibName(allH, 0));
    EXPECT_EQ(CString(kDontUse), GetInterLibName(allH, 0));
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {kMsgNoRuleFits, kMsgNoRuleFits}));
}

namespace {

double Angle(const Vertex3D& a, const Vertex3D& b, const Vertex3D& c)
{
    const Vertex3D u = a - b, v = c - b;
    return std::acos(std::clamp((u.x * v.x + u.y * v.y + u.z * v.z) / std::sqrt(u.GetAbsolute2() * v.GetAbsolute2()),
                                -1.0, 1.0));
}

Vertex3D Cross(const Vertex3D& u, const Vertex3D& v)
{
    return Vertex3D(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}

// kcal/mol: the energy of one molecule of the first molecule type in the
// terms the document gives it, at the atom positions (A): its library's bond
// stretches, angles and cosine-series torsions, and the Lennard-Jones and
// Coulomb terms of its atoms three or more bonds apart, the 1-4 pairs
// weighted by the entry's percentages, as the engine weighs them.
double MoleculeEnergy(const CZepDoc& doc, const std::vector<Vertex3D>& r)
{
    const PotAssignLib* lib = doc.m_tree1.head;
    while (lib && lib->id != GetPotEntry(doc, 0)->libIndex)
        lib = lib->next;
    if (!lib)
        return 0.0;
    const double degree = std::acos(-1.0) / 180.0;
    double e = 0.0;
    for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next)
        for (const PotAssignGroup* g = f->groups.head; g; g = g->next)
            for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
                if (!t->ownParams)
                    continue;
                auto at = [&](int i) { return r[static_cast<std::size_t>(t->atoms[i] - 1)]; };
                const double* p = t->params;
                if (f->kind == 1) {
                    const double d = std::sqrt((at(0) - at(1)).GetAbsolute2()) - p[1];
                    e += p[0] * d * d;
                } else if (f->kind == 2) {
                    const double d = Angle(at(0), at(1), at(2)) - p[1] * degree;
                    e += p[0] * d * d;
                } else if (f->kind == 3) {
                    const Vertex3D n1 = Cross(at(1) - at(0), at(2) - at(1)), n2 = Cross(at(2) - at(1), at(3) - at(2));
                    const double c = (n1.x * n2.x + n1.y * n2.y + n1.z * n2.z) /
                        std::sqrt(n1.GetAbsolute2() * n2.GetAbsolute2());
                    e += p[0] + p[1] * c + p[2] * c * c + p[3] * c * c * c + p[4] * c * c * c * c;
                } else {
                    ADD_FAILURE() << "no energy for form " << f->kind;
                }
            }

    // The pair terms by global atom kinds, and whether Coulomb acts.
    std::map<std::pair<int, int>, std::pair<double, double>> lennardJones;
    bool coulomb = false;
    for (const PotAssignLib* l = doc.m_tree2.head; l; l = l->next)
        for (const PotAssignFunc* f = l->funcs.head; f; f = f->next) {
            coulomb = coulomb || f->kind == 8;
            if (f->kind == 5)
                for (const PotAssignGroup* g = f->groups.head; g; g = g->next)
                    for (const PotAssignTerm* t = g->terms.head; t; t = t->next)
                        if (t->ownParams)
                            lennardJones[std::minmax(t->atoms[0], t->atoms[1])] = {t->params[0], t->params[1]};
        }
    const MolTypeRec* type = GetIntraMolType(doc, 0);
    const int n = static_cast<int>(r.size()), offset = GetKindOffset(doc, type);
    std::vector<const MolTypeAtom*> atoms;
    for (const MolTypeAtom* a = type->atomList.head; a && static_cast<int>(atoms.size()) < n; a = a->next)
        atoms.push_back(a);
    std::vector<std::vector<int>> apart(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), 99));
    for (int i = 0; i < n; ++i)
        apart[std::size_t(i)][std::size_t(i)] = 0;
    for (const MolTypeBond* b = type->bondList.head; b; b = b->next)
        apart[std::size_t(b->atom1 - 1)][std::size_t(b->atom2 - 1)] = apart[std::size_t(b->atom2 - 1)][std::size_t(b->atom1 - 1)] = 1;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                apart[std::size_t(i)][std::size_t(j)] = std::min(apart[std::size_t(i)][std::size_t(j)],
                                                                 apart[std::size_t(i)][std::size_t(k)] + apart[std::size_t(k)][std::size_t(j)]);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const int bonds = apart[std::size_t(i)][std::size_t(j)];
            if (bonds < 3)
                continue;
            const double d = std::sqrt((r[std::size_t(i)] - r[std::size_t(j)]).GetAbsolute2());
            const auto lj = lennardJones.find(std::minmax(offset + atoms[std::size_t(i)]->kind, offset + atoms[std::size_t(j)]->kind));
            if (lj != lennardJones.end()) {
                const double s6 = std::pow(lj->second.second / d, 6);
                e += (bonds == 3 ? GetScalePercent1(doc, 0) / 100.0 : 1.0) * 4.0 * lj->second.first * (s6 * s6 - s6);
            }
            if (coulomb)
                e += (bonds == 3 ? GetScalePercent2(doc, 0) / 100.0 : 1.0) * 332.06371 * atoms[std::size_t(i)]->charge *
                    atoms[std::size_t(j)]->charge / d;
        }
    return e;
}

} // namespace

// Each molecule the builders offer starts at rest in the terms its library
// gives it: no bond, angle, torsion or pair of atoms three or more bonds
// apart pulls on an atom. (A benzene whose ring is 0.01 A narrower than
// that breathes in step with every other ring of the box and swings the
// pressure by GPa; its ring bonds rest at 1.409 A, where the stretch
// holds against the half-weighted push of the para carbons.) Where a
// library's angles cannot all be met at once, as a methyl group's H-C-H
// and H-C-X, the molecule sits where their pulls cancel.
TEST_F(ShippedSystems, EveryBuilderMoleculeStartsAtRestInItsLibrarysTerms)
{
    for (const ShippedMolecule& m : kMolecules) {
        SCOPED_TRACE(m.file);
        KesDbMolecule molecule("");
        ASSERT_TRUE(velt::building::LoadComponentMolecule(kData + "/MolDB/" + m.file + ".mol", m.file, molecule));
        std::vector<Vertex3D> r;
        for (int a = 0; a < molecule.GetAtomCount(); ++a)
            r.push_back(molecule.GetAtomAt(a)->position);
        KesDbMolCrystal sys;
        ASSERT_TRUE(FillMoleculeBox(sys, m.file, 1, m.density));
        CZepDoc doc;
        ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
        AssignAllPotentials(doc);
        ApplyRulesEverywhere(doc);
        ASSERT_TRUE(Complete(doc));
        ASSERT_EQ(molecule.GetAtomCount(), GetIntraMolType(doc, 0)->atoms);
        const double h = 1e-5; // A
        for (std::size_t a = 0; a < r.size(); ++a) {
            Vertex3D force;
            for (int axis = 0; axis < 3; ++axis) {
                std::vector<Vertex3D> plus = r, minus = r;
                double& p = axis == 0 ? plus[a].x : axis == 1 ? plus[a].y : plus[a].z;
                double& q = axis == 0 ? minus[a].x : axis == 1 ? minus[a].y : minus[a].z;
                p += h;
                q -= h;
                const double f = -(MoleculeEnergy(doc, plus) - MoleculeEnergy(doc, minus)) / (2 * h);
                (axis == 0 ? force.x : axis == 1 ? force.y : force.z) = f;
            }
            EXPECT_LT(std::sqrt(force.GetAbsolute2()), 0.3)
                << "kcal/mol/A on atom " << a + 1 << " " << molecule.GetAtomAt(static_cast<int>(a))->name.str();
        }
    }
}

namespace {

// The molecule turned: the atoms `moving` by `degrees` about the axis from
// atom `from` through atom `to` (positions in A).
void TurnAbout(KesDbMolecule& m, int from, int to, const std::vector<int>& moving, double degrees)
{
    const Vertex3D origin = m.GetAtomAt(from)->position;
    Vertex3D axis = m.GetAtomAt(to)->position - origin;
    axis *= 1.0 / std::sqrt(axis.GetAbsolute2());
    const double t = degrees * std::acos(-1.0) / 180.0, c = std::cos(t), s = std::sin(t);
    for (int a : moving) {
        Vertex3D& p = m.GetAtomAt(a)->position;
        const Vertex3D v = p - origin, w = Cross(axis, v);
        const double along = (axis.x * v.x + axis.y * v.y + axis.z * v.z) * (1.0 - c);
        p = Vertex3D(origin.x + v.x * c + w.x * s + axis.x * along, origin.y + v.y * c + w.y * s + axis.y * along,
                     origin.z + v.z * c + w.z * s + axis.z * along);
    }
}

} // namespace

// The engine's energy of one shipped molecule in the terms the rules give
// it, staggered as shipped and eclipsed (turned by 60 degrees about its
// central bond): the barrier between them is the published model's, about
// the sum of its threefold torsion terms, the 1-4 pairs adding a little
// (ethane 3.0 kcal/mol, 2.9 measured; methanol 1.36, 1.07 measured). A
// torsion of the wrong sign, or counted from the other end of the angle,
// makes the staggered molecule a maximum: it still starts at rest there.
TEST_F(ShippedSystems, StaggeredMoleculesLieTheModelsBarrierBelowEclipsedOnes)
{
    const struct {
        const char* file;
        int from, to; // the central bond (atom indices from 0)
        std::vector<int> moving;
        double torsions; // kcal/mol: the threefold torsion terms summed over the molecule
    } cases[] = {
        {"Ethane", 0, 1, {5, 6, 7}, 9 * 0.318}, // nine H-C-C-H
        {"Methanol", 0, 1, {2}, 3 * 0.450}, // three H-C-O-HO
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        double energy[2] = {}; // kcal/mol: staggered, eclipsed
        for (int turned : {0, 1}) {
            KesDbMolecule m("");
            ASSERT_TRUE(velt::building::LoadComponentMolecule(kData + "/MolDB/" + c.file + ".mol", c.file, m));
            m.AtZero();
            if (turned)
                TurnAbout(m, c.from, c.to, c.moving, 60.0);
            KesDbMolCrystal sys;
            sys.a = sys.b = sys.c = 30.0;
            sys.alpha = sys.beta = sys.gamma = 90.0;
            for (int a = 0; a < m.GetAtomCount(); ++a) {
                Vertex3D& p = m.GetAtomAt(a)->position;
                p = Vertex3D(0.5 + p.x / sys.a, 0.5 + p.y / sys.b, 0.5 + p.z / sys.c);
            }
            sys.AppendMol(new KesDbMolecule(m));
            sys.UpdateMolTypeList();
            CZepDoc doc;
            ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
            doc.SetInterCutoff(10.0);
            AssignAllPotentials(doc);
            ApplyRulesEverywhere(doc);
            ASSERT_TRUE(Complete(doc));
            const std::string name = std::string(c.file) + (turned ? "-eclipsed" : "-staggered");
            const std::string folder = env.Path("runs/" + name);
            fs::create_directories(folder);
            ASSERT_TRUE(doc.OnSaveDocument((folder + "/check.zep").c_str()));
            CnvExp cnv;
            cnv.SetRunMode(2);
            ASSERT_EQ(0,
                      cnv.Convert("check", folder.c_str(), folder.c_str(), kShippedPotLib.c_str(), ".zep", ".exp",
                                  ".rst", "functype.dat"))
                << cnv.GetErrorText().str();
            const auto back = fs::current_path();
            fs::current_path(folder);
            const int rc = MDMAIN("check", 5);
            fs::current_path(back);
            std::string msg, errors;
            platform::ReadWholeFile(folder + "/check.msg", msg);
            platform::ReadWholeFile(folder + "/check.err", errors);
            ASSERT_EQ(0, rc) << errors;
            const std::string key = "Potential energy at the start: ";
            const auto at = msg.find(key);
            ASSERT_NE(std::string::npos, at) << msg;
            energy[turned] = std::stod(msg.substr(at + key.size())) / 4.184;
        }
        const double barrier = energy[1] - energy[0];
        std::printf("%s: eclipsed %.3f kcal/mol above staggered\n", c.file, barrier);
        EXPECT_NEAR(barrier, c.torsions, 0.2);
    }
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

// A library of the user's own for the pair Methanol -- Water holds a row
// "H O" (a methyl hydrogen with water's oxygen) and, after it, "O H"
// (methanol's oxygen with water's hydrogens, no Lennard-Jones term). Each
// pair of kinds takes the row written in the pair's order (methanol's atom
// first), and the engine's input holds each with its own values; the trace
// names the row each took.
TEST_F(ShippedSystems, ACrossPairLibrarysRowsReachTheEngineInTheirWrittenOrder)
{
    KesDbMolCrystal sys;
    ASSERT_TRUE(Mixture(sys, {"Methanol", "Water"}));
    const struct {
        const char* what;
        int methylRecord, oxygenRecord; // the rows "H O" and "O H"
    } orders[] = {{"H O first", 3, 4}, {"O H first", 4, 3}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.what);
        CZepDoc doc;
        ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
        AssignAllPotentials(doc);
        ASSERT_EQ(3, doc.m_interCount);
        MolTypeRec *first = nullptr, *second = nullptr;
        ASSERT_TRUE(GetInterMolTypes(doc, 2, first, second));
        ASSERT_STREQ("Methanol", first->name);
        ASSERT_STREQ("Water", second->name);
        std::string rows[8] = {"C    O    0.1 3.3 \n", "C    H    0 1 \n",     "", "", "O    O    0.16 3.14 \n",
                               "HO   O    0 1 \n",      "HO   H    0 1 \n",     "H    H    0 1 \n"};
        rows[order.methylRecord - 1] = "H    O    0.05 2.9 \n";
        rows[order.oxygenRecord - 1] = "O    H    0 1 \n";
        std::string lj = "5 2 0 2 8 0\nE = 4*eps*((sigma/r)^12-(sigma/r)^6)\neps             sigma           \n";
        for (const std::string& row : rows)
            lj += row;
        const std::string folder = personal + "/Mine" + std::to_string(&order - orders);
        env.WriteFile(folder.substr(env.Path("").size()) + "/MethanolWater/lj", lj);
        ASSERT_TRUE(SetInterLibrary(doc, 2, "MethanolWater", folder.c_str()));
        PotAssignStats stats;
        EXPECT_TRUE(WriteAssignmentReport(doc, 2, FALSE, nullptr, stats));
        EXPECT_EQ(CString("100% (8/8)"), FormatAssignmentProgress(stats));

        const std::string run = env.Path("runs/cross" + std::to_string(&order - orders));
        fs::create_directories(run);
        ASSERT_TRUE(doc.OnSaveDocument((run + "/run.zep").c_str()));
        CnvExp cnv;
        ASSERT_EQ(0, cnv.Convert("run", run.c_str(), run.c_str(), kShippedPotLib.c_str(), ".zep", ".exp", ".rst",
                                 "functype.dat"))
            << cnv.GetErrorText().str();
        const EngineInput in = velt::db::ExpFile::ReadFile(run + "/run.exp");
        // Global kinds: Methanol's C 1, O 2, HO 3, H 4; Water's O 5, H 6.
        std::map<std::pair<int, int>, double> epsilon;
        for (const EngineFunction& f : in.interFunctions)
            if (f.kind == 5)
                for (const EngineGroup& g : f.groups)
                    for (const EngineTerm& t : g.terms)
                        epsilon[std::minmax(t.atoms[0], t.atoms[1])] = t.params[0];
        const struct {
            int a, b;
            double epsilon;
            const char* what;
        } expected[] = {
            {4, 5, 0.05, "methyl H with water's O: its own row"}, {2, 6, 0.0, "methanol's O with water's H"},
            {1, 5, 0.1, "C with water's O"},                       {2, 5, 0.16, "O with O"},
        };
        for (const auto& e : expected) {
            const auto found = epsilon.find({e.a, e.b});
            ASSERT_NE(epsilon.end(), found) << e.what;
            EXPECT_DOUBLE_EQ(e.epsilon, found->second) << e.what;
        }

        // The trace says which row each pair took.
        const std::string text = InterTrace(doc, 2);
        EXPECT_NE(std::string::npos, text.find(platform::FormatC("H    -- O       5.000000e-02   2.900000e+00   (record %d)",
                                                                 order.methylRecord)))
            << text;
        EXPECT_NE(std::string::npos, text.find(platform::FormatC("O    -- H       0.000000e+00   1.000000e+00   (record %d)",
                                                                 order.oxygenRecord)))
            << text;
    }
}

// The shipped methanol library chosen by hand for the pair of methanol with
// water gives water's hydrogens (on an oxygen) the methyl hydrogens' terms:
// its row says what the library was made for, not that the pair is covered,
// and Check Run names the sites that take methanol's parameters, in the
// input read back too (which keeps no library folders).
TEST_F(ShippedSystems, ALibraryChosenForMoleculesItWasNotMadeForSaysWhatItWasMadeFor)
{
    CZepDoc doc;
    ASSERT_TRUE(MixtureDoc(doc, {"Methanol", "Water"}));
    const std::string samples = kShippedPotLib + "/Samples";
    struct Case {
        int row;
        const char* library;
        const char* coverage;
    };
    // Each library's Lennard-Jones and Coulomb functions: 8, 10 and 3 pairs of atom kinds each.
    for (const Case& c : {Case {2, "Methanol", "made for Methanol (16/16)"}, Case {0, "Methanol", "100% (20/20)"},
                          Case {1, "Water", "100% (6/6)"}}) {
        ASSERT_TRUE(SetInterLibrary(doc, c.row, c.library, samples.c_str()));
        PotEntryPageModel page(doc, false, true);
        page.Fill();
        EXPECT_EQ(CString(c.coverage), page.GetRow(c.row).coverage) << c.library << " on row " << c.row;
    }
    const std::string text = InterTrace(doc, 2);
    EXPECT_NE(std::string::npos, text.find(" Library : Methanol (made for Methanol, not for these molecule types)"))
        << text;

    const std::string folder = env.Path("runs/chosen");
    ASSERT_TRUE(SaveAndConvert(doc, folder, "run"));
    CZepDoc read;
    ASSERT_TRUE(read.OnOpenDocument((folder + "/run.zep").c_str()));
    for (const CZepDoc* d : {&doc, &read}) {
        const std::vector<CString> warnings = CrossRowWarnings(*d);
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ(0, warnings[0].Find("Warning: the pair Methanol -- Water takes the library Methanol, made for "
                                      "Methanol: Water's O takes the parameters of Methanol's O, Water's H those of "
                                      "Methanol's H."))
            << warnings[0].str();
    }
    // The two models combined instead: nothing to warn of.
    ASSERT_TRUE(SetInterLibrary(doc, 2, CombiningRules()[0].rowName, ""));
    EXPECT_TRUE(CrossRowWarnings(doc).empty());
}

// Methanol with water: no library is made for the pair, and the rules give
// it the two OPLS-AA and SPC/E models combined by the geometric means both
// libraries accept, from the like pairs of the two types' own rows; water's
// hydrogens, without Lennard-Jones, keep none (methanol's oxygen took the
// methyl hydrogen's 0.0714 kcal/mol at 2.79 A with them, 37 kcal/mol at a
// hydrogen bond's 1.85 A). The engine's input holds these values, and the
// saved input keeps the row.
TEST_F(ShippedSystems, RulesCombineAMixturesPairFromItsTypesOwnModels)
{
    CZepDoc doc;
    ASSERT_TRUE(MixtureDoc(doc, {"Methanol", "Water"}));
    boxes.Clear();
    ApplyRulesEverywhere(doc);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text.str();
    ASSERT_EQ(3, doc.m_interCount);
    EXPECT_EQ(CString("(geometric means)"), GetInterLibName(doc, 2));
    // Global kinds: Methanol's C 1, O 2, HO 3, H 4; Water's O 5, H 6. The
    // like pairs: C 0.066 kcal/mol, 3.50 A; O 0.170, 3.12; H 0.030, 2.50;
    // HO none; water's O 0.155402, 3.166; its H none.
    const struct {
        int a, b;
        double epsilon, sigma;
    } expected[] = {
        {1, 5, 0.101274537767, 3.32881360247}, {2, 5, 0.162537195743, 3.14291584361}, {3, 5, 0.0, 1.77932571498},
        {4, 5, 0.0682792794338, 2.81336097933}, {1, 6, 0.0, 1.87082869339},        {2, 6, 0.0, 1.76635217327},
        {3, 6, 0.0, 1.0},                      {4, 6, 0.0, 1.58113883008},
    };
    auto check = [&](const CZepDoc& d, const char* when) {
        PotEntryPageModel page(const_cast<CZepDoc&>(d), false, true);
        page.Fill();
        EXPECT_EQ(CString("combined from Methanol and Water (16/16)"), page.GetRow(2).coverage) << when;
        for (const auto& e : expected) {
            const std::vector<double> v = PairValues(d, 2, 5, e.a, e.b);
            ASSERT_EQ(2u, v.size()) << e.a << " -- " << e.b << " " << when;
            EXPECT_NEAR(e.epsilon, v[0], 1e-11) << e.a << " -- " << e.b << " " << when;
            EXPECT_NEAR(e.sigma, v[1], 1e-11) << e.a << " -- " << e.b << " " << when;
        }
    };
    check(doc, "by the rules");
    PotEntryPageModel page(doc, false, true);
    page.Fill();
    EXPECT_NE(std::string::npos,
              page.FormatDetails(2).str().find("Made for: the pairs of the two molecule types' atoms, combined from "
                                               "Methanol and Water by the geometric means of epsilon and sigma"))
        << page.FormatDetails(2).str();
    const std::string trace = InterTrace(doc, 2);
    EXPECT_NE(std::string::npos, trace.find(" Library : (geometric means), combined from Methanol and Water by the "
                                            "geometric means of epsilon and sigma"))
        << trace;
    EXPECT_TRUE(CrossRowWarnings(doc).empty());

    // The engine receives them as they are.
    const std::string folder = env.Path("runs/mixture");
    ASSERT_TRUE(SaveAndConvert(doc, folder, "run"));
    const EngineInput in = velt::db::ExpFile::ReadFile(folder + "/run.exp");
    std::map<std::pair<int, int>, std::vector<double>> engine;
    for (const EngineFunction& f : in.interFunctions)
        if (f.kind == 5)
            for (const EngineGroup& g : f.groups)
                for (const EngineTerm& t : g.terms)
                    engine[std::minmax(t.atoms[0], t.atoms[1])] = t.params;
    for (const auto& e : expected) {
        const std::vector<double> v = engine[std::minmax(e.a, e.b)];
        ASSERT_EQ(2u, v.size()) << e.a << " -- " << e.b;
        EXPECT_EQ(PairValues(doc, 2, 5, e.a, e.b), v) << e.a << " -- " << e.b;
    }
    // Read back, and assigned anew from the libraries, the row stays.
    CZepDoc read;
    ASSERT_TRUE(read.OnOpenDocument((folder + "/run.zep").c_str()));
    check(read, "read back");
    AssignAllPotentials(doc);
    check(doc, "assigned anew");
}

// The shipped libraries that share a pair form combine by the rule both
// state: ions of the set for SPC/E with water by the Lorentz-Berthelot
// rules it was fitted with, argon (one site, either rule) by the other's,
// TraPPE's nitrogen and carbon dioxide by Lorentz-Berthelot. Models whose
// rules differ, or whose form has none, are left without a library, and
// the message says why.
TEST_F(ShippedSystems, RulesCombineEveryPairOfShippedModelsThatStateACommonRule)
{
    const struct {
        std::vector<const char*> molecules; // the first two are the pair
        const char *atom1, *atom2; // a pair of their atoms
        const char* library; // the pair's row; empty: none
        double epsilon, sigma; // by hand from the libraries' like pairs
        const char* why; // the message's reason for a row left without one
    } cases[] = {
        {{"Na", "Water"}, "Na", "O", "(Lorentz-Berthelot)", std::sqrt(0.352642 * 0.155402), (2.15954 + 3.166) / 2, ""},
        {{"Ar", "Water"}, "Ar", "O", "(geometric means)", std::sqrt(0.238464 * 0.155402), std::sqrt(3.4 * 3.166), ""},
        {{"Ar", "Methanol"}, "Ar", "C", "(geometric means)", std::sqrt(0.238464 * 0.066), std::sqrt(3.4 * 3.5), ""},
        {{"Ar", "Carbon dioxide"}, "Ar", "O", "(Lorentz-Berthelot)", std::sqrt(0.238464 * 0.156989), (3.4 + 3.05) / 2,
         ""},
        {{"Nitrogen", "Carbon dioxide"}, "N", "C", "(Lorentz-Berthelot)", std::sqrt(0.0715394 * 0.0536545),
         (3.31 + 2.8) / 2, ""},
        {{"Methanol", "Carbon dioxide"}, "C", "O", "", 0, 0, "Methanol combines by geometric, CO2 by Lorentz-Berthelot"},
        {{"Na", "Cl", "Ar"}, "Na", "Ar", "", 0, 0, "NaCl-RockSalt states no combining rule"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.molecules[0]) + " -- " + c.molecules[1]);
        CZepDoc doc;
        ASSERT_TRUE(MixtureDoc(doc, c.molecules));
        boxes.Clear();
        ApplyRulesEverywhere(doc);
        const int types = static_cast<int>(c.molecules.size());
        const int pair = types; // the first cross row: the first type with the second
        if (*c.library) {
            EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text.str();
            EXPECT_EQ(CString(c.library), GetInterLibName(doc, pair));
            const std::vector<double> v =
                PairValues(doc, pair, 5, KindOf(doc, 0, c.atom1), KindOf(doc, 1, c.atom2));
            ASSERT_EQ(2u, v.size());
            EXPECT_NEAR(c.epsilon, v[0], 1e-12);
            EXPECT_NEAR(c.sigma, v[1], 1e-12);
        } else {
            const int row = types == 2 ? pair : pair + 1; // Na -- Cl comes before Na -- Ar
            EXPECT_EQ(CString(kDontUse), GetInterLibName(doc, row));
            ASSERT_FALSE(boxes.Shown().empty());
            EXPECT_NE(std::string::npos, boxes.Shown().back().text.str().find(c.why))
                << boxes.Shown().back().text.str();
        }
    }
}

// A molecule type's own row chosen anew: the rows combined from it follow
// its new library's like pairs; when the models no longer combine, the
// row is left without a library, and the page says so.
TEST_F(ShippedSystems, ACombinedPairFollowsItsTypesOwnRows)
{
    CZepDoc doc;
    ASSERT_TRUE(MixtureDoc(doc, {"Methanol", "Water"}));
    ApplyRulesEverywhere(doc);
    ASSERT_EQ(CString("(geometric means)"), GetInterLibName(doc, 2));
    // A water of the user's own: TIP3P's oxygen, 0.1521 kcal/mol at 3.1507 A.
    const std::string mine = personal + "/Mine";
    env.WriteFile(mine.substr(env.Path("").size()) + "/Tip3p/lj",
                  "5 2 0 2 3 0\nE = 4*eps*((sigma/r)^12-(sigma/r)^6)\neps             sigma           \n"
                  "O    O    0.1521 3.1507 \nO    H    0 1 \nH    H    0 1 \n");
    env.WriteFile(mine.substr(env.Path("").size()) + "/Tip3p.txt",
                  "Water, TIP3P.\nCombining rule: geometric or Lorentz-Berthelot\n");
    PotEntryPageModel page(doc, false, true);
    page.Fill();
    boxes.Clear();
    page.ApplyChoice({1}, PotLibraryChoice {"Tip3p", mine.c_str()}, "(none)");
    std::vector<double> oxygens = PairValues(doc, 2, 5, 2, 5);
    ASSERT_EQ(2u, oxygens.size());
    EXPECT_NEAR(std::sqrt(0.17 * 0.1521), oxygens[0], 1e-12);
    EXPECT_NEAR(std::sqrt(3.12 * 3.1507), oxygens[1], 1e-12);
    EXPECT_EQ(CString("combined from Methanol and Tip3p (16/16)"), page.GetRow(2).coverage);
    EXPECT_TRUE(boxes.Shown().empty());

    page.ApplyChoice({1}, PotLibraryChoice {"(none)", ""}, "(none)");
    EXPECT_EQ(CString(kDontUse), GetInterLibName(doc, 2));
    EXPECT_EQ(CString(""), page.GetRow(2).library);
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {kMsgNoLongerCombined});
    EXPECT_NE(std::string::npos, boxes.Shown()[0].text.str().find("\nMethanol -- Water"));

    // A combined row the user leaves without potentials needs no word.
    page.ApplyRules({1, 2});
    ASSERT_EQ(CString("(geometric means)"), GetInterLibName(doc, 2));
    boxes.Clear();
    page.ApplyChoice({2}, PotLibraryChoice {"(none)", ""}, "(none)");
    EXPECT_EQ(CString(kDontUse), GetInterLibName(doc, 2));
    EXPECT_TRUE(boxes.Shown().empty());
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

    CZepDoc doc;
    ASSERT_TRUE(SaltByTheRules(doc));
    KesDbSim sim;
    check(doc, "NaCl", 300.0, sim);
    // The crystal holds together near its lattice energy, -787 kJ/mol a
    // formula unit as measured (the stored energy is in J for the cell).
    ASSERT_EQ(216, sim.atomCount);
    EXPECT_NEAR(sim.monitor[13].back() / 108.0 * 6.02214076e20, -787.0, 20.0);
}

// Check Run on what a user gets without changing anything warns only where
// physics fails: the shipped crystals repeated to hold their potentials'
// reach, the shipped deposition example and a liquid of methanol by the
// rules at their defaults give no warning (ions of one sign held apart by
// their charges alone, as magnesium oxide's two Mg2+ are). OPLS-AA
// methanol at 1 fs, its common step, gets a note; at 2 fs a warning; at
// 3000 K a warning that its harmonic bonds do not describe it.
TEST_F(ShippedSystems, CheckRunWarnsOnlyWherePhysicsFails)
{
    struct Case {
        std::string name;
        std::function<testing::AssertionResult(CZepDoc&)> make;
        const char* finished;
        const char* says; // nullptr: nothing more
    };
    auto crystal = [](const char* file, int repeat) {
        return [file, repeat](CZepDoc& doc) -> testing::AssertionResult {
            KesDbMolCrystal cell;
            if (!velt::building::LoadCrystalFile(kData + "/McrDB/" + file + ".bdl", cell))
                return testing::AssertionFailure() << "cannot read " << file;
            doc.SetCellRepeat(repeat, repeat, repeat);
            if (doc.SetSystemFromCrystal(cell) == 0)
                return testing::AssertionFailure() << file << " gave no system";
            AssignAllPotentials(doc);
            ApplyRulesEverywhere(doc);
            return Complete(doc);
        };
    };
    auto methanol = [](double timeStep, double temperature) {
        return [timeStep, temperature](CZepDoc& doc) -> testing::AssertionResult {
            KesDbMolCrystal sys;
            if (!FillMoleculeBox(sys, "Methanol", 5, 0.6))
                return testing::AssertionFailure() << "no methanol";
            if (doc.SetSystemFromCrystal(sys) == 0)
                return testing::AssertionFailure() << "the box gave no system";
            AssignAllPotentials(doc);
            ApplyRulesEverywhere(doc);
            doc.SetTimeStep(timeStep);
            doc.SetTemperature(temperature);
            return Complete(doc);
        };
    };
    auto polymer = [this](const char* name) {
        return [this, name](CZepDoc& doc) -> testing::AssertionResult {
            if (testing::AssertionResult opened = OpenTemplateWithRules(name, doc); !opened)
                return opened;
            return Complete(doc);
        };
    };
    const Case cases[] = {
        {"MgO", crystal("Ionic/MgO", 3), "Check finished with 0 warnings.", nullptr},
        {"NaCl", crystal("Ionic/NaCl", 3), "Check finished with 0 warnings.", nullptr},
        {"Ar", crystal("Noble gases/Ar", 4), "Check finished with 0 warnings.", nullptr},
        {"Deposition",
         [](CZepDoc& doc) -> testing::AssertionResult {
             if (!doc.OnOpenDocument((std::string(VELT_SHIPPED_EXAMPLES) + "/Deposition/Deposition.zep").c_str()))
                 return testing::AssertionFailure() << "the example does not open";
             return testing::AssertionSuccess();
         },
         "Check finished with 0 warnings.", nullptr},
        {"Polyethylene", polymer("Polyethylene"), "Check finished with 0 warnings", nullptr},
        {"Polypropylene", polymer("Polypropylene"), "Check finished with 0 warnings", nullptr},
        {"Polystyrene", polymer("Polystyrene"), "Check finished with 0 warnings", nullptr},
        {"methanol1fs", methanol(1.0, 298.0), "Check finished with 0 warnings and 1 note.",
         "Note: the time step, 1 fs, is longer than a tenth of the period of the fastest vibration the run "
         "integrates: the O-HO bond of molecule kind"},
        {"methanol2fs", methanol(2.0, 298.0), "Check finished with 1 warning.",
         "Warning: the time step, 2 fs, is longer than a fifth of the period"},
        {"methanol3000K", methanol(0.5, 3000.0), "Check finished with 1 warning.",
         "Warning: the run reaches 3000 K, beyond the 1000 K that models of harmonic bonds are made for"},
    };
    for (const Case& c : cases) {
        CZepDoc doc;
        ASSERT_TRUE(c.make(doc)) << c.name;
        std::string msg;
        ASSERT_TRUE(Check(doc, c.name, msg)) << c.name;
        EXPECT_NE(msg.find(c.finished), std::string::npos) << c.name << "\n" << msg;
        if (c.says) {
            EXPECT_NE(msg.find(c.says), std::string::npos) << c.name << "\n" << msg;
        }
    }
}

// Rock salt by the rules, 216 ions at 1 atm through the engine: the crystal
// at 300 K and the melt held at 1200 K weigh what rock salt weighs, within
// 2 % and 5 % (measured 2.165 g/cm3, and 1.49-1.50 for the melt). The melt
// is made at 1800 K first: a crystal without a surface holds well past its
// melting point.
TEST_F(ShippedSystems, RulesGiveRockSaltTheMeasuredDensityOfItsCrystalAndItsMelt)
{
    CZepDoc doc;
    ASSERT_TRUE(SaltByTheRules(doc));
    const std::string folder = env.Path("runs/salt");
    ASSERT_TRUE(SaveAndConvert(doc, folder, "salt"));
    const EngineInput converted = ExpFile::ReadFile(folder + "/salt.exp");
    const double mass = bench::CellMass(converted);
    ASSERT_NEAR(216 * 58.443 / 2, mass, 0.1);

    struct Hold {
        const char* name;
        std::vector<std::int32_t> steps; // of 2 fs
        std::vector<double> kelvin;
        double measured; // g/cm3
        double tolerance; // a fraction of it
        int averaged; // the last steps of the hold
    };
    const Hold holds[] = {
        {"crystal", {0, 5000}, {300.0, 300.0}, 2.165, 0.02, 2500},
        {"melt", {0, 3000, 5000, 25000}, {1800.0, 1800.0, 1200.0, 1200.0}, 1.50, 0.05, 15000},
    };
    constexpr int kInterval = 100;
    for (const Hold& hold : holds) {
        const EngineInput in = bench::NptHold(converted, hold.steps, hold.kelvin, kInterval);
        const auto back = fs::current_path();
        fs::current_path(folder);
        const std::vector<double> volumes = bench::EngineVolumes(in, hold.name); // A^3, every interval
        fs::current_path(back);
        ASSERT_EQ(std::size_t(in.totalSteps / kInterval), volumes.size()) << hold.name;
        // Five block means of the last steps: their spread is the error.
        const bench::DensityEstimate rho =
            bench::Densities(volumes, volumes.size() - std::size_t(hold.averaged / kInterval), mass);
        std::printf("%s: %.4f +- %.4f g/cm3 (measured %.3f)\n", hold.name, rho.mean, rho.error, hold.measured);
        EXPECT_NEAR(hold.measured, rho.mean, hold.tolerance * hold.measured) << hold.name;
    }
}
