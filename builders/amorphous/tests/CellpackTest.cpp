// The amorphous cell builder end to end: a cell of two polyethylene-like
// chains made by the polymer chain builder, its log and cell file, the
// refusals as one table, a Windows input and repeated calls.
#include "CellBuilder.h"
#include "CellInput.h"
#include "MolFixtures.h"
#include "PolymerBuilder.h"
#include "PolymerTemplates.h"
#include "ShippedCells.h"

#include "molrec/MolRecord.h"
#include "molrec/TextFormat.h"

#include "testing/TestEnvironment.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace velt::cellpack;
using velt::molrec::Molecule;

namespace {

// A base folder holding the chain "PE" of four units made by the polymer
// chain builder ("polymer/PE.mol", "rblist/rblist_PE.dat"), and a work
// folder with its "tmp" subfolder.
struct CellWorkspace {
    testing_support::TempEnvironment env;

    explicit CellWorkspace(int units = 4)
    {
        auto put = [&](const std::string& relative, const std::string& text) {
            env.WriteFile("base/" + relative, text);
        };
        for (const char* folder : {"polymer", "rblist", "job/tmp"})
            std::filesystem::create_directories(env.Path(std::string("base/") + folder));
        put("monomer/head/head_M1.mol", molrec_fixtures::Text(molrec_fixtures::ChainUnit("headM", true, false)));
        std::string list;
        for (char d = '1'; d <= '4'; ++d) {
            const std::string name = std::string("M") + d;
            put("monomer/middle/middle_" + name + ".mol", molrec_fixtures::Text(molrec_fixtures::ChainUnit(name, false, false)));
            put("monomer/tail/tail_" + name + ".mol", molrec_fixtures::Text(molrec_fixtures::ChainUnit(name, false, true)));
            put("rbset/middle_" + name + ".rbs", "2\n 1 2 S\n 2 3 S\n");
        }
        for (const char* a : {"head_M1", "middle_M1", "middle_M2", "middle_M3", "middle_M4"})
            for (const char* b : {"middle_M1", "middle_M2", "middle_M3", "middle_M4", "tail_M1", "tail_M2",
                                  "tail_M3", "tail_M4"})
                list += std::string(a) + ".mol " + b + ".mol 3 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n";
        put("connectionlist/links.txt", list);
        put("chainforgeset/chainforgeset.hom", "PE " + std::to_string(units) + " 1 0 1 M");
        CInputChainforgeengine input {};
        input.mode = '1';
        std::snprintf(input.connectionListFile, CHAINFORGE_PATH_SIZE, "links.txt");
        std::snprintf(input.baseFolder, CHAINFORGE_PATH_SIZE, "%s/", env.Path("base").c_str());
        input.seedMode = 0;
        input.rateDefinition = 1;
        EXPECT_EQ(velt::chainforge::BuildPolymer(input, [] { return std::time_t(1700000000); }), 0);
    }

    std::string Base(const std::string& relative) const { return env.Path("base/" + relative); }
    std::string Work() const { return Base("job/"); }
    std::string Folder() const { return Base("polymer/"); }

    void WriteInput(const std::string& text) const { env.WriteFile("base/job/ql.aci", text); }
    std::string Input(const std::string& fields, const std::string& kinds) const { return fields + "\n" + kinds; }
    int Build() const { return BuildCells("/unused/", Work().c_str()); }
    std::string Read(const std::string& relative) const { return env.ReadFile(Base(relative)); }
};

const char* const kDoneFields = "300\n1.0\n1\n4\n10\n10\n1";

// The lines of a text.
std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& l : TextLines(text))
        if (l == line)
            return true;
    return false;
}

void ReadCell(const std::string& text, velt::db::KesDbMolCrystal& cell)
{
    std::stringstream ss(text);
    velt::base::FileStream fs(&ss, 1024);
    cell.ReadBdl(fs);
}

// Every bond of the two 38-atom chains of a cell file lies near the rest
// length the relaxation's model gives it (C-C 1.529 Å, C-H 1.090 Å; the
// chain file's are 1.54 and 1.09) when the file's fractions are taken back
// to Å with the cell lengths it states.
void ExpectChainBondsKept(const std::vector<std::string>& lines, double a, double b, double c)
{
    ASSERT_EQ(lines.size(), 4u + 2 * 38 + 37);
    std::vector<std::array<double, 3>> atoms;
    for (int i = 4; i < 4 + 2 * 38; ++i) {
        std::istringstream in(lines[i]);
        std::string number, name;
        double charge, x, y, z;
        in >> number >> name >> charge >> x >> y >> z;
        atoms.push_back({x * a, y * b, z * c});
    }
    for (int m = 0; m < 2; ++m) {
        for (int i = 4 + 2 * 38; i < static_cast<int>(lines.size()); ++i) {
            std::istringstream in(lines[i]);
            std::string number;
            int first, second;
            in >> number >> first >> second;
            const auto& p = atoms[m * 38 + first - 1];
            const auto& q = atoms[m * 38 + second - 1];
            const double length = std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
            const bool hydrogen = lines[4 + first - 1].find(" H ") != std::string::npos ||
                                  lines[4 + second - 1].find(" H ") != std::string::npos;
            EXPECT_NEAR(length, hydrogen ? 1.090 : 1.529, 0.02) << "chain " << m << " bond " << first << "-" << second;
        }
    }
}

} // namespace

