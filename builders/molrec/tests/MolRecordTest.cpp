// The molecule record file: exact columns, both Z-matrix layouts, line ends,
// the builders' name lengths, and refusal of broken files by section.
#include "MolFixtures.h"
#include "molrec/MolRecord.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>

using namespace velt::molrec;
using molrec_fixtures::Text;

namespace {

// Expects bare line feeds: text that already has CR LF would come out with two carriage returns.
std::string Crlf(const std::string& lf)
{
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A record starts with exactly five comment lines; the tests append the line with the name and the
// counts.
const char* const kComments = "c1\nc2\nc3\nc4\nc5\n";

int Read(const std::string& text, Molecule& m)
{
    std::istringstream in(text);
    return ReadMolecule(in, m);
}

// Returns void because the ASSERT macros need it. They leave only this function, so a caller
// carries on after a mismatch here.
void ExpectSameMolecule(const Molecule& a, const Molecule& b, const std::string& what)
{
    EXPECT_EQ(a.header.name, b.header.name) << what;
    for (int i = 0; i < kCommentLineCount; ++i)
        EXPECT_EQ(a.header.comments[i], b.header.comments[i]) << what;
    // Must stop here on a mismatch, because the loop indexes both molecules by the atom count of
    // the first.
    ASSERT_EQ(a.AtomCount(), b.AtomCount()) << what;
    for (int i = 0; i < a.AtomCount(); ++i) {
        const rootatom &x = a.atoms.records[i], &y = b.atoms.records[i];
        EXPECT_EQ(x.kind, y.kind) << what;
        EXPECT_EQ(x.name, y.name) << what;
        // The file keeps four decimals while computed positions have more, so a value may move by
        // half of the last place: 0.51334 is written as 0.5133 and differs by 0.00004.
        EXPECT_NEAR(x.x, y.x, 5e-5) << what;
        EXPECT_NEAR(x.y, y.y, 5e-5) << what;
        EXPECT_NEAR(x.z, y.z, 5e-5) << what;
        EXPECT_NEAR(x.mass, y.mass, 5e-5) << what;
        const rootzmat &p = a.zmat.records[i], &q = b.zmat.records[i];
        EXPECT_EQ(p.name, q.name) << what;
        EXPECT_EQ(p.ref1, q.ref1) << what;
        EXPECT_EQ(p.ref2, q.ref2) << what;
        EXPECT_EQ(p.ref3, q.ref3) << what;
        EXPECT_NEAR(p.length, q.length, 5e-5) << what;
        EXPECT_NEAR(p.angle, q.angle, 5e-5) << what;
        EXPECT_NEAR(p.dihedral, q.dihedral, 5e-5) << what;
    }
    // Stops before the loop would index past the shorter bond list.
    ASSERT_EQ(a.bonds.records.size(), b.bonds.records.size()) << what;
    for (std::size_t i = 0; i < a.bonds.records.size(); ++i) {
        EXPECT_EQ(a.bonds.records[i].first, b.bonds.records[i].first) << what;
        EXPECT_EQ(a.bonds.records[i].second, b.bonds.records[i].second) << what;
        EXPECT_EQ(a.bonds.records[i].type, b.bonds.records[i].type) << what;
    }
}

} // namespace

TEST(MolRecordTest, HeaderAndAtomLinesAreWrittenColumnForColumnAndReadBack)
{
    Molecule m(kArborgenNameLength);
    m.header.name = "dendrimer";
    m.header.atomCount = 3;
    m.header.bondCount = 2;
    m.header.kindCount = 2;
    std::ostringstream head;
    m.header.Write(head);
    // The unset comments become five empty lines. After the name come the atom, bond and kind
    // counts, then 1 and the trailing 200, which the test did not set either.
    EXPECT_EQ(head.str(), "\n\n\n\n\ndendrimer 3 2 2  1  200\n");

    rootatom h;
    h.kind = 2;
    h.name = "H   ";
    h.mass = 1.008;
    h.y = 1.09;
    h.z = -0.5;
    std::ostringstream line;
    singatom::Write(line, h);
    // The kind takes four columns, the name four after a gap of three, and the numbers eleven with
    // four decimals: mass, x, y and z, then one more. Any change in width breaks this exact
    // comparison.
    EXPECT_EQ(line.str(), "   2   H        1.0080     0.0000     1.0900    -0.5000     0.0000\n");

    // Header and atom line share one stream, so reading the header must stop exactly at the start
    // of the atom line.
    std::istringstream in(head.str() + line.str());
    roothead back(kArborgenNameLength);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.name, "dendrimer");
    EXPECT_EQ(back.atomCount, 3);
    EXPECT_EQ(back.bondCount, 2);
    EXPECT_EQ(back.kindCount, 2);
    EXPECT_EQ(back.trailing, 200);
    aratom atoms;
    // The number of atoms comes from the caller and not from the header, which says 3 while only
    // one line follows.
    ASSERT_TRUE(atoms.Read(in, 1));
    const rootatom& a = atoms.records[0];
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.name, "H   ");
    EXPECT_DOUBLE_EQ(a.mass, 1.008);
    EXPECT_DOUBLE_EQ(a.y, 1.09);
    EXPECT_DOUBLE_EQ(a.z, -0.5);
}

