// The fitting tool's pages without a window: the lists they fill from the
// document, the cell rules of their editors, the target ranges and preset,
// the log blocks and the data a fit starts with.
#include "VeltForcefield/OptFitPages.h"

#include "ArgonDocFixture.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/MagicNo.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

using namespace velt::ff;

namespace optpages_test {

using Rows = std::vector<std::vector<std::string>>;

// A document of single-atom molecule types (type name, atom name), each
// with two molecules, potentials from the shipped sample libraries.
class OptPagesDoc : public ::testing::Test {
protected:
    void TearDown() override { velt::db::KesEnv::ResetToDefaults(); }
    void Build(std::initializer_list<std::pair<const char*, const char*>> types)
    {
        ff_test::FillSingleAtomTypes(doc, types);
    }

    velt::doc::CZepDoc doc;
};

TEST_F(OptPagesDoc, ParameterListHoldsPairTermsNewestOnTop)
{
    Build({{"AR", "Ar"}, {"AR2", "Ar"}});
    ASSERT_TRUE(IsOptDocumentFormat(doc));
    OptCellTable like = OptParamColumns(doc);
    EXPECT_EQ(like.headers, (std::vector<std::string> {"Atom1", "Atom2", "eps", "", "sigma", ""}));
    EXPECT_EQ(like.widths, (std::vector<int> {70, 70, 120, 30, 120, 30}));
    EXPECT_EQ(OptLastColumn(like), 5);
    OptCellTable all = like;
    ASSERT_TRUE(FillOptParamRows(doc, true, like));
    ASSERT_TRUE(FillOptParamRows(doc, false, all));
    // Like pairs only: the two types with themselves, the later one on top.
    EXPECT_EQ(like.rows, (Rows {{"AR2,Ar", "AR2,Ar", "2.384640e-01", "F", "3.400000e+00", "F"},
                                {"AR,Ar", "AR,Ar", "2.384640e-01", "F", "3.400000e+00", "F"}}));
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(all.rows[0][0], "AR,Ar");
    EXPECT_EQ(all.rows[0][1], "AR2,Ar");
}

TEST_F(OptPagesDoc, ParameterPageRefusesOtherFormatsAndMixedFunctions)
{
    Build({{"AR", "Ar"}});
    doc.m_magic = velt::db::MagicNo::GetZepMagicNo4Sp();
    EXPECT_FALSE(IsOptDocumentFormat(doc));
    doc.m_magic = static_cast<int>(0xcdb0b3b8u);
    EXPECT_TRUE(IsOptDocumentFormat(doc));

    // An entry without a library stops the fill.
    velt::doc::CZepDoc bare;
    velt::db::KesDbMolCrystal sys;
    sys.a = sys.b = sys.c = 10.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    sys.AppendMol(doc_test::Single("AR", "Ar", 0.1, 0.1, 0.1));
    sys.UpdateMolTypeList();
    bare.SetSystemFromCrystal(sys);
    OptCellTable t = OptParamColumns(bare);
    EXPECT_EQ(t.headers.size(), 2u);
    EXPECT_FALSE(FillOptParamRows(bare, true, t));
    EXPECT_TRUE(t.rows.empty());
}

TEST_F(OptPagesDoc, DocumentWithoutPairEntriesGivesNoRowAndStaysValid)
{
    velt::doc::CZepDoc empty;
    OptCellTable t = OptParamColumns(empty);
    EXPECT_TRUE(FillOptParamRows(empty, true, t));
    EXPECT_TRUE(t.rows.empty());
    std::ostringstream log;
    WriteParamLogBlock(log, t);
    EXPECT_EQ(log.str(), "***             CURRENT POTENTIAL PARAMETER LIST          ***\n"
                         "Atom1                   Atom2                   \n\n");
}

TEST(OptCellRules, ValueAndFlagTexts)
{
    const struct {
        const char* text;
        bool flag;
        OptCellVerdict verdict;
    } cases[] = {
        {"", false, OptCellVerdict::Empty},
        {"", true, OptCellVerdict::Empty},
        {"o", true, OptCellVerdict::Accepted},
        {"O", true, OptCellVerdict::Accepted},
        {"f", true, OptCellVerdict::Accepted},
        {"F", true, OptCellVerdict::Accepted},
        {"x", true, OptCellVerdict::NotFlag},
        {"OO", true, OptCellVerdict::NotFlag},
        {"O ", true, OptCellVerdict::NotFlag},
        {"2.5", false, OptCellVerdict::Accepted},
        {" -1.5e-3", false, OptCellVerdict::Accepted},
        {"+3", false, OptCellVerdict::Accepted},
        {"1e-999", false, OptCellVerdict::Accepted}, // underflow reads as 0
        {"1e999", false, OptCellVerdict::NotReal}, // overflow
        {"-1e999", false, OptCellVerdict::NotReal},
        {"inf", false, OptCellVerdict::NotReal},
        {"nan", false, OptCellVerdict::NotReal},
        {"1e", false, OptCellVerdict::NotReal},
        {"1e+", false, OptCellVerdict::NotReal},
        {"2.0x", false, OptCellVerdict::NotReal},
        {"2,5", false, OptCellVerdict::NotReal},
        {"abc", false, OptCellVerdict::NotReal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckOptCell(c.text, c.flag), c.verdict) << '"' << c.text << "\" flag " << c.flag;
    // Columns: values 2, 4 …, flags 3, 5 …; the atom columns are neither.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(IsParamFlagColumn(c), c >= 3 && c % 2 == 1) << c;
        EXPECT_EQ(IsParamValueColumn(c), c >= 2 && c % 2 == 0) << c;
    }
}

TEST(OptCellRules, NumbersReadTheSameUnderACommaLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma locale here";
    EXPECT_TRUE(IsOptRealText("2.5"));
    EXPECT_FALSE(IsOptRealText("2,5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(OptChargePage, RowsInReverseDocumentOrderAndLogBlock)
{
    velt::doc::CZepDoc doc;
    velt::db::KesDbMolCrystal sys;
    sys.a = sys.b = sys.c = 10.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    auto* a = new velt::db::KesDbMolecule("A");
    a->AppendAtom(doc_test::Atom("a1", 0.1, 0.1, 0.1, 1.0, -0.5));
    a->AppendAtom(doc_test::Atom("a2", 0.2, 0.1, 0.1, 1.0, 0.25));
    a->AppendAtom(doc_test::Atom("a3", 0.3, 0.1, 0.1, 1.0, 0.25));
    a->UpdateAtomTypeList();
    auto* b = new velt::db::KesDbMolecule("B");
    b->AppendAtom(doc_test::Atom("b1", 0.5, 0.5, 0.5, 1.0, 1.0));
    b->AppendAtom(doc_test::Atom("b2", 0.6, 0.5, 0.5, 1.0, -1.0));
    b->UpdateAtomTypeList();
    sys.AppendMol(a);
    sys.AppendMol(b);
    sys.UpdateMolTypeList();
    doc.SetSystemFromCrystal(sys);

    OptCellTable t = OptChargeColumns();
    FillOptChargeRows(doc, t);
    ASSERT_EQ(t.rows.size(), 5u);
    std::vector<std::string> order;
    for (const auto& r : t.rows) {
        order.push_back(r[0] + " " + r[1]);
        EXPECT_EQ(r[3], "F");
    }
    EXPECT_EQ(order, (std::vector<std::string> {"B b2", "B b1", "A a3", "A a2", "A a1"}));
    EXPECT_EQ(t.rows[4][2], "-0.500000");

    OptCellTable one = OptChargeColumns();
    one.rows = {t.rows[4]};
    std::ostringstream log;
    WriteChargeLogBlock(log, one);
    EXPECT_EQ(log.str(), "***             CURRENT ATOMIC CHARGE LIST                ***\n"
                         "Molecule                      Atom           Charge    \n"
                         "A                             a1          -0.500000   F\n"
                         "\n");
    std::ostringstream empty;
    WriteChargeLogBlock(empty, OptChargeColumns());
    const std::string emptyText = empty.str();
    EXPECT_EQ(std::count(emptyText.begin(), emptyText.end(), '\n'), 3);
}

TEST(OptParamLog, RowsLeftAlignedAndLongTextsWhole)
{
    OptCellTable t;
    t.headers = {"Atom1", "Atom2", "eps", "", "sigma", ""};
    t.rows = {{"AR,Ar  ", "AR,Ar  ", "2.384640e-01", "O", "3.400000e+00", "F"},
              {"AVERYLONGMOLECULENAME,Xx", "B,Y", "-1.234567e+100", "f", "1", "F"}};
    std::ostringstream log;
    WriteParamLogBlock(log, t);
    EXPECT_EQ(log.str(), "***             CURRENT POTENTIAL PARAMETER LIST          ***\n"
                         "Atom1                   Atom2                   eps              sigma            \n"
                         "AR,Ar                   AR,Ar                   2.384640e-01   O 3.400000e+00   F \n"
                         "AVERYLONGMOLECULENAME,XxB,Y                     -1.234567e+100 f 1              F \n"
                         "\n");
}

TEST(OptTargetPage, RangesInExchangeOrder)
{
    const struct {
        void (*change)(OptTargets&);
        UINT firstBad;
    } cases[] = {
        {[](OptTargets&) { }, 0},
        {[](OptTargets& t) { t.density = 100.5; }, 1310},
        {[](OptTargets& t) { t.density = -0.1; }, 1310},
        {[](OptTargets& t) { t.cell[0] = -5.0; }, 0}, // lengths: the fit refuses them, not the page
        {[](OptTargets& t) { t.cell[4] = 180.5; }, 1405},
        {[](OptTargets& t) { t.accuracy[OptTargets::kAccDensity] = 0.5; }, 1408},
        {[](OptTargets& t) { t.accuracy[OptTargets::kAccCellAngle] = 101.0; }, 1415},
        // The cell-length accuracy is checked last of all.
        {[](OptTargets& t) {
             t.accuracy[OptTargets::kAccCellLength] = 0.0;
             t.accuracy[OptTargets::kAccDiffusion] = 0.0;
         },
         1413},
        {[](OptTargets& t) { t.accuracy[OptTargets::kAccCellLength] = 0.0; }, 1414},
        {[](OptTargets& t) { t.compress = -1e9; }, 0},
    };
    for (const auto& c : cases) {
        OptTargets t;
        c.change(t);
        EXPECT_EQ(FirstOptTargetOutOfRange(t), c.firstBad);
    }
}

TEST(OptTargetPage, PresetOnlyFromAResultOfTheSameTrajectory)
{
    OptPropertiesResult r;
    r.computed = true;
    r.simPath = "/w/argon.sim";
    r.cell[0] = 17.1;
    r.cell[5] = 90.0;
    r.density = 1.4;
    r.compressibility = 0.25;
    r.dielectric = 1.0;
    r.viscosity = 0.3;
    r.kindCoefficients = {2.5};
    std::vector<OptEditText> edits;
    std::vector<double> kinds;
    EXPECT_FALSE(OptPresetFromProperties(r, "/w/other.sim", edits, kinds));
    EXPECT_TRUE(edits.empty());
    r.computed = false;
    EXPECT_FALSE(OptPresetFromProperties(r, "/w/argon.sim", edits, kinds));
    r.computed = true;
    ASSERT_TRUE(OptPresetFromProperties(r, "/w/argon.sim", edits, kinds));
    ASSERT_EQ(edits.size(), 10u);
    auto text = [&edits](UINT id) {
        for (const auto& e : edits)
            if (e.id == id)
                return e.text;
        return std::string("?");
    };
    EXPECT_EQ(text(1401), "17.100000");
    EXPECT_EQ(text(1406), "90.000000");
    EXPECT_EQ(text(1310), "1.400000");
    EXPECT_EQ(text(1397), "0.250000");
    EXPECT_EQ(text(1398), "1.000000");
    EXPECT_EQ(text(1400), "0.300000");
    EXPECT_EQ(kinds, std::vector<double> {2.5});
}

TEST(OptTargetPage, LogBlockHoldsTheSwitchedOnLines)
{
    OptTargets t;
    std::ostringstream none;
    WriteTargetLogBlock(none, t);
    EXPECT_EQ(none.str(), "***         TARGET PHYSICAL PROPERTY AND ACCURACY         ***\n\n");

    t.useDensity = t.useCompress = t.useDielectric = t.useViscosity = t.useDiffusion = t.useCell = 1;
    t.density = 1.05;
    t.compress = 0.123456789;
    t.dielectric = 78.5;
    t.viscosity = 0.89;
    t.diffusion = 2.3;
    t.diffusionTypeName = "WATER";
    const double cell[6] = {17.1, 17.1, 20, 90, 90, 120};
    std::copy(cell, cell + 6, t.cell);
    t.accuracy[OptTargets::kAccCompress] = 10.0;
    std::ostringstream log;
    WriteTargetLogBlock(log, t);
    EXPECT_EQ(log.str(), "***         TARGET PHYSICAL PROPERTY AND ACCURACY         ***\n"
                         "Target Density:                         1.05 [g/cm**3], Accuracy:         5 [%]\n"
                         "Target Isothermal Compressibility:  0.123457 [GP**-1],  Accuracy:        10 [%]\n"
                         "Target Static Dielectric Constant:      78.5            Accuracy:         5 [%]\n"
                         "Target Shear Viscosity:                 0.89 [cP],      Accuracy:         5 [%]\n"
                         "Target Self Diffusion Coefficient: WATER :        2.3 [10**-5cm**2/s],  Accuracy:"
                         "         5 [%]\n"
                         "Target Cell Length(a,b,c):          (17.1,17.1,20)[A],       Accuracy:5 [%]\n"
                         "Target Cell Angle(alpha,beta,gamma):(90,90,120)[degree],  Accuracy:5 [%]\n"
                         "\n");
}

TEST(OptFitData, FlaggedParametersThenTickedCharges)
{
    OptCellTable params;
    params.headers = {"Atom1", "Atom2", "eps", "", "sigma", ""};
    params.rows = {{"A", "A", "1", "o", "2", "F"}, {"B", "B", "1", "f", "2", "O"}};
    OptCellTable charges = OptChargeColumns();
    charges.rows = {{"W", "H", "0.4", "O"}, {"W", "O", "-0.8", "F"}};
    OptTargets targets;
    targets.useDensity = 1;
    FitPagesData d = MakeFitPagesData(params, 10.0, true, charges, targets);
    EXPECT_DOUBLE_EQ(d.stepFraction, 0.1);
    EXPECT_EQ(d.lastColumn, 5);
    ASSERT_EQ(d.variables.size(), 3u);
    EXPECT_EQ((std::tuple {d.variables[0].charge, d.variables[0].row, d.variables[0].column}),
              (std::tuple {false, 0, 2}));
    EXPECT_EQ((std::tuple {d.variables[1].charge, d.variables[1].row, d.variables[1].column}),
              (std::tuple {false, 1, 4}));
    EXPECT_EQ((std::tuple {d.variables[2].charge, d.variables[2].row, d.variables[2].column}),
              (std::tuple {true, 0, 2}));
    // Without the charge box the flagged charges do not count.
    EXPECT_EQ(MakeFitPagesData(params, 10.0, false, charges, targets).variables.size(), 2u);
}

} // namespace optpages_test