TEST(CellpackTest, TwoChainCellIsPlacedLoggedAndWrittenAsTheInputAsks)
{
    CellWorkspace w;
    w.WriteInput(w.Input(kDoneFields, "PE 2 " + w.Folder() + "\n"));
    ASSERT_EQ(w.Build(), 0);
    const std::string spool = w.Read("job/spool.txt");
    EXPECT_TRUE(HasLine(spool, " === X Axis Cell Length:                    10.00000000 (A)             ==="));
    EXPECT_TRUE(HasLine(spool, " === Rotational Number :                              4 (90 degree/time)=="));
    EXPECT_TRUE(HasLine(spool, "                        PE                              2"));
    // Origins and angles: 6 orientation draws, then the origin set whose
    // first monomers overlap least.
    EXPECT_TRUE(HasLine(spool, "                        PE_ra:         0.14291382, 0.50973511, 0.46569824")) << spool;
    EXPECT_TRUE(HasLine(spool, "                        PE_rb:         0.48651123, 0.08383179, 0.83541870"));
    EXPECT_TRUE(HasLine(spool, "                        PE_ra:            0.20874,   42.40173,  116.66382"));
    EXPECT_TRUE(HasLine(spool, "                        PE_rb:           13.38684,   48.64197,   64.80286"));
    const std::vector<std::string> log = TextLines(spool);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], " [1] Input Data List ");
    EXPECT_EQ(log[log.size() - 1], " ************************ Bdl Cell(1) modeling End   **********************");
    EXPECT_TRUE(HasLine(spool, " [3] Rotational Operation Start"));

    const std::string cellText = w.Read("job/tmp/acell_a.bdl");
    const std::vector<std::string> lines = TextLines(cellText);
    ASSERT_GE(lines.size(), 4u);
    velt::db::KesDbMolCrystal cell;
    ReadCell(cellText, cell);
    ASSERT_EQ(cell.GetMolCount(), 2);
    const double c = cell.c;
    EXPECT_EQ(lines[0], "000001 10 10 " + velt::molrec::FormatReal(c));
    EXPECT_EQ(lines[1], "000002 90 90 90");
    EXPECT_EQ(lines[2], "000003 1 2");
    EXPECT_EQ(lines[3], "000004 PE 2 38 37");
    EXPECT_EQ(lines.size(), 4u + 2 * 38 + 37);
    for (int m = 0; m < 2; ++m)
        EXPECT_EQ(cell.GetMolAt(m)->GetAtomCount(), 38);
    // The cell holds the chains at the input's density, up to the printed
    // digits of c (6) and of the masses (4 decimals).
    const double density = cell.GetMass() / kAvogadro / (10.0 * 10.0 * c * 1e-24);
    EXPECT_NEAR(density, 1.0, 1e-4);
    // Growth turns bonds; the relaxation brings them to the model's rest.
    ExpectChainBondsKept(lines, 10.0, 10.0, c);

    // A second call gives the same files.
    ASSERT_EQ(w.Build(), 0);
    EXPECT_EQ(w.Read("job/tmp/acell_a.bdl"), cellText);
    EXPECT_EQ(w.Read("job/spool.txt"), spool);
}

TEST(CellpackTest, WindowsInputBuildsTheSameCell)
{
    CellWorkspace w;
    w.WriteInput(w.Input(kDoneFields, "PE 2 " + w.Folder() + "\n"));
    ASSERT_EQ(w.Build(), 0);
    const std::string unix = w.Read("job/tmp/acell_a.bdl");
    std::string folder = w.Folder();
    folder.back() = '\\';
    w.WriteInput("300\r\n1.0\r\n1\r\n4\r\n10\r\n10\r\n1\r\nPE 2   " + folder + "\r\n");
    ASSERT_EQ(w.Build(), 0);
    EXPECT_EQ(w.Read("job/tmp/acell_a.bdl"), unix);
}

