#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "VeltDB/KesDbCrystal.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/TblAtom.h"

using namespace velt::base;
using namespace velt::db;

using namespace format_test;

namespace {

class FormatRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { TblAtom::Reset(); }
};

void ExpectSameAtoms(const DbAtomVSet& a, const DbAtomVSet& b, double tolerance)
{
    ASSERT_EQ(a.GetAtomCount(), b.GetAtomCount());
    for (int i = 0; i < a.GetAtomCount(); ++i) {
        const DbAtomV* x = a.GetAtomAt(i);
        const DbAtomV* y = b.GetAtomAt(i);
        EXPECT_EQ(x->name.str(), y->name.str()) << "atom " << i;
        EXPECT_NEAR(x->mass, y->mass, tolerance) << "atom " << i;
        EXPECT_NEAR(x->charge, y->charge, tolerance) << "atom " << i;
        EXPECT_NEAR(x->position.x, y->position.x, tolerance) << "atom " << i;
        EXPECT_NEAR(x->position.y, y->position.y, tolerance) << "atom " << i;
        EXPECT_NEAR(x->position.z, y->position.z, tolerance) << "atom " << i;
    }
}

void ExpectSameBonds(const DbBondVSet& a, const DbBondVSet& b)
{
    ASSERT_EQ(a.GetBondCount(), b.GetBondCount());
    for (int i = 0; i < a.GetBondCount(); ++i) {
        EXPECT_EQ(a.GetBondAt(i)->atom1, b.GetBondAt(i)->atom1) << "bond " << i;
        EXPECT_EQ(a.GetBondAt(i)->atom2, b.GetBondAt(i)->atom2) << "bond " << i;
        EXPECT_EQ(a.GetBondAt(i)->name.str(), b.GetBondAt(i)->name.str()) << "bond " << i;
    }
}

KesDbMolecule Water()
{
    KesDbMolecule m("Water");
    m.AppendAtom(Atom("O   ", 0.0, 0.0, 0.1173, 15.999, -0.834));
    m.AppendAtom(Atom("H   ", 0.0, 0.7572, -0.4692, 1.008, 0.417));
    m.AppendAtom(Atom("H   ", 0.0, -0.7572, -0.4692, 1.008, 0.417));
    m.AppendBond(new DbBondV("1 ", 1, 2));
    m.AppendBond(new DbBondV("1 ", 1, 3));
    return m;
}

// Two kinds: three waters (bonded) and one unbonded molecule of two ions.
KesDbMolCrystal TwoKinds()
{
    KesDbMolCrystal x;
    x.a = 12.5;
    x.b = 13.0;
    x.c = 14.0;
    x.gamma = 100.0;
    for (int i = 0; i < 3; ++i) {
        KesDbMolecule* w = new KesDbMolecule(Water());
        w->DbAtomVSet::Transform(Vertex3D(0.1 * (i + 1), 0.2, 0.3));
        x.AppendMol(w);
    }
    KesDbMolecule* ions = new KesDbMolecule("Salt");
    ions->AppendAtom(Atom("Na  ", 0.25, 0.5, 0.75, 22.99, 1.0));
    ions->AppendAtom(Atom("Cl  ", 0.75, 0.5, 0.25, 35.453, -1.0));
    x.AppendMol(ions);
    x.UpdateMolTypeList();
    return x;
}

void ExpectSameCrystal(const KesDbMolCrystal& a, const KesDbMolCrystal& b, double tolerance)
{
    EXPECT_NEAR(a.a, b.a, 1e-4);
    EXPECT_NEAR(a.b, b.b, 1e-4);
    EXPECT_NEAR(a.c, b.c, 1e-4);
    EXPECT_NEAR(a.alpha, b.alpha, 1e-4);
    EXPECT_NEAR(a.beta, b.beta, 1e-4);
    EXPECT_NEAR(a.gamma, b.gamma, 1e-4);
    ASSERT_EQ(a.GetMolCount(), b.GetMolCount());
    for (int i = 0; i < a.GetMolCount(); ++i) {
        EXPECT_EQ(a.GetMolAt(i)->name.str(), b.GetMolAt(i)->name.str());
        ExpectSameAtoms(*a.GetMolAt(i), *b.GetMolAt(i), tolerance);
        ExpectSameBonds(*a.GetMolAt(i), *b.GetMolAt(i));
    }
}