TEST(MolRecordTest, BothZmatLayoutsReadToTheSameRecord)
{
    rootzmat z;
    z.name = "CA  ";
    z.length = 1.54;
    z.ref1 = 3;
    z.angle = 109.47;
    z.ref2 = 2;
    z.dihedral = -60.25;
    z.ref3 = 1;
    std::ostringstream array, single;
    arzmat section;
    section.records.push_back(z);
    section.Write(array, 1);
    singzmat::Write(single, z);
    // The layouts differ only in width: the single form gives the first reference, the angle and
    // the third reference one column more (6, 11 and 6 against 5, 10 and 5).
    EXPECT_EQ(array.str(), "CA       1.5400    3  109.4700     2   -60.2500    1\n");
    EXPECT_EQ(single.str(), "CA       1.5400     3   109.4700     2   -60.2500     1\n");
    // The same Read takes both layouts without being told which one it gets, so it must not rely
    // on the columns of either. The third text adds a carriage return after the last reference.
    for (const std::string& text : {array.str(), single.str(), Crlf(single.str())}) {
        std::istringstream in(text);
        arzmat back;
        ASSERT_TRUE(back.Read(in, 1)) << text;
        const rootzmat& r = back.records[0];
        EXPECT_EQ(r.name, "CA  ");
        EXPECT_EQ(r.ref1, 3);
        EXPECT_EQ(r.ref2, 2);
        EXPECT_EQ(r.ref3, 1);
        EXPECT_DOUBLE_EQ(r.length, 1.54);
        EXPECT_DOUBLE_EQ(r.angle, 109.47);
        EXPECT_DOUBLE_EQ(r.dihedral, -60.25);
    }
}

TEST(MolRecordTest, MoleculesRoundTripInEitherLayoutWithEitherLineEnd)
{
    Molecule propane = molrec_fixtures::Propane();
    Molecule bare = propane;
    // The count in the header must be cleared along with the records, since the reader learns from
    // it how many bond lines to expect. This molecule covers a bond section of no lines, where the
    // Z-matrix follows the atoms directly.
    bare.bonds.records.clear();
    bare.header.bondCount = 0;
    // Two molecules, two layouts and two line ends make eight round trips.
    for (const Molecule* m : {&propane, &bare}) {
        for (Layout layout : {Layout::Array, Layout::Single}) {
            const std::string lf = Text(*m, layout);
            for (const std::string& text : {lf, Crlf(lf)}) {
                Molecule back(kChainforgeNameLength);
                ASSERT_EQ(Read(text, back), kReadOk) << text;
                ExpectSameMolecule(*m, back, text);
            }
        }
    }
}

TEST(MolRecordTest, EachBuilderKeepsItsLengthOfTheName)
{
    // The arborgen length keeps 14 characters of 17, the chainforge length 16 of 36, and a name
    // that fits is unchanged.
    const struct {
        std::size_t length;
        const char* token;
        const char* kept;
    } cases[] = {
        {kArborgenNameLength, "abcdefghijklmnopq", "abcdefghijklmn"},
        {kChainforgeNameLength, "poly6A", "poly6A"},
        {kChainforgeNameLength, "abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnop"},
    };
    for (const auto& c : cases) {
        std::istringstream in(std::string(kComments) + c.token + " 0 0 0  1  200\n");
        roothead h(c.length);
        ASSERT_TRUE(h.Read(in)) << c.token;
        EXPECT_EQ(h.name, c.kept);
        // Shows that the cut-off rest of the name is skipped. Were it left in the stream, it would
        // be read as the atom count and the header would fail.
        EXPECT_EQ(h.trailing, 200);
    }
}