TEST(CellpackTest, RefusalsReturnTheirCodes)
{
    const struct {
        const char* what;
        std::function<void(CellWorkspace&, std::string& fields, std::string& kinds)> change;
        int code;
        bool spoolWritten;
    } cases[] = {
        {"a state count of 7", [](CellWorkspace&, std::string& f, std::string&) { f = "300 1 1 7 10 10 1"; },
         kBadStateCount, false},
        {"a kind count of 0", [](CellWorkspace&, std::string& f, std::string& k) { f = "300 1 1 4 10 10 0"; k = ""; },
         kBadCellSize, false},
        {"no tmp folder", [](CellWorkspace& w, std::string&, std::string&) { std::filesystem::remove(w.Base("job/tmp")); },
         kCellCannotWrite, true},
        {"no rotatable-bond list",
         [](CellWorkspace& w, std::string&, std::string&) { std::filesystem::remove(w.Base("rblist/rblist_PE.dat")); },
         kListCannotOpen, true},
        {"a temperature of 10000", [](CellWorkspace&, std::string& f, std::string&) { f = "10000 0.2 1 4 10 10 1"; }, 0,
         true},
        {"a temperature of 0", [](CellWorkspace&, std::string& f, std::string&) { f = "0 0 1 4 10 10 1"; },
         kBadTemperature, false},
        {"a = 3", [](CellWorkspace&, std::string& f, std::string&) { f = "300 1 1 4 3 10 1"; }, kBadCellLength, false},
        {"a kind name of 300 characters",
         [](CellWorkspace& w, std::string&, std::string& k) { k = std::string(300, 'P') + " 2 " + w.Folder() + "\n"; },
         kBadInputField, false},
        {"a negative kind count", [](CellWorkspace&, std::string& f, std::string&) { f = "300 1 1 4 10 10 -1"; },
         kBadKindCount, false},
        {"fewer kinds than counted", [](CellWorkspace&, std::string& f, std::string&) { f = "300 1 1 4 10 10 2"; },
         kBadInputField, false},
        {"a state count written as a real",
         [](CellWorkspace&, std::string& f, std::string&) { f = "300 1 1 60.4286 10 1"; }, kBadCellLength, false},
        {"a chain count of 27", [](CellWorkspace& w, std::string&, std::string& k) { k = "PE 27 " + w.Folder(); },
         kBadChainCount, false},
        {"a missing molecule", [](CellWorkspace& w, std::string&, std::string& k) { k = "PX 2 " + w.Folder(); },
         kMoleculeCannotOpen, false},
        {"a kind named out of its folder",
         [](CellWorkspace& w, std::string&, std::string& k) { k = "../polymer/PE 2 " + w.Folder(); }, kBadKindName,
         false},
        {"a kind named with a backslash",
         [](CellWorkspace& w, std::string&, std::string& k) { k = "sub\\PE 2 " + w.Folder(); }, kBadKindName, false},
        {"a kind folder that is a molecule's name",
         [](CellWorkspace& w, std::string&, std::string& k) {
             std::filesystem::create_directories(w.Base("polymer/PX.mol"));
             k = "PX 2 " + w.Folder();
         },
         kMoleculeCannotOpen, false},
        {"a molecule that does not parse",
         [](CellWorkspace& w, std::string&, std::string&) { w.env.WriteFile("base/polymer/PE.mol", "1\n2\n3\n4\n5\nPE x\n"); },
         kMoleculeCannotOpen, false},
        {"a folder path over 259 characters",
         [](CellWorkspace&, std::string&, std::string& k) { k = "PE 2 /" + std::string(255, 'f') + "/\n"; },
         kPathTooLong, false},
        {"a folder of 260 characters",
         [](CellWorkspace&, std::string&, std::string& k) { k = "PE 2 " + std::string(260, 'f') + "\n"; },
         kBadInputField, false},
        {"a molecule whose bonds are cut off",
         [](CellWorkspace& w, std::string&, std::string&) {
             const std::string text = w.Read("polymer/PE.mol");
             std::size_t end = 0;
             for (int line = 0; line < 6 + 29; ++line)
                 end = text.find('\n', end) + 1;
             w.env.WriteFile("base/polymer/PE.mol", text.substr(0, end));
         },
         kMoleculeCannotLoad, true},
        {"a list without a B entry",
         [](CellWorkspace& w, std::string&, std::string&) { w.env.WriteFile("base/rblist/rblist_PE.dat", "1\n 3 11 S 0 0\n"); },
         kBadList, true},
        {"a list whose type is two letters",
         [](CellWorkspace& w, std::string&, std::string&) { w.env.WriteFile("base/rblist/rblist_PE.dat", "1\n 3 11 BB 19 18\n"); },
         kBadList, true},
        {"a list whose count is no number",
         [](CellWorkspace& w, std::string&, std::string&) { w.env.WriteFile("base/rblist/rblist_PE.dat", "x\n"); },
         kBadList, true},
        {"a list naming atoms beyond the chain",
         [](CellWorkspace& w, std::string&, std::string&) { w.env.WriteFile("base/rblist/rblist_PE.dat", "1\n 3 11 B 90 18\n"); },
         kListDoesNotFitChain, true},
        {"a rotatable bond that is no bond",
         [](CellWorkspace& w, std::string&, std::string&) { w.env.WriteFile("base/rblist/rblist_PE.dat", "1\n 1 11 B 29 28\n"); },
         kGrowthOffset + kNoRotatableBond, true},
    };
    for (const auto& c : cases) {
        CellWorkspace w(3);
        std::string fields = "300 1 1 4 10 10 1", kinds = "PE 2 " + w.Folder() + "\n";
        w.env.WriteFile("base/job/spool.txt", "previous log\n");
        c.change(w, fields, kinds);
        w.WriteInput(w.Input(fields, kinds));
        EXPECT_EQ(w.Build(), c.code) << c.what;
        const std::string spool = w.Read("job/spool.txt");
        if (c.spoolWritten)
            EXPECT_EQ(spool.rfind(" [1] Input Data List ", 0), 0u) << c.what;
        else
            EXPECT_EQ(spool, "previous log\n") << c.what << ": an input error leaves the log as it was";
        if (c.code && c.code != kCellCannotWrite && std::filesystem::exists(w.Base("job/tmp"))) {
            EXPECT_TRUE(std::filesystem::is_empty(w.Base("job/tmp"))) << c.what << ": no cell file, no temporary";
        }
    }
}