// The text without the Z-matrix lines: after the first kind line, the lines
// of a four-character name field and a "%10.4f" number.
std::string WithoutZmatLines(const std::string& text, int firstKindLine)
{
    std::istringstream in(text);
    std::string line, out;
    for (int n = 1; std::getline(in, line); ++n) {
        const bool zmat = n > firstKindLine && line.size() > 14 && line[0] != ' ' && line[4] == ' ' && line[10] == '.';
        if (!zmat)
            out += line + "\n";
    }
    return out;
}

} // namespace

TEST_F(FormatRoundTrip, AtomLine)
{
    KesDbAtomV atom("C", Vertex3D(0.1, 0.2, 0.3), 12.011, -0.12, 0.0);
    const std::string text = WriteText([&](FileStream& fs) { atom.WriteAtom(fs); });
    EXPECT_EQ(text, "C       12.0110     0.1000     0.2000     0.3000    -0.1200\n");
    KesDbAtomV back;
    ReadText(text, [&](FileStream& fs) { back.ReadAtom(fs); });
    EXPECT_EQ(back.name.str(), "C   ");
    EXPECT_DOUBLE_EQ(back.charge, -0.12);
    EXPECT_DOUBLE_EQ(back.radius, 0.5);

    // Five numbers: the four before the charge are kept.
    KesDbAtomV part;
    EXPECT_EQ(ReadCause("O    15.9990 1.0 2.0 3.0\n", [&](FileStream& fs) { part.ReadAtom(fs); }), 1);
    EXPECT_DOUBLE_EQ(part.mass, 15.999);
    EXPECT_DOUBLE_EQ(part.position.z, 3.0);
}

TEST_F(FormatRoundTrip, CrystalDatabase)
{
    struct Case {
        const char* what;
        const char* name;
        int atoms;
        const char* expectName;
    };
    const Case cases[] = {
        {"two atoms", "NaCl", 2, "NaCl"},
        {"no atoms: six lines", "Empty", 0, "Empty"},
        {"a name with a blank keeps its atoms", "Rock salt", 2, "Rock salt"},
        {"a blank name keeps its atoms", "                ", 2, "                "},
    };
    for (const Case& c : cases) {
        KesDbCrystal x;
        x.SetName(c.name);
        x.a = 5.64;
        x.alpha = 80.0;
        x.m_strTitle = std::string(100, 'T').c_str();
        x.m_strMaker = std::string(40, 'M').c_str();
        if (c.atoms) {
            x.AppendAtom(Atom("Na  ", 0, 0, 0, 22.99, 1.0));
            x.AppendAtom(Atom("Cl  ", 0.5, 0.5, 0.5, 35.453, -1.0));
        }
        const std::string text = WriteText([&](FileStream& fs) { x.WriteCrydb(fs); });
        if (!c.atoms) {
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << c.what;
        }
        for (const std::string& t : {text, WithCrLf(text)}) {
            KesDbCrystal back;
            ReadText(t, [&](FileStream& fs) { back.ReadCrydb(fs); });
            EXPECT_EQ(back.name.str(), c.expectName) << c.what;
            EXPECT_EQ(back.m_strTitle.GetLength(), 80) << c.what;
            EXPECT_EQ(back.m_strMaker.GetLength(), 30) << c.what;
            EXPECT_DOUBLE_EQ(back.alpha, 80.0) << c.what;
            ExpectSameAtoms(x, back, 1e-4);
            EXPECT_EQ(back.GetAtomTypeCount(), c.atoms) << c.what;
            if (c.atoms) {
                EXPECT_DOUBLE_EQ(back.GetAtomAt(0)->radius, 2.27) << "the table's radius of Na";
            }
        }
    }
    // A count that is no number reads as no atoms.
    KesDbCrystal y;
    ReadText("t\nm\nk\n1 1 1 90 90 90\n1\nX   many\nignored\n", [&](FileStream& fs) { y.ReadCrydb(fs); });
    EXPECT_EQ(y.GetAtomCount(), 0);
}