TEST(MolRecordTest, BrokenFilesAreRefusedByTheSectionThatFails)
{
    const std::string head = std::string(kComments) + "w 3 2 2  1  200\n";
    // The three lines must stay equally long, because the case with a missing atom line keeps two
    // thirds of this text.
    const std::string atoms = "   1   O        15.9990    0.0000    0.0000    0.0000    0.0000\n"
                              "   2   H         1.0080    0.9600    0.0000    0.0000    0.0000\n"
                              "   3   H         1.0080   -0.2400    0.9300    0.0000    0.0000\n";
    // The type is two characters wide, so the space after the 1 belongs to it.
    const std::string bonds = "   1      2   1 \n   1      3   1 \n";
    const std::string zmat = "O       0.0000    0    0.0000     0     0.0000    0\n"
                             "H       0.9600    1    0.0000     0     0.0000    0\n"
                             "H       0.9600    1  104.5000     2     0.0000    0\n";
    // The order of the sections is fixed: header, atoms, bonds, Z-matrix. The codes name the first
    // one that fails.
    const std::string good = head + atoms + bonds + zmat;
    // The cases edit the good text: substr(3) drops the first comment line "c1" and its line feed.
    // With only four comments left, the name line is taken as the fifth and the first atom line as
    // the header, where the letter O stands in place of a count. A comment may have 127
    // characters, its carriage return not counted. Bonds must name atoms 1 to 3, so 0 and 4 are
    // both refused. A last line without its line feed is refused even when its numbers are
    // complete.
    const struct {
        const char* what;
        std::string text;
        int code;
    } cases[] = {
        {"whole file", good, kReadOk},
        {"whole file, CR LF", Crlf(good), kReadOk},
        {"comment of 127 characters", std::string(127, 'c') + "\r\n" + good.substr(3), kReadOk},
        {"comment of 128 characters", std::string(128, 'c') + "\n" + good.substr(3), kBadHeader},
        {"four comment lines", good.substr(3), kBadHeader},
        {"negative atom count", std::string(kComments) + "w -3 2 2  1  200\n" + atoms + bonds + zmat, kBadHeader},
        {"header without counts", std::string(kComments) + "w\n", kBadHeader},
        {"atom line missing", head + atoms.substr(0, atoms.size() / 3 * 2), kBadAtoms},
        {"last atom line without its line feed", std::string(kComments) + "w 1 0 1  1  200\n" +
                                                     atoms.substr(0, atoms.find('\n')), kBadAtoms},
        {"bond to atom 4 of 3", head + atoms + "   1      4   1 \n   1      3   1 \n" + zmat, kBadBonds},
        {"bond to atom 0", head + atoms + "   0      2   1 \n   1      3   1 \n" + zmat, kBadBonds},
        {"bond with a letter", head + atoms + "   1      x   1 \n   1      3   1 \n" + zmat, kBadBonds},
        {"reference to atom 9", head + atoms + bonds + zmat.substr(0, zmat.rfind("H ")) +
                                    "H       0.9600    9  104.5000     2     0.0000    0\n", kBadZmat},
        {"last Z-matrix line without its line feed", good.substr(0, good.size() - 1), kBadZmat},
    };
    // A fresh molecule for each case, so nothing read from one text can affect the next.
    for (const auto& c : cases) {
        Molecule m(kArborgenNameLength);
        EXPECT_EQ(Read(c.text, m), c.code) << c.what;
    }
}

TEST(MolRecordTest, BondTypeCutShortByTheLineEndReadsAsTwoCharacters)
{
    // A bond with an empty type, to check that what Write makes of it can be read again; it comes
    // back as two spaces.
    rootbond unset;
    unset.first = 1;
    unset.second = 2;
    unset.type = "";
    std::ostringstream written;
    singbond::Write(written, unset);
    // The first two lines end right after the 1. The reader must pad the type with a space and
    // must take neither the carriage return nor the line feed as its second character.
    const struct {
        std::string firstLine;
        const char* type;
    } cases[] = {
        {"   1      2   1\n", "1 "},
        {"   1      2   1\r\n", "1 "},
        {written.str(), "  "},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.firstLine + "   1      3   R \n");
        arbond b;
        ASSERT_TRUE(b.Read(in, 2)) << c.firstLine;
        EXPECT_EQ(b.records[0].type, c.type) << c.firstLine;
        // Had the line feed been swallowed as part of the type, the second bond would not be read
        // from the start of its own line.
        EXPECT_EQ(b.records[1].second, 3) << c.firstLine;
        EXPECT_EQ(b.records[1].type, "R ") << c.firstLine;
    }
}

TEST(MolRecordTest, NumbersUseThePeriodUnderACommaLocale)
{
    // Streams take the global locale when they are constructed, so it has to be set before Text
    // and Read make theirs. The std::locale constructor throws if the system does not have
    // de_DE.UTF-8.
    const std::locale saved = std::locale::global(std::locale("de_DE.UTF-8"));
    // Sets the C locale as well, which governs printf and strtod, so number formatting by either
    // route would show a comma.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const Molecule propane = molrec_fixtures::Propane();
    const std::string text = Text(propane, Layout::Single);
    Molecule back(kChainforgeNameLength);
    const int code = Read(text, back);
    // Both locales are put back before the first check, because a failing ASSERT returns at once
    // and would leave the comma locale to later tests. For the same reason the read code is only
    // stored above and checked below.
    std::setlocale(LC_ALL, "C");
    std::locale::global(saved);
    // The mass of a hydrogen, written with a period; the next check rules out a comma anywhere in
    // the text.
    EXPECT_NE(text.find("    1.0080 "), std::string::npos) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    ASSERT_EQ(code, kReadOk);
    ExpectSameMolecule(propane, back, "comma locale");
}