TEST(CellpackTest, InputSummaryIsWrittenByteForByte)
{
    InputAccinData input;
    std::istringstream in("300 0.9 2 12 31.5 31.5 2\nPE 3 f/polymer/\nPolyStyrene 1 f/polymer/");
    input.ReadAci(in);
    input.CheckInput();
    input.outputName = "acell";
    input.c = 31.4873;
    input.totalMass = 12345.678901234;
    std::ostringstream out;
    input.WriteInputList(out);
    EXPECT_EQ(out.str(), " [1] Input Data List \n"
                         "\n"
                         " === Output File Name  :                          acell                 ===\n"
                         " === X Axis Cell Length:                    31.50000000 (A)             ===\n"
                         " === Y Axis Cell Length:                    31.50000000 (A)             ===\n"
                         " === Z Axis Cell Length:                    31.48730000 (A)(calculated) ===\n"
                         " === Alpha Angle       :                    90.00000000 (degree)(fixed) ===\n"
                         " === Beta  Angle       :                    90.00000000 (degree)(fixed) ===\n"
                         " === Ganma Angle       :                    90.00000000 (degree)(fixed) ===\n"
                         " === Temperature       :                   300.00000000 (K)             ===\n"
                         " === Density           :                     0.90000000 (g/cm**3)       ===\n"
                         " === Total Mol. Weight :                 12345.67890123                 ===\n"
                         " === Generated Cell Num:                              2 (cells)         ===\n"
                         " === Rotational Number :                             12 (30 degree/time)==\n"
                         "\n"
                         " ============= Name of polymer =================== Number =================\n"
                         "                        PE                              3\n"
                         "               PolyStyrene                              1\n"
                         " ==========================================================================\n");
    EXPECT_EQ(input.totalChainCount, 4);
    EXPECT_EQ(input.kinds[1].folder, "f/polymer/") << "the last line may end without its line end";
}

TEST(CellpackTest, SixteenCharacterNamesAndCallsOnTwoThreads)
{
    // The polymer builder writes names of up to 16 characters; all of them
    // reach the cell file.
    CellWorkspace w;
    std::string molecule = w.Read("polymer/PE.mol");
    molecule.replace(molecule.find("\nPE ") + 1, 2, "PolyEthylene16ch");
    w.env.WriteFile("base/polymer/PE.mol", molecule);
    w.WriteInput(w.Input(kDoneFields, "PE 2 " + w.Folder()));
    ASSERT_EQ(w.Build(), 0);
    const std::string alone = w.Read("job/tmp/acell_a.bdl");
    EXPECT_EQ(TextLines(alone)[3], "000004 PolyEthylene16ch 2 38 37");

    // The generator belongs to the call: two calls at once draw as one alone.
    CellWorkspace other;
    other.env.WriteFile("base/polymer/PE.mol", molecule);
    other.WriteInput(other.Input(kDoneFields, "PE 2 " + other.Folder()));
    int codes[2] = {-1, -1};
    std::thread first([&] { codes[0] = w.Build(); });
    std::thread second([&] { codes[1] = other.Build(); });
    first.join();
    second.join();
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(w.Read("job/tmp/acell_a.bdl"), alone);
    EXPECT_EQ(other.Read("job/tmp/acell_a.bdl"), alone);
}

TEST(CellpackTest, SingleChainIsCentredAndEveryCellIsWritten)
{
    CellWorkspace w;
    w.WriteInput(w.Input("300 0.5 3 6 12 12 1", "PE 1 " + w.Folder()));
    ASSERT_EQ(w.Build(), 0);
    const std::string spool = w.Read("job/spool.txt");
    EXPECT_TRUE(HasLine(spool, "                        PE_ra:         0.00000000, 0.00000000, 0.00000000"));
    EXPECT_TRUE(HasLine(spool, "                        PE_ra:            0.00000,    0.00000,    0.00000"));
    for (const char* letter : {"a", "b", "c"}) {
        SCOPED_TRACE(letter);
        EXPECT_TRUE(HasLine(spool, std::string(" ************************ Bdl Cell(") + static_cast<char>(letter[0] - 'a' + '1') +
                                       ") modeling Start **********************"));
        velt::db::KesDbMolCrystal cell;
        ReadCell(w.Read(std::string("job/tmp/acell_") + letter + ".bdl"), cell);
        ASSERT_EQ(cell.GetMolCount(), 1);
        // The mean fractional position of the chain's atoms is the centre.
        const std::vector<std::string> lines = TextLines(w.Read(std::string("job/tmp/acell_") + letter + ".bdl"));
        double sum[3] = {0, 0, 0};
        for (int i = 4; i < 4 + 38; ++i) {
            std::istringstream in(lines[i]);
            std::string number, name;
            double charge, x, y, z;
            in >> number >> name >> charge >> x >> y >> z;
            sum[0] += x;
            sum[1] += y;
            sum[2] += z;
        }
        for (double s : sum)
            EXPECT_NEAR(s / 38, 0.5, 1e-4);
    }
    EXPECT_FALSE(std::filesystem::exists(w.Base("job/tmp/acell_d.bdl")));
}

TEST(CellpackTest, LargeCellKeepsTheBondLengthsOfItsChains)
{
    // The cell file holds fractions: their digits must carry the chains'
    // shape in a cell of 40 Å as well as in a small one.
    CellWorkspace w;
    w.WriteInput(w.Input("300 0.01 1 4 40 40 1", "PE 2 " + w.Folder()));
    ASSERT_EQ(w.Build(), 0);
    const std::string cellText = w.Read("job/tmp/acell_a.bdl");
    velt::db::KesDbMolCrystal cell;
    ReadCell(cellText, cell);
    ASSERT_EQ(cell.GetMolCount(), 2);
    ASSERT_GT(cell.c, 20.0);
    ExpectChainBondsKept(TextLines(cellText), cell.a, cell.b, cell.c);
}

namespace {

// The atoms of a one-kind cell file in Å, chain by chain, with the bonds
// of one chain.
struct CellAtoms {
    double length[3] = {0, 0, 0};
    double mass = 0;
    std::vector<std::vector<std::array<double, 3>>> chains;
    std::vector<std::pair<int, int>> bonds; // 0-based, within a chain
    std::vector<double> radii; // Bondi's, of one chain's atoms (C and H only)