TEST_F(FormatRoundTrip, MolecularCrystalDatabase)
{
    // One kind, two kinds with the Z-matrix lines the writer puts in, and
    // the same two kinds without them.
    KesDbMolCrystal one;
    one.AppendMol(new KesDbMolecule(Water()));
    one.UpdateMolTypeList();
    KesDbMolCrystal two = TwoKinds();
    for (KesDbMolCrystal* x : {&one, &two}) {
        const std::string text = WriteText([&](FileStream& fs) { x->WriteMcrdb(fs); });
        for (const std::string& t : {text, WithCrLf(text), WithoutZmatLines(text, 6)}) {
            KesDbMolCrystal back;
            ReadText(t, [&](FileStream& fs) { back.ReadMcrdb(fs); });
            ExpectSameCrystal(*x, back, 1e-4);
            EXPECT_EQ(back.m_strTitle.str(), "Kestrion Molecular Crystal Database File");
            EXPECT_EQ(back.GetMolTypeCount(), x == &one ? 1 : 2);
        }
    }
    const std::string text = WriteText([&](FileStream& fs) { two.WriteMcrdb(fs); });
    EXPECT_NE(text.find("Water                 3      2      2      3    200\n"), std::string::npos) << text;
    EXPECT_NE(WithoutZmatLines(text, 6), text);
}

TEST_F(FormatRoundTrip, UnbondedKindIsOneMolecule)
{
    std::string mcr = "t\nm\nk\n10 10 10 90 90 90\n1\nAr  1  0  1  50  200\n";
    std::string bdl = "000001 10 10 10\n000002 90 90 90\n000003 1 2\n000004 Ar 50 1 0\n";
    for (int i = 0; i < 50; ++i) {
        mcr += "1   Ar     39.9480 0.1 0.2 0.3 0.0\n";
        bdl += "000000   Ar   0.0 0.1 0.2 0.3 39.948\n";
    }
    KesDbMolCrystal a, b;
    ReadText(mcr, [&](FileStream& fs) { a.ReadMcrdb(fs); });
    ReadText(bdl, [&](FileStream& fs) { b.ReadBdl(fs); });
    for (KesDbMolCrystal* x : {&a, &b}) {
        ASSERT_EQ(x->GetMolCount(), 1);
        EXPECT_EQ(x->GetMolAt(0)->GetAtomCount(), 50);
    }
}

TEST_F(FormatRoundTrip, BdlModes)
{
    KesDbMolCrystal x = TwoKinds();
    DbAtomV* o = x.GetMolAt(0)->GetAtomAt(0);
    o->position.x = 5e-7;
    o->flag = 2;
    o->vectorB = Vertex3D(1.5, -2.5, 3.25);
    DbAtomV* h = x.GetMolAt(0)->GetAtomAt(1);
    h->flag = 3;
    h->vectorA = Vertex3D(0.125, 0, 0);
    x.GetMolAt(0)->GetAtomAt(2)->flag = 1;
    x.GetMolAt(0)->GetAtomAt(2)->vectorA = Vertex3D(9, 9, 9);

    struct Case {
        int mode;
        bool withFlags;
    };
    for (const Case c : {Case {2, false}, Case {-2, true}}) {
        const std::string text = WriteText([&](FileStream& fs) { x.WriteBdl(fs, c.mode); });
        EXPECT_EQ(o->position.x, 0.0) << "writing sets near-zero coordinates to zero";
        for (const std::string& t : {text, WithCrLf(text)}) {
            KesDbMolCrystal back;
            ReadText(t, [&](FileStream& fs) { back.ReadBdl(fs); });
            ExpectSameCrystal(x, back, 1e-7);
            EXPECT_EQ(back.m_strMaker.str(), "Kestrion");
            EXPECT_EQ(back.m_strKind.str(), "BDL");
            const DbMolecule* w = back.GetMolAt(0);
            EXPECT_EQ(w->GetAtomAt(0)->position.x, 0.0);
            EXPECT_EQ(w->GetAtomAt(0)->flag, c.withFlags ? 2 : 0);
            EXPECT_TRUE(w->GetAtomAt(0)->vectorB == (c.withFlags ? Vertex3D(1.5, -2.5, 3.25) : Vertex3D()));
            EXPECT_TRUE(w->GetAtomAt(1)->vectorA == (c.withFlags ? Vertex3D(0.125, 0, 0) : Vertex3D()));
            EXPECT_TRUE(w->GetAtomAt(2)->vectorA == Vertex3D());
        }
    }
    const std::string text = WriteText([&](FileStream& fs) { x.WriteBdl(fs, 2); });
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1),
              "000001   12.50000  13.00000  14.00000\n"
              "000002   90.00000  90.00000  100.00000\n"
              "000003    2   2\n");
}