    explicit CellAtoms(const std::string& text)
    {
        const std::vector<std::string> lines = TextLines(text);
        {
            std::istringstream in(lines.at(0));
            std::string number;
            in >> number >> length[0] >> length[1] >> length[2];
        }
        std::istringstream kind(lines.at(3));
        std::string number, name;
        int count = 0, atoms = 0, bondCount = 0;
        kind >> number >> name >> count >> atoms >> bondCount;
        std::size_t line = 4;
        for (int m = 0; m < count; ++m) {
            chains.emplace_back();
            for (int i = 0; i < atoms; ++i, ++line) {
                std::istringstream in(lines.at(line));
                double charge, f[3], atomMass;
                in >> number >> name >> charge >> f[0] >> f[1] >> f[2] >> atomMass;
                chains.back().push_back({f[0] * length[0], f[1] * length[1], f[2] * length[2]});
                if (m == 0)
                    radii.push_back(name == "H" ? 1.2 : 1.7);
                mass += atomMass;
            }
        }
        for (int i = 0; i < bondCount; ++i, ++line) {
            std::istringstream in(lines.at(line));
            int first, second;
            in >> number >> first >> second;
            bonds.push_back({first - 1, second - 1});
        }
    }

    double Density() const { return mass / kAvogadro / (length[0] * length[1] * length[2] * 1e-24); }

    // The closest distances (nearest periodic image) between atoms of
    // different chains and between atoms of one chain three or more bonds
    // apart, and the smallest of those distances over the sum of the two
    // atoms' radii, of atoms of one chain four or more bonds apart.
    struct Contacts {
        double between = 1e300, within = 1e300, ratio = 1e300;
    };
    Contacts Closest() const
    {
        const int n = static_cast<int>(chains.front().size());
        std::vector<std::vector<int>> bonded(n);
        for (auto [i, j] : bonds) {
            bonded[i].push_back(j);
            bonded[j].push_back(i);
        }
        // Bonds between atoms, up to 3.
        std::vector<std::vector<char>> near(n, std::vector<char>(n, 4));
        for (int i = 0; i < n; ++i) {
            near[i][i] = 0;
            for (int j : bonded[i])
                for (int k : bonded[j])
                    for (int l : bonded[k])
                        near[i][l] = std::min<char>(near[i][l], 3);
            for (int j : bonded[i])
                for (int k : bonded[j])
                    near[i][k] = std::min<char>(near[i][k], 2);
            for (int j : bonded[i])
                near[i][j] = 1;
            near[i][i] = 0;
        }
        Contacts c;
        for (std::size_t p = 0; p < chains.size(); ++p)
            for (std::size_t q = p; q < chains.size(); ++q)
                for (int i = 0; i < n; ++i)
                    for (int j = p == q ? i + 1 : 0; j < n; ++j) {
                        double r2 = 0;
                        for (int k = 0; k < 3; ++k) {
                            double d = chains[p][i][k] - chains[q][j][k];
                            d -= length[k] * std::round(d / length[k]);
                            r2 += d * d;
                        }
                        if (p != q)
                            c.between = std::min(c.between, r2);
                        else if (near[i][j] >= 3)
                            c.within = std::min(c.within, r2);
                        if (p != q || near[i][j] >= 4)
                            c.ratio = std::min(c.ratio, std::sqrt(r2) / (radii[i] + radii[j]));
                    }
        c.between = std::sqrt(c.between);
        c.within = std::sqrt(c.within);
        return c;
    }
};

} // namespace

namespace {

// The backbone dihedrals of a cell (degrees, 0 to 180): those of two heavy
// atoms about every bond between two atoms of four bonds.
std::vector<double> BackboneDihedrals(const CellAtoms& cell)
{
    const int n = static_cast<int>(cell.chains.front().size());
    std::vector<std::vector<int>> bonded(n);
    for (auto [i, j] : cell.bonds) {
        bonded[i].push_back(j);
        bonded[j].push_back(i);
    }
    std::vector<double> angles;
    for (const auto& chain : cell.chains) {
        auto v = [&](int a, int b) {
            return std::array<double, 3> {chain[b][0] - chain[a][0], chain[b][1] - chain[a][1], chain[b][2] - chain[a][2]};
        };
        auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
            return std::array<double, 3> {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        };
        auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
            return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        };
        for (auto [a, b] : cell.bonds) {
            if (bonded[a].size() != 4 || bonded[b].size() != 4)
                continue;
            for (int i : bonded[a])
                for (int j : bonded[b]) {
                    if (i == b || j == a || cell.radii[i] < 1.5 || cell.radii[j] < 1.5)
                        continue;
                    const auto n1 = cross(v(i, a), v(a, b)), n2 = cross(v(a, b), v(b, j));
                    const double y = std::sqrt(dot(v(a, b), v(a, b))) * dot(v(i, a), n2);
                    angles.push_back(std::fabs(std::atan2(y, dot(n1, n2))) * 180 / 3.14159265358979);
                }
        }
    }
    return angles;
}

} // namespace

TEST(CellpackTest, ShippedPolyethyleneIsGrownApartAtItsLiquidDensity)
{
    // Ten shipped chains of 50 units at 0.85 g/cm³ in a cube, and one alone,
    // as the wizard asks for them (the cells of the fixture ShippedCells):
    // every rotation state is scored by its torsion energy and its contacts,
    // so no atom lands on another and the chains start as a melt's do.
    const std::string folder = std::string(VELT_SOURCE_DIR) + "/data/Polymer/polymer/";
    for (const polymer_templates::PolymerTemplate& t : shipped_cells::kCells) {
        const int chains = t.count;
        SCOPED_TRACE(std::to_string(chains) + " chains");
        const std::string file = shipped_cells::Ensure(VELT_SHIPPED_CELLS, t, folder);
        ASSERT_TRUE(std::filesystem::exists(file)) << "the cell builder failed on " << t.file;
        const CellAtoms cell(testing_support::TempEnvironment::ReadFile(file));
        ASSERT_EQ(cell.chains.size(), static_cast<std::size_t>(chains));
        // The relaxation came to rest, and the cell starts an MD run near it
        // (the velocities of 300 K alone give 0.45 GPa).
        const std::string spool = testing_support::TempEnvironment::ReadFile(
            shipped_cells::CellFolder(VELT_SHIPPED_CELLS, t) + "/spool.txt");
        EXPECT_EQ(spool.find("did not converge"), std::string::npos) << spool;
        std::smatch pressure;
        ASSERT_TRUE(std::regex_search(spool, pressure, std::regex(R"(velocities of 300\.0 K: (-?[0-9.]+) GPa)")))
            << spool;
        EXPECT_LT(std::fabs(std::stod(pressure[1])), 0.5) << "GPa";
        EXPECT_NEAR(cell.Density(), 0.85, 1e-4);
        const auto contacts = cell.Closest();
        if (chains > 1) {
            EXPECT_GE(contacts.between, 1.5);
        }
        EXPECT_GE(contacts.within, 1.5) << "atoms of one chain three or more bonds apart";
        // Close enough for the chains to be grown, far enough for an MD run.
        EXPECT_GE(contacts.ratio, 0.6) << "closest pair over the sum of its radii";
        // Relaxed with the model the rules give the chains (the Alkane
        // library's), the bonds lie near its rest lengths, 1.529 Å and
        // 1.090 Å (the chain file's are 1.54 and 1.09).
        for (const auto& chain : cell.chains)
            for (auto [i, j] : cell.bonds) {
                const double length = std::hypot(chain[i][0] - chain[j][0], chain[i][1] - chain[j][1],
                                                  chain[i][2] - chain[j][2]);
                EXPECT_NEAR(length, cell.radii[i] + cell.radii[j] < 3 ? 1.090 : 1.529, 0.02) << i << "-" << j;
            }
        // A melt's populations: trans about 0.6, hardly a bond near an
        // eclipsed or cis state (3 kcal/mol and more above trans).
        const std::vector<double> angles = BackboneDihedrals(cell);
        ASSERT_EQ(angles.size(), static_cast<std::size_t>(chains * 97));
        int trans = 0, eclipsed = 0;
        for (double phi : angles) {
            trans += phi >= 120;
            eclipsed += phi <= 20 || std::fabs(phi - 120) <= 20;
        }
        const double n = static_cast<double>(angles.size());
        EXPECT_GE(trans / n, 0.55);
        EXPECT_LE(trans / n, 0.75);
        EXPECT_LE(eclipsed / n, 0.05) << "within 20 degrees of an eclipsed or cis state";
    }
}

TEST(CellpackTest, AtomsOfOneChainArePartedAsAtomsOfTwo)
{
    // Four shipped PP30 chains at 0.95 g/cm³: spread towards 0.8 of their
    // radii together with every other close pair, two hydrogens of one chain
    // six bonds apart stayed pressed to 1.39 Å, and the cell was refused.
    // Five PS20 at 1.04 g/cm³, amorphous polystyrene's density, as the
    // wizard asks for them: a ring hydrogen stayed at 1.35 Å from a backbone
    // hydrogen of its own chain, and the cell was refused.
    const std::string chains = std::string(VELT_SOURCE_DIR) + "/data/Polymer/polymer/";
    const polymer_templates::PolymerTemplate cases[] = {{"dense", "PP30", 4, 0.95}, {"wizard", "PS20", 5, 1.04}};
    for (const polymer_templates::PolymerTemplate& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + c.chain);
        testing_support::TempEnvironment env;
        std::string built;
        ASSERT_EQ(polymer_templates::BuildTemplate(c, chains, env.Path("work"), built), 0);
        const CellAtoms cell(built);
        EXPECT_NEAR(cell.Density(), c.density, 1e-4);
        const auto contacts = cell.Closest();
        EXPECT_GE(contacts.within, 1.5) << "atoms of one chain three or more bonds apart";
        EXPECT_GE(contacts.between, 1.5);
    }
}