TEST_F(FormatRoundTrip, BdlWithoutModeOrShortAtomLinesTakesTableMasses)
{
    struct Case {
        const char* what;
        const char* line3;
        const char* atomLine;
        double mass;
        int flag;
    };
    const Case cases[] = {
        {"no mode: no masses", "000000 1", "000000 O    0.5 0.1 0.2 0.3", 15.999, 0},
        {"mode 2", "000000 1 2", "000000 O    0.5 0.1 0.2 0.3 17", 17.0, 0},
        {"mode -2 ending after the mass", "000000 1 -2", "000000 O    0.5 0.1 0.2 0.3 17", 15.999, 0},
        {"mode -2 ending after the flag", "000000 1 -2", "000000 O    0.5 0.1 0.2 0.3 17 2 1.0", 15.999, 2},
        {"three-digit exponents of the old runtime", "000000 1 2", "000000 O    5.0e-001 1.0e-001 0.2 0.3 1.7e+001",
         17.0, 0},
        {"mode -3 reads the long lines", "000000 1 -3", "000000 O    0.5 0.1 0.2 0.3 17 2 1 2 3", 17.0, 2},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("000000 1 1 1\n000000 90 90 90\n") + c.line3 + "\n000000 Ox 1 1 0\n" + c.atomLine + "\n";
        KesDbMolCrystal x;
        ReadText(text, [&](FileStream& fs) { x.ReadBdl(fs); });
        ASSERT_EQ(x.GetMolCount(), 1) << c.what;
        const DbAtomV* atom = x.GetMolAt(0)->GetAtomAt(0);
        EXPECT_DOUBLE_EQ(atom->mass, c.mass) << c.what;
        EXPECT_EQ(atom->flag, c.flag) << c.what;
        EXPECT_DOUBLE_EQ(atom->charge, 0.5) << c.what;
        EXPECT_DOUBLE_EQ(atom->radius, 0.6) << c.what;
    }
}

TEST_F(FormatRoundTrip, BdlUnderACommaLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    KesDbMolCrystal x = TwoKinds();
    const std::string text = WriteText([&](FileStream& fs) { x.WriteBdl(fs, 2); });
    KesDbMolCrystal back;
    ReadText(text, [&](FileStream& fs) { back.ReadBdl(fs); });
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text.find(','), std::string::npos);
    ExpectSameCrystal(x, back, 1e-7);
}

TEST_F(FormatRoundTrip, MolecularDatabase)
{
    KesDbMolecule m = Benzene(true);
    m.SetName("Abcdefghijklmnopqrstuvwxyz");
    const std::string text = WriteText([&](FileStream& fs) { m.WriteMoldb(fs); });
    for (const std::string& t : {text, WithCrLf(text), WithoutZmatLines(text, 6)}) {
        KesDbMolecule back;
        ReadText(t, [&](FileStream& fs) { back.ReadMoldb(fs); });
        EXPECT_EQ(back.name.str(), "Abcdefghijklmnop");
        ExpectSameAtoms(m, back, 1e-4);
        ExpectSameBonds(m, back);
        EXPECT_EQ(back.GetAtomTypeCount(), 2);
    }
    EXPECT_NE(WithoutZmatLines(text, 6), text);
}