namespace {

// The Lennard-Jones energy per atom (kcal/mol) of a C/H cell with OPLS-AA's
// aliphatic parameters (C 3.5 Å and 0.066, H 2.5 Å and 0.030 kcal/mol,
// geometric means) over the pairs of different chains and of one chain
// three or more bonds apart (three at half), each with its nearest image
// within 8 Å: what an MD run of the cell starts with.
double LennardJonesPerAtom(const CellAtoms& cell)
{
    const int n = static_cast<int>(cell.chains.front().size());
    std::vector<std::vector<int>> bonded(n);
    for (auto [i, j] : cell.bonds) {
        bonded[i].push_back(j);
        bonded[j].push_back(i);
    }
    std::vector<std::vector<char>> near(n, std::vector<char>(n, 4));
    for (int i = 0; i < n; ++i) {
        for (int j : bonded[i])
            for (int k : bonded[j])
                for (int l : bonded[k])
                    near[i][l] = std::min<char>(near[i][l], 3);
        for (int j : bonded[i])
            for (int k : bonded[j])
                near[i][k] = std::min<char>(near[i][k], 2);
        for (int j : bonded[i])
            near[i][j] = 1;
        near[i][i] = 0;
    }
    auto sigma = [&](int i) { return cell.radii[i] < 1.5 ? 2.5 : 3.5; };
    auto epsilon = [&](int i) { return cell.radii[i] < 1.5 ? 0.030 : 0.066; };
    double energy = 0;
    std::size_t atoms = 0;
    for (std::size_t p = 0; p < cell.chains.size(); ++p) {
        atoms += cell.chains[p].size();
        for (std::size_t q = p; q < cell.chains.size(); ++q)
            for (int i = 0; i < n; ++i)
                for (int j = p == q ? i + 1 : 0; j < n; ++j) {
                    if (p == q && near[i][j] < 3)
                        continue;
                    double r2 = 0;
                    for (int k = 0; k < 3; ++k) {
                        double d = cell.chains[p][i][k] - cell.chains[q][j][k];
                        d -= cell.length[k] * std::round(d / cell.length[k]);
                        r2 += d * d;
                    }
                    if (r2 >= 64)
                        continue;
                    const double s2 = sigma(i) * sigma(j) / r2, s6 = s2 * s2 * s2;
                    const double pair = 4 * std::sqrt(epsilon(i) * epsilon(j)) * (s6 * s6 - s6);
                    energy += p == q && near[i][j] == 3 ? 0.5 * pair : pair;
                }
    }
    return energy / static_cast<double>(atoms);
}

} // namespace

TEST(CellpackTest, ShippedTemplatesAreCubesWithoutPressedContacts)
{
    // Spread only until no pair was closer than 0.8 of its radii, the
    // templates started with hundreds of carbons well inside their
    // neighbours' repulsion; an MD run threw that energy into heat (the
    // polystyrene cell started at 530 K in a run at 300 K). The templates
    // are the builder's cells (see above): their energy is the builder's.
    for (const polymer_templates::PolymerTemplate& t : polymer_templates::kTemplates) {
        const CellAtoms cell(testing_support::TempEnvironment::ReadFile(std::string(VELT_SOURCE_DIR) +
                                                                        "/data/Template/Polymers/" + t.file + ".bdl"));
        // A cube, as the wizard's cell is: a run that keeps the cell cubic
        // refuses any other (the builder's c was a few parts in 100,000 off).
        EXPECT_EQ(cell.length[1], cell.length[0]) << t.file;
        EXPECT_EQ(cell.length[2], cell.length[0]) << t.file;
        const double energy = LennardJonesPerAtom(cell);
        // Formerly 0.81 (PE), 1.34 (PP) and 2.67 (PS) kcal/mol per atom;
        // relaxed, 0.09, 0.50 and 0.56.
        EXPECT_LT(energy, 0.7) << t.file << ": Lennard-Jones energy per atom (kcal/mol)";
    }
}

TEST(CellpackTest, ShippedPolymerTemplatesAreTheirGeneratorsOutput)
{
    // Built again from the shipped chains, every template is the shipped file.
    const std::string chains = std::string(VELT_SOURCE_DIR) + "/data/Polymer/polymer/";
    for (const polymer_templates::PolymerTemplate& t : polymer_templates::kTemplates) {
        testing_support::TempEnvironment env;
        std::string built;
        ASSERT_EQ(polymer_templates::BuildTemplate(t, chains, env.Path("work"), built), 0) << t.file;
        const std::string shipped =
            env.ReadFile(std::string(VELT_SOURCE_DIR) + "/data/Template/Polymers/" + t.file + ".bdl");
        EXPECT_TRUE(built == shipped) << t.file << ": run MakePolymerTemplates to write the templates again";
    }
}

TEST(CellpackTest, ShippedChainsAndTemplatesCarryTheirLibrariesCharges)
{
    // The charges of the OPLS-AA libraries the rules give each chain
    // (Alkane: CH3 -0.18, CH2 -0.12, CH -0.06, H +0.06; Polystyrene: ring
    // C -0.115 and H +0.115, the backbone CH on the ring +0.055), every
    // chain neutral, and every template chain carries its chain's.
    const std::string folder = std::string(VELT_SOURCE_DIR) + "/data/Polymer/polymer/";
    const struct {
        const char* chain;
        int atom; // 1-based
        double charge; // e
    } atoms[] = {{"PE50", 1, -0.18}, {"PE50", 2, -0.12}, {"PE50", 3, 0.06},  {"PP30", 1, -0.18},
                 {"PP30", 2, -0.06}, {"PP30", 3, -0.18}, {"PP30", 11, -0.12}, {"PS20", 1, -0.18},
                 {"PS20", 2, 0.055}, {"PS20", 3, -0.115}, {"PS20", 8, -0.115}, {"PS20", 4, 0.06},
                 {"PS20", 13, 0.115}};
    std::map<std::string, std::vector<double>> charges;
    for (const polymer_templates::PolymerTemplate& t : polymer_templates::kTemplates) {
        SCOPED_TRACE(t.chain);
        const std::string path = folder + t.chain + ".mol";
        std::ifstream in(path, std::ios::binary);
        Molecule chain(velt::molrec::kChainforgeNameLength);
        ASSERT_EQ(velt::molrec::ReadMolecule(in, chain), velt::molrec::kReadOk);
        double total = 0;
        for (const velt::molrec::rootatom& atom : chain.atoms.records) {
            charges[t.chain].push_back(atom.charge);
            total += atom.charge;
        }
        EXPECT_NEAR(total, 0.0, 1e-9) << "a neutral chain";
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        EXPECT_TRUE(polymer_templates::ChargedChain(path) == text.str())
            << "run MakePolymerTemplates to give the chains their charges";

        const std::vector<std::string> cell =
            TextLines(testing_support::TempEnvironment::ReadFile(std::string(VELT_SOURCE_DIR) + "/data/Template/Polymers/" + t.file + ".bdl"));
        const std::size_t n = charges[t.chain].size(), all = static_cast<std::size_t>(t.count) * n;
        ASSERT_GE(cell.size(), 4 + all);
        for (std::size_t i = 0; i < all; ++i) {
            std::istringstream line(cell[4 + i]);
            std::string number, name;
            double charge = 1e300;
            line >> number >> name >> charge;
            ASSERT_NEAR(charge, charges[t.chain][i % n], 1e-9) << t.file << " line " << 5 + i;
        }
    }
    for (const auto& a : atoms)
        EXPECT_NEAR(charges[a.chain].at(static_cast<std::size_t>(a.atom - 1)), a.charge, 1e-9)
            << a.chain << " atom " << a.atom;
}

TEST(CellpackTest, ChainsThatCannotBeGrownApartAreReported)
{
    // Two chains at 3 g/cm³: the cell is written, and the result and the
    // log say that atoms overlap.
    CellWorkspace w(6);
    w.WriteInput(w.Input("300 3 1 6 8 8 1", "PE 2 " + w.Folder()));
    EXPECT_EQ(w.Build(), kChainsOverlap);
    EXPECT_TRUE(std::filesystem::exists(w.Base("job/tmp/acell_a.bdl")));
    const std::vector<std::string> log = TextLines(w.Read("job/spool.txt"));
    ASSERT_GE(log.size(), 3u);
    const std::string& warning = log[log.size() - 3];
    EXPECT_EQ(warning.rfind("  Chains could not be grown apart: ", 0), 0u) << warning;
    // How close the cell came: the closest pair's distance against the
    // least its atoms may keep, 0.625 of their radii (H-H 1.5 Å, C-H
    // 1.8125 Å, C-C 2.125 Å).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(warning, m,
                                  std::regex(R"(lie ([0-9.]+) A apart, where ([0-9.]+) A is the least allowed\.$)")))
        << warning;
    EXPECT_LT(std::stod(m[1]), std::stod(m[2])) << warning;
    const double limit = std::stod(m[2]);
    EXPECT_TRUE(std::fabs(limit - 1.5) < 1e-3 || std::fabs(limit - 1.8125) < 1e-3 || std::fabs(limit - 2.125) < 1e-3)
        << warning;
}

// Polyethylene at 0.85 g/cm3 and 10,000 K: the velocities of that
// temperature alone press at gigapascals, whatever the density; the cell,
// packed as it should be, is built, and the log says the temperature sets
// the pressure.
TEST(CellpackTest, AHotCellIsJudgedByItsPackingAndBuilt)
{
    CellWorkspace w(6);
    w.WriteInput(w.Input("10000 0.85 1 6 12 12 1", "PE 4 " + w.Folder()));
    EXPECT_EQ(w.Build(), 0);
    EXPECT_TRUE(std::filesystem::exists(w.Base("job/tmp/acell_a.bdl")));
    const std::string spool = w.Read("job/spool.txt");
    std::smatch note;
    ASSERT_TRUE(std::regex_search(spool, note,
                                  std::regex(R"(At 10000\.0 K the cell starts an MD run at ([0-9.]+) GPa, of which its )"
                                             R"(packing gives (-?[0-9.]+) GPa: the temperature, not the density, sets )"
                                             R"(that pressure\.)")))
        << spool;
    EXPECT_GT(std::stod(note[1]), 5.0) << spool;
    EXPECT_LT(std::stod(note[2]), 5.0) << spool;
    EXPECT_EQ(spool.find("beyond these chains"), std::string::npos) << spool;
}

TEST(CellpackTest, ADensityBeyondTheChainsIsRefusedSayingHowFarTheCellCame)
{
    // Four chains at 1.4 g/cm³: grown apart and relaxed, the cell stays at
    // gigapascals, which an MD run throws into heat. It is not written; the
    // log says the pressure it came to and the density near its rest, at
    // which the chains build a cell.
    CellWorkspace w(6);
    w.WriteInput(w.Input("300 1.4 1 6 12 12 1", "PE 4 " + w.Folder()));
    EXPECT_EQ(w.Build(), kCellUnderPressure);
    EXPECT_FALSE(std::filesystem::exists(w.Base("job/tmp/acell_a.bdl")));
    const std::string spool = w.Read("job/spool.txt");
    std::smatch stays, rest;
    ASSERT_TRUE(std::regex_search(spool, stays,
                                  std::regex(R"(The relaxed cell stays at ([0-9.]+) GPa without its velocities' )"
                                             R"(share, above the 5\.0 GPa molecular )"
                                             R"(matter takes: a density of 1\.4000 g/cm3 is beyond these chains\.)")))
        << spool;
    EXPECT_GT(std::stod(stays[1]), 5.0) << spool;
    ASSERT_TRUE(std::regex_search(spool, rest, std::regex(R"(near rest at a density of about ([0-9.]+) g/cm3\.)")))
        << spool;
    const std::string nearRest = rest[1];
    EXPECT_LT(std::stod(nearRest), 1.0) << spool;

    w.WriteInput(w.Input("300 " + nearRest + " 1 6 12 12 1", "PE 4 " + w.Folder()));
    EXPECT_EQ(w.Build(), 0) << "at the density the log names";
    EXPECT_TRUE(std::filesystem::exists(w.Base("job/tmp/acell_a.bdl")));
}