TEST_F(FormatRoundTrip, UniteMakesMethaneOneAtom)
{
    KesDbMolecule methane("Methane");
    methane.AppendAtom(Atom("C   ", 0, 0, 0, 12.011, -0.24));
    for (int i = 0; i < 4; ++i) {
        methane.AppendAtom(Atom("H   ", i == 0, i == 1, i == 2, 1.008, 0.06));
        methane.AppendBond(new DbBondV("1 ", 1, i + 2));
    }
    const std::string text = WriteText([&](FileStream& fs) { methane.WriteMoldb(fs); });
    KesDbMolecule m;
    ReadText(text, [&](FileStream& fs) { m.ReadMoldb(fs); });
    m.Unite();
    ASSERT_EQ(m.GetAtomCount(), 1);
    EXPECT_EQ(m.GetAtomAt(0)->name.str(), "C  4");
    EXPECT_NEAR(m.GetAtomAt(0)->mass, 16.043, 1e-9);
    EXPECT_NEAR(m.GetAtomAt(0)->charge, 0.0, 1e-9);
    EXPECT_EQ(m.GetBondCount(), 0);

    // A hydrogen on an oxygen stays; so does the oxygen's name.
    KesDbMolecule water = Water();
    water.Unite();
    EXPECT_EQ(water.GetAtomCount(), 3);
    EXPECT_EQ(water.GetAtomAt(0)->name.str(), "O   ");
}

TEST_F(FormatRoundTrip, SetMolMarksKekuleBenzeneAromatic)
{
    DbMolecule plain = Benzene(true);
    DbBondV* b = plain.GetBondAt(5); // 1–6 stored the other way round
    std::swap(b->atom1, b->atom2);
    KesDbMolecule m(plain, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m.GetBondAt(i)->name.str(), "AR");
    for (int i = 0; i < m.GetBondCount(); ++i)
        EXPECT_LT(m.GetBondAt(i)->atom1, m.GetBondAt(i)->atom2);
}

TEST_F(FormatRoundTrip, AppendingRenumbersTheBonds)
{
    KesDbMolecule m = Benzene(false, false);
    m.DeleteAtomWithBond(5);
    KesDbMolecule w = Water();
    m += w;
    EXPECT_EQ(m.GetAtomCount(), 8);
    EXPECT_EQ(m.GetBondAt(m.GetBondCount() - 2)->atom1, 6);
    EXPECT_EQ(m.GetBondAt(m.GetBondCount() - 2)->atom2, 7);
}

TEST_F(FormatRoundTrip, MoleculeIntoCrystal)
{
    KesDbMolecule m = Water();
    const std::string text = WriteText([&](FileStream& fs) { m.WriteMoldb(fs); });
    KesDbMolCrystal x;
    x.a = x.b = x.c = 10.0;
    int result = 0;
    ReadText(text, [&](FileStream& fs) { result = x.ReadMoldb(fs); });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(x.GetMolCount(), 1);
    EXPECT_TRUE(x.GetMolAt(0)->GetCenterOfMass() == Vertex3D(0.5, 0.5, 0.5));
    EXPECT_EQ(x.GetMolAt(0)->name.str(), "Water");
    EXPECT_EQ(x.m_strMaker.str(), "Kestrion");

    // A cell without a matrix leaves the crystal as it was.
    KesDbMolCrystal flat = TwoKinds();
    flat.gamma = 0.0;
    ReadText(text, [&](FileStream& fs) { result = flat.ReadMoldb(fs); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(flat.GetMolCount(), 4);
    EXPECT_EQ(flat.m_strMaker.str(), "TARNWELL");

    // A molecule whose inertia cannot be computed is refused; the crystal stays.
    KesDbMolCrystal kept = TwoKinds();
    kept.a = kept.b = kept.c = 10.0;
    const std::string huge = "t\nm\nk\n0 0 0 0 0 0\n1\nBig 2 0 2 1 200\n"
                             "1 C    1e300 1e200 0 0 0\n2 O    1e300 -1e200 0 0 0\n";
    EXPECT_EQ(ReadCause(huge, [&](FileStream& fs) { kept.ReadMoldb(fs); }), 1);
    EXPECT_EQ(kept.GetMolCount(), 4);
}

TEST_F(FormatRoundTrip, MdlMolfile)
{
    KesDbMolecule m("Formaldehyde");
    m.AppendAtom(Atom("C 2 ", 0, 0, 0));
    m.AppendAtom(Atom("O 2 ", 1.2, 0, 0, 15.999));
    m.AppendAtom(Atom("Cl1 ", -1, 1.5, -0.25, 35.453));
    m.AppendBond(new DbBondV("2 ", 1, 2));
    m.AppendBond(new DbBondV("AR", 1, 3));
    m.AppendBond(new DbBondV("XY", 2, 3));
    const std::string text = WriteText([&](FileStream& fs) { m.WriteMdl(fs); });
    EXPECT_EQ(text,
              "\n"
              "\n"
              "File generated by Quillon\n"
              "  3  3  0  0  0  0  0  0  0  0  1 V2000\n"
              "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0\n"
              "    1.2000    0.0000    0.0000 O   0  0  0  0  0  0\n"
              "   -1.0000    1.5000   -0.2500 Cl  0  0  0  0  0  0\n"
              "  1  2  2  0  0  0  0\n"
              "  1  3  4  0  0  0  0\n"
              "  2  3  1  0  0  0  0\n"
              "M  END\n"
              "$$$$\n");
    for (const std::string& t : {text, WithCrLf(text)}) {
        KesDbMolecule back;
        ReadText(t, [&](FileStream& fs) { back.ReadMdl(fs, 0); });
        EXPECT_EQ(back.name.str(), "MDLmol");
        EXPECT_EQ(back.m_strKind.str(), "File generated by Quillon");
        ASSERT_EQ(back.GetAtomCount(), 3);
        EXPECT_EQ(back.GetAtomAt(0)->name.str(), "C R ");
        EXPECT_EQ(back.GetAtomAt(2)->name.str(), "ClR ");
        EXPECT_DOUBLE_EQ(back.GetAtomAt(1)->mass, 15.999);
        EXPECT_EQ(back.GetBondAt(1)->name.str(), "AR");
        EXPECT_EQ(back.GetBondAt(2)->name.str(), "1 ");
    }

    // Dummy atoms go with their bonds; later atoms move down; codes 0 and 8
    // read as single bonds.
    const std::string dummy = "  Named  \n\n\n  3  2\n"
                              "    0.0000    0.0000    0.0000 Du  0\n"
                              "    1.0000    0.0000    0.0000 C   0\n"
                              "    2.0000    0.0000    0.0000 N   0\n"
                              "  1  2  8\n  2  3  0\n";
    KesDbMolecule d;
    ReadText(dummy, [&](FileStream& fs) { d.ReadMdl(fs, 0); });
    EXPECT_EQ(d.name.str(), "Named  ");
    ASSERT_EQ(d.GetAtomCount(), 2);
    ASSERT_EQ(d.GetBondCount(), 1);
    EXPECT_EQ(d.GetBondAt(0)->atom1, 1);
    EXPECT_EQ(d.GetBondAt(0)->atom2, 2);
    EXPECT_EQ(d.GetBondAt(0)->name.str(), "1 ");

    // Three columns per number: 999 atoms at most, and nothing is written.
    KesDbMolecule big;
    for (int i = 0; i < 1000; ++i)
        big.AppendAtom(Atom("C   ", i, 0, 0));
    std::string written = "unset";
    int cause = 0;
    try {
        written = WriteText([&](FileStream& fs) { big.WriteMdl(fs); });
    } catch (const FsException& e) {
        cause = e.cause;
    }
    EXPECT_EQ(cause, 2);
    big.DeleteAtom(999);
    EXPECT_NO_THROW(written = WriteText([&](FileStream& fs) { big.WriteMdl(fs); }));
    EXPECT_EQ(written.substr(written.find("File generated") + 26, 9), "999  0  0");
}

TEST_F(FormatRoundTrip, MopacText)
{
    KesDbMolecule m = Benzene(false);
    m.GetAtomAt(6)->name = "Cl  ";
    m.GetAtomAt(6)->charge = -0.2;
    const std::string text = WriteText([&](FileStream& fs) { m.WriteMopac(fs); });
    EXPECT_EQ(text.substr(0, 12), "   12    12\n");
    for (int withCharges : {1, 0}) {
        KesDbMolecule back;
        ReadText(WithCrLf(text), [&](FileStream& fs) { back.ReadMopac(fs, withCharges, 0); });
        EXPECT_EQ(back.name.str(), "Mopac");
        EXPECT_EQ(back.m_strKind.str(), "Translated from a 3DMolData format");
        ASSERT_EQ(back.GetAtomCount(), 12);
        EXPECT_EQ(back.GetAtomAt(0)->name.str(), "C R ");
        EXPECT_EQ(back.GetAtomAt(6)->name.str(), "Cl1 ");
        EXPECT_EQ(back.GetAtomAt(7)->name.str(), "H   ");
        EXPECT_NEAR(back.GetAtomAt(6)->charge, withCharges ? -0.2 : 0.0, 1e-12);
        EXPECT_NEAR(back.GetAtomAt(1)->position.y, m.GetAtomAt(1)->position.y, 1e-4);
        EXPECT_EQ(back.GetBondAt(0)->name.str(), "AR");
    }
}

TEST_F(FormatRoundTrip, CsfFile)
{
    KesDbMolecule m = Benzene(false);
    m.GetAtomAt(6)->name = "Cl  ";
    m.GetAtomAt(6)->charge = -0.12345;
    const std::string text = WriteText([&](FileStream& fs) { m.WriteCsf(fs); });
    EXPECT_EQ(text.substr(0, text.find('\n')), "shapecoreWIN_Sep_18_2001_20:08:12  0x1b00");
    EXPECT_NE(text.find("\n 7  Cl   17    0  2.470  0.000  0.000 -0.1235\n"), std::string::npos);
    EXPECT_NE(text.find("\n 1 single\n 2 double\n"), std::string::npos) << text;
    EXPECT_EQ(m.GetBondAt(1)->name.str(), "AR") << "writing leaves the molecule as it was";
    for (const std::string& t : {text, WithCrLf(text)}) {
        KesDbMolecule back;
        ReadText(t, [&](FileStream& fs) { back.ReadCsf(fs, 0); });
        EXPECT_EQ(back.name.str(), "VescaCSF");
        ASSERT_EQ(back.GetAtomCount(), 12);
        EXPECT_EQ(back.GetAtomAt(0)->name.str(), "C R ");
        EXPECT_EQ(back.GetAtomAt(6)->name.str(), "Cl1 ");
        EXPECT_EQ(back.GetAtomAt(7)->name.str(), "H   ");
        EXPECT_NEAR(back.GetAtomAt(6)->charge, -0.1235, 1e-12);
        EXPECT_NEAR(back.GetAtomAt(1)->position.x, 0.695, 1e-12);
        ASSERT_EQ(back.GetBondCount(), 12);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(back.GetBondAt(i)->name.str(), "AR") << i;
        EXPECT_EQ(back.GetBondAt(5)->atom1, 1);
        EXPECT_EQ(back.GetBondAt(5)->atom2, 6);
    }
}

TEST_F(FormatRoundTrip, CsfObjectsByIdAndPartialClasses)
{
    const std::string atoms = "tag\nobject_class atom\nproperty sym\n"
                              "ID sym anum chrg xyz_coordinates      pchrg\n"
                              "10   O    8    0  0.000  0.000  0.117 -0.8340\n"
                              "30   H    1    0  0.000  0.757 -0.469  0.4170\n"
                              "20   H    1    0  0.000 -0.757 -0.469\n"
                              "property_flags:\n";
    const std::string rest = "object_class other\nID x\n1 y\nproperty_flags:\n"
                             "object_class connector\nID dflag objCls1 objCls2 objID1 objID2\n"
                             " 1  0xa0    atom    bond     10      7\n"
                             " 2  0xa0    atom    bond     20      7\n"
                             " 3  0xa0    atom    bond     10      5\n"
                             " 4  0xa0    atom    bond     30      5\n"
                             " 5  0xa0    atom    bond     30      9\n"
                             " 6  0xa0    mol     bond     99      9\n"
                             "property_flags:\n"
                             "object_class bond\nID type\n7 double\n5 aromatic\n9 single\nproperty_flags:\n";
    KesDbMolecule m;
    ReadText(atoms + rest, [&](FileStream& fs) { m.ReadCsf(fs, 0); });
    ASSERT_EQ(m.GetAtomCount(), 3);
    EXPECT_DOUBLE_EQ(m.GetAtomAt(2)->charge, 0.0);
    ASSERT_EQ(m.GetBondCount(), 2) << "the bond with one connector is dropped";
    EXPECT_EQ(m.GetBondAt(0)->atom1, 1);
    EXPECT_EQ(m.GetBondAt(0)->atom2, 3);
    EXPECT_EQ(m.GetBondAt(0)->name.str(), "2 ");
    EXPECT_EQ(m.GetBondAt(1)->atom2, 2);
    EXPECT_EQ(m.GetBondAt(1)->name.str(), "1 ");

    KesDbMolecule only;
    ReadText(atoms, [&](FileStream& fs) { only.ReadCsf(fs, 0); });
    EXPECT_EQ(only.GetAtomCount(), 3);
    EXPECT_EQ(only.GetBondCount(), 0);
}

TEST_F(FormatRoundTrip, AtomLinesBeyondWhatAFileMayHoldAreRefusedNamingLineAndValue)
{
    // Line 7 of a molecule file and of a molecular crystal file holds the
    // first atom; the readers refuse a value no atom can have.
    const std::string mol = WriteText([&](FileStream& fs) { Water().WriteMoldb(fs); });
    KesDbMolCrystal crystal;
    crystal.AppendMol(new KesDbMolecule(Water()));
    crystal.UpdateMolTypeList();
    const std::string mcr = WriteText([&](FileStream& fs) { crystal.WriteMcrdb(fs); });
    auto nthLine = [](const std::string& text, int n) {
        std::size_t at = 0;
        for (int i = 1; i < n; ++i)
            at = text.find('\n', at) + 1;
        return std::make_pair(at, text.find('\n', at) - at);
    };
    struct Case {
        const char* what;
        bool crystal;
        std::string line;
        const char* expected;
    };
    const Case cases[] = {
        {"negative mass", false, "   1   O     -15.9990     0.0000     0.0000     0.0000    -0.8200",
         "line 7: the mass -15.999 g/mol lies outside 0 to 1e+06 g/mol"},
        {"coordinate of 1e30 A", false, "   1   O      15.9990     1e30     0.0000     0.0000    -0.8200",
         "line 7: the coordinate 1e+30 A lies beyond 1e+06 A"},
        {"charge of -1.6e41 e", false, "   1   O      15.9990     0.0000     0.0000     0.0000    -1.6e41",
         "line 7: the charge -1.6e+41 e lies beyond 100 e"},
        {"crystal: coordinate of 1e30 A", true, "   1   O   15.999 0.0 -1e30 0.0 -0.82", "the coordinate -1e+30 A"},
        {"crystal: negative mass", true, "   1   O   -5 0.0 0.0 0.0 -0.82", "the mass -5 g/mol"},
    };
    for (const auto& c : cases) {
        std::string text = c.crystal ? mcr : mol;
        const auto [at, length] = nthLine(text, 7);
        text.replace(at, length, c.line);
        std::string detail;
        try {
            if (c.crystal) {
                KesDbMolCrystal back;
                ReadText(text, [&](FileStream& fs) { back.ReadMcrdb(fs); });
            } else {
                KesDbMolecule back;
                ReadText(text, [&](FileStream& fs) { back.ReadMoldb(fs); });
            }
        } catch (const velt::base::FsException& e) {
            detail = e.detail;
        }
        EXPECT_NE(detail.find(c.expected), std::string::npos) << c.what << ": '" << detail << "'\n" << text;
    }

    // A molfile's first atom (line 5) at 1e30 A.
    KesDbMolecule m("Formaldehyde");
    m.AppendAtom(Atom("C 2 ", 0, 0, 0));
    m.AppendAtom(Atom("O 2 ", 1.2, 0, 0, 15.999));
    std::string mdl = WriteText([&](FileStream& fs) { m.WriteMdl(fs); });
    mdl.replace(nthLine(mdl, 5).first, 10, "     1e+30");
    std::string detail;
    try {
        KesDbMolecule back;
        ReadText(mdl, [&](FileStream& fs) { back.ReadMdl(fs, 0); });
    } catch (const velt::base::FsException& e) {
        detail = e.detail;
    }
    EXPECT_NE(detail.find("line 5: the coordinate 1e+30 A"), std::string::npos) << detail << "\n" << mdl;
}
