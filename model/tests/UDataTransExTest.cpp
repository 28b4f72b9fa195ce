/*
 * Puts atoms, molecules and crystals into a DataPackage through UDataTransEx, checks which formats
 * are offered, and reads them back into fresh objects. A crystal goes out in its own form together
 * with forms of its first molecule, or of its first atom when that molecule has no bonds. Water
 * and Crystal build the known inputs. Some tests use a package directly and others go through the
 * clipboard with the Cb methods. The later tests pin down the buffer sizes, the texts that are too
 * long for them, and how damaged blocks are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltDB/UDataTransEx.h"
#include "platform/Clipboard.h"

using namespace velt::base;
using namespace velt::db;

using namespace format_test;
using platform::ByteBuffer;
using platform::DataPackage;

namespace {

using UD = UDataTransEx;

class ClipboardExchange : public ::testing::Test {
protected:
    // Runs before each test. The atom table, the registered formats and the clipboard service are
    // shared by the whole process, so they are put back to a known state and one test's changes
    // cannot reach the next.
    void SetUp() override
    {
        TblAtom::Reset();
        UDataTransEx::Init();
        platform::SetClipboardService(nullptr);
    }

    static UINT Id(UD::UDFORMAT f) { return UDataTransEx::GetCbFormId(f); }

    // A set, so tests compare which formats are there without depending on the order in which they
    // were put.
    static std::set<UINT> Offered(const DataPackage& p)
    {
        const std::vector<UINT> f = p.Formats();
        return std::set<UINT>(f.begin(), f.end());
    }

    // Copies the whole block, NUL bytes included, so sizes and closing bytes can be checked. A
    // missing format gives an empty string, the same as an empty block.
    static std::string Text(const DataPackage& p, UINT format)
    {
        const ByteBuffer* b = p.GetData(format);
        return b ? std::string(b->begin(), b->end()) : std::string();
    }

    UDataTransEx ux;
};

// Cartesian coordinates with the oxygen as atom 1, to which both bonds refer. The charges add up
// to zero: -0.834 + 2 * 0.417.
KesDbMolecule Water()
{
    KesDbMolecule m("Water");
    m.AppendAtom(Atom("O   ", 0.0, 0.0, 0.1173, 15.999, -0.834));
    m.AppendAtom(Atom("H   ", 0.0, 0.7572, -0.4692, 1.008, 0.417));
    m.AppendAtom(Atom("H   ", 0.0, -0.7572, -0.4692, 1.008, 0.417));
    m.AppendBond(new DbBondV("1 ", 1, 2));
    m.AppendBond(new DbBondV("1 ", 1, 3));
    // The type lists are updated last, when the atoms and bonds they describe are all in.
    m.UpdateAtomTypeList();
    m.UpdateBondTypeList();
    return m;
}

// Two waters in fractions of a 10 × 12 × 14 Å box, then an unbonded pair of
// ions; with ionsFirst the ions come first.
KesDbMolCrystal Crystal(bool ionsFirst)
{
    KesDbMolCrystal x;
    x.a = 10.0;
    x.b = 12.0;
    x.c = 14.0;
    KesDbMolecule* ions = new KesDbMolecule("Salt");
    ions->AppendAtom(Atom("Na  ", 0.25, 0.5, 0.75, 22.99, 1.0));
    ions->AppendAtom(Atom("Cl  ", 0.75, 0.5, 0.25, 35.453, -1.0));
    // The ions are appended in exactly one of the two places, as molecule 0 or as molecule 2. That
    // choice decides whether the crystal's first molecule has bonds, and so which extra forms are
    // offered.
    if (ionsFirst)
        x.AppendMol(ions);
    for (int i = 0; i < 2; ++i) {
        KesDbMolecule* w = new KesDbMolecule(Water());
        // Fractions: the Cartesian water scaled by the box, then moved.
        for (int k = 0; k < w->GetAtomCount(); ++k) {
            // A reference into the molecule, so the assignment below changes the stored atom. The
            // oxygen of the first water ends at (0.2, 0.4, 0.5084), that of the second at x = 0.5.
            Vertex3D& p = w->GetAtomAt(k)->position;
            p = Vertex3D(p.x / 10.0 + 0.2 + 0.3 * i, p.y / 12.0 + 0.4, p.z / 14.0 + 0.5);
        }
        x.AppendMol(w);
    }
    if (!ionsFirst)
        x.AppendMol(ions);
    // Needed after the last molecule, since the crystal's text and its size estimate go by kinds:
    // the two waters count as one.
    x.UpdateMolTypeList();
    return x;
}

// Plain distance with no cell lengths, so for positions stored as fractions the result is in
// fractions too.
double Distance(const Vertex3D& a, const Vertex3D& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(ClipboardExchange, FormatIdsFollowTheRegisteredNames)
{
    const char* names[] = {"3DKesAtmData", "3DKesMolData", "3DKesMcrData", "3DMolData",
                           "3DMolData1",   "3DMolData2",   "MDLCT",        "3DKesTime"};
    // The names above must stand in the order of the enum, as the loop index serves for both.
    for (int i = 0; i < UD::UD_COUNT; ++i) {
        EXPECT_EQ(platform::RegisterClipboardFormat(names[i]), Id(static_cast<UD::UDFORMAT>(i))) << names[i];
        EXPECT_EQ(CString(names[i]), UDataTransEx::m_strFormName[i]);
    }
    // A number past the last format gives 0 instead of reading beyond the table.
    EXPECT_EQ(0u, Id(static_cast<UD::UDFORMAT>(8)));
}

TEST_F(ClipboardExchange, CrystalWithBondedFirstMoleculeOffersItsFormsAndEachReadsBack)
{
    KesDbMolCrystal x = Crystal(false);
    const Vertex3D centre(1.5, -2.25, 3.0);
    DataPackage p;
    ASSERT_TRUE(ux.SetData(&p, &x, centre));
    // Comparing whole sets also shows what is left out: no atom form, because the first molecule
    // has bonds, and neither of the other two MOPAC names.
    EXPECT_EQ(Offered(p),
              (std::set<UINT> {Id(UD::UD_MOLCRYSTAL), Id(UD::UD_TIME), CF_TEXT, Id(UD::UD_MOLECULE), Id(UD::UD_MOPAC),
                               Id(UD::UD_MDLCT)}));

    KesDbMolCrystal back;
    Vertex3D c;
    ASSERT_TRUE(ux.GetData(&p, &back, &c, UD::UD_MOLCRYSTAL));
    ASSERT_EQ(back.GetMolCount(), 3);
    EXPECT_NEAR(back.b, 12.0, 1e-9);
    EXPECT_EQ(back.GetMolAt(2)->GetAtomCount(), 2);
    // The fraction went through text with a limited number of decimals, so it is compared with a
    // tolerance. This hydrogen lies at 0.7572 / 12 + 0.4 = 0.4631.
    EXPECT_NEAR(back.GetMolAt(0)->GetAtomAt(1)->position.y, x.GetMolAt(0)->GetAtomAt(1)->position.y, 1e-5);
    EXPECT_TRUE(Distance(c, centre) < 1e-4) << "centre line " << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(Text(p, CF_TEXT), Text(p, Id(UD::UD_MOLCRYSTAL))) << "plain text is the crystal's text";

    // The first molecule: Cartesian, around its centre of mass, with that
    // centre (in fractions) as the centre line.
    KesDbMolecule mol;
    ASSERT_TRUE(ux.GetData(&p, &mol, &c, UD::UD_MOLECULE));
    ASSERT_EQ(mol.GetAtomCount(), 3);
    EXPECT_EQ(mol.GetBondCount(), 2);
    // Shows that the fractions were scaled back by the cell before writing. The coordinates in
    // Water give sqrt(0.7572² + 0.5865²) = 0.9578, within the 0.001 allowed around 0.9572.
    EXPECT_NEAR(Distance(mol.GetAtomAt(0)->position, mol.GetAtomAt(1)->position), 0.9572, 1e-3);
    EXPECT_NEAR(mol.GetCenterOfMass().GetAbsolute(), 0.0, 1e-3);
    // The crystal's atoms are stored as fractions, so this centre is in fractions as well and can
    // be compared with the centre line directly.
    const Vertex3D com = x.GetMolAt(0)->GetCenterOfMass();
    EXPECT_TRUE(Distance(c, com) < 1e-4);

    for (UD::UDFORMAT f : {UD::UD_MOPAC, UD::UD_MDLCT}) {
        KesDbMolecule m;
        // Set to a value the call cannot leave by accident: the zero vector expected below must
        // have been written by GetData.
        c = Vertex3D(9, 9, 9);
        ASSERT_TRUE(ux.GetData(&p, &m, &c, 0, f)) << UDataTransEx::m_strFormName[f].GetString();
        EXPECT_EQ(m.GetAtomCount(), 3) << UDataTransEx::m_strFormName[f].GetString();
        EXPECT_EQ(m.GetBondCount(), 2) << UDataTransEx::m_strFormName[f].GetString();
        EXPECT_NEAR(Distance(m.GetAtomAt(0)->position, m.GetAtomAt(2)->position), 0.9572, 1e-3);
        EXPECT_TRUE(c == Vertex3D()) << "these forms carry no centre";
    }

    std::int64_t stamp = 0;
    ASSERT_TRUE(ux.GetTime(&p, stamp));
    // The stamp in the package is the one UDataTransEx remembers. The next check allows two
    // seconds, since the clock may move on between the copy and the comparison.
    EXPECT_EQ(stamp, UDataTransEx::GetSetTime());
    EXPECT_LE(std::llabs(stamp - static_cast<std::int64_t>(std::time(nullptr))), 2);
}

TEST_F(ClipboardExchange, CrystalWithUnbondedFirstMoleculeOffersItsFirstAtom)
{
    // Salt now comes first. It has two atoms but no bond, so its first atom is offered in place of
    // the molecule, MOPAC and MDL forms.
    KesDbMolCrystal x = Crystal(true);
    DataPackage p;
    ASSERT_TRUE(ux.SetData(&p, &x, Vertex3D()));
    EXPECT_EQ(Offered(p), (std::set<UINT> {Id(UD::UD_MOLCRYSTAL), Id(UD::UD_TIME), CF_TEXT, Id(UD::UD_ATOM)}));
    KesDbAtomV atom;
    ASSERT_TRUE(ux.GetData(&p, &atom, UD::UD_ATOM));
    EXPECT_EQ(atom.name.str(), "Na  ");
    // Unlike the molecule form, the atom is not converted with the cell; in Cartesian terms it
    // would be at (2.5, 6, 10.5).
    EXPECT_TRUE(Distance(atom.position, Vertex3D(0.25, 0.5, 0.75)) < 1e-4) << "stored fractions, unchanged";
    EXPECT_NEAR(atom.charge, 1.0, 1e-9);
}

TEST_F(ClipboardExchange, NumbersTravelInTheCLocaleUnderACommaLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string the pointer refers
    // to.
    const std::string saved = previous ? previous : "C";
    // German writes 0.5 as "0,5", which would break both the text and its reading. A failed call
    // leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    KesDbMolecule w = Water();
    DataPackage p;
    // Results are only collected while the locale is changed. An ASSERT here would return early
    // and leave the comma locale to the tests that follow.
    const bool put = ux.SetData(&p, &w, Vertex3D(0.5, -1.25, 2.0));
    KesDbMolecule back;
    Vertex3D c;
    const bool read = put && ux.GetData(&p, &back, &c, UD::UD_MOLECULE);
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(read);
    EXPECT_EQ(Text(p, Id(UD::UD_MOLECULE)).find(','), std::string::npos);
    EXPECT_TRUE(c == Vertex3D(0.5, -1.25, 2.0));
    EXPECT_NEAR(back.GetAtomAt(1)->position.y, 0.7572, 1e-9);
}

TEST_F(ClipboardExchange, MopacFormsAreReadWithOrWithoutCharges)
{
    KesDbMolecule w = Water();
    DataPackage p;
    ASSERT_TRUE(ux.SetData(&p, &w, Vertex3D()));
    // Other programs put the same text under the other two names.
    p.SetData(Id(UD::UD_MOPAC1), *p.GetData(Id(UD::UD_MOPAC)));
    // With this the package holds the same bytes under all three names, so a difference in what is
    // read comes from the format alone.
    p.SetData(Id(UD::UD_MOPAC2), *p.GetData(Id(UD::UD_MOPAC)));
    struct Case {
        UD::UDFORMAT format;
        double oxygenCharge;
    };
    // Read as UD_MOPAC, the charge stays 0; under the other two names the same text yields the
    // oxygen's -0.834.
    for (const Case c : {Case {UD::UD_MOPAC, 0.0}, Case {UD::UD_MOPAC1, -0.834}, Case {UD::UD_MOPAC2, -0.834}}) {
        KesDbMolecule m;
        ASSERT_TRUE(ux.GetData(&p, &m, nullptr, 0, c.format)) << UDataTransEx::m_strFormName[c.format].GetString();
        ASSERT_EQ(m.GetAtomCount(), 3);
        EXPECT_NEAR(m.GetAtomAt(0)->charge, c.oxygenCharge, 1e-9) << UDataTransEx::m_strFormName[c.format].GetString();
    }
}

TEST_F(ClipboardExchange, LargeMoleculeGoesWithoutMdlForm)
{
    KesDbMolecule big("Chain");
    // One atom more than the molfile limit of 999. The chain's 999 bonds join atoms i and i + 1,
    // counted from 1.
    for (int i = 0; i < 1000; ++i)
        big.AppendAtom(Atom("C   ", 1.5 * i, 0.0, 0.0));
    for (int i = 1; i < 1000; ++i)
        big.AppendBond(new DbBondV("1 ", i, i + 1));
    DataPackage p;
    // Leaving out the MDL form does not make the copy fail. A molecule on its own also carries no
    // time and no plain text; those came with the crystal.
    ASSERT_TRUE(ux.SetData(&p, &big, Vertex3D(1, 2, 3)));
    EXPECT_EQ(Offered(p), (std::set<UINT> {Id(UD::UD_MOLECULE), Id(UD::UD_MOPAC)}))
        << "a molfile holds at most 999 atoms";
    KesDbMolecule back;
    Vertex3D c;
    ASSERT_TRUE(ux.GetData(&p, &back, &c, UD::UD_MOLECULE));
    EXPECT_EQ(back.GetAtomCount(), 1000);
    EXPECT_EQ(back.GetBondCount(), 999);
    EXPECT_TRUE(c == Vertex3D(1, 2, 3));
}

TEST_F(ClipboardExchange, MdlBlockHasTheEstimatedSizeAndReadsByLengthBytes)
{
    KesDbMolecule w = Water();
    DataPackage p;
    ASSERT_TRUE(ux.SetData(&p, &w, Vertex3D()));
    const ByteBuffer* block = p.GetData(Id(UD::UD_MDLCT));
    ASSERT_NE(block, nullptr);
    // The block has the full estimated size however short its content is, plus one closing byte:
    // 600 + 1 for water.
    ASSERT_EQ(block->size(), static_cast<size_t>(w.GetMdlClipboardSize()) + 1);
    // Title and maker lines are empty: the block starts with two zero
    // length bytes, so a reader stopping at a NUL would see nothing.
    EXPECT_EQ((*block)[0], 0);
    EXPECT_EQ((*block)[1], 0);
    // The third line follows directly. Its length byte counts the characters alone, 25 here, with
    // no terminator.
    EXPECT_EQ((*block)[2], static_cast<BYTE>(std::strlen("File generated by Quillon")));
    EXPECT_EQ(block->back(), 0);
}

TEST_F(ClipboardExchange, ReservedSizesFollowTheCountsOfAtomsBondsAndKinds)
{
    // Water: 3 atoms, 2 bonds.
    const KesDbMolecule w = Water();
    EXPECT_EQ(w.GetKestrionClipboardSize(), (2 + 4 * 3 + 10) * 40); // 960
    EXPECT_EQ(w.GetMopacClipboardSize(), (2 + 2 * 3 + 1) * 40); // 360
    EXPECT_EQ(w.GetMdlClipboardSize(), (2 + 2 * 3 + 7) * 40); // 600
    EXPECT_EQ(KesDbAtomV().GetKestrionClipboardSize(), 80);

    // Two kinds (water with 2 bonds, salt with none) and 8 atoms in all.
    KesDbMolCrystal x = Crystal(false);
    // Bonds count once per kind, atoms once per molecule: (2 + 2 + 0) * 80 = 320, 8 * 150 = 1200
    // and 200 more. The second water thus adds three atoms but no bonds. The text measured below
    // has to stay within this reserve.
    EXPECT_EQ(x.GetKestrionBdlClipboardSize(), (2 + 2 + 0) * 80 + 8 * 150 + 200); // 1720
    DataPackage p;
    ASSERT_TRUE(ux.SetData(&p, &x, Vertex3D(1.5, -2.25, 3.0)));
    // Two cell lines of 38 bytes, the kind count line of 16, two kind lines
    // of 56, 8 atom lines of 130, 2 bond lines of 32, the centre of 33 and
    // the closing NUL: 1342 bytes.
    EXPECT_EQ(Text(p, Id(UD::UD_MOLCRYSTAL)).size(), 2u * 38 + 16 + 2 * 56 + 8 * 130 + 2 * 32 + 33 + 1);
}

TEST_F(ClipboardExchange, CrystalWhoseTextOutgrowsItsReserveIsNotPut)
{
    // One atom reserves 80 + 150 + 200 = 430 bytes; cell lengths of 1e100
    // written with five decimals make the first line alone 335 bytes and
    // the text 608.
    KesDbMolCrystal x;
    x.a = x.b = x.c = 1e100;
    auto* m = new KesDbMolecule("Argon");
    m->AppendAtom(Atom("Ar  ", 0.5, 0.5, 0.5, 39.948, 0.0));
    x.AppendMol(m);
    x.UpdateMolTypeList();
    // Checked first, so that a changed estimate is reported here and not as a puzzling success of
    // SetData below.
    ASSERT_EQ(x.GetKestrionBdlClipboardSize(), 430);
    DataPackage p;
    // When the crystal's text does not fit, the whole copy is given up, so a paste cannot find a
    // single atom where a crystal was meant.
    EXPECT_FALSE(ux.SetData(&p, &x, Vertex3D()));
    EXPECT_TRUE(p.IsEmpty()) << "neither the crystal nor its atom is offered";
}

TEST_F(ClipboardExchange, FormsThatDoNotFitAreNotPut)
{
    // An atom line longer than the 80 bytes reserved for it.
    KesDbAtomV huge("C   ", Vertex3D(1e70, 0, 0), 12.0, 0.0, 0.7);
    // Starts empty, so IsEmpty below shows that the refused atom left nothing behind.
    DataPackage p;
    EXPECT_FALSE(ux.SetData(&p, &huge));
    EXPECT_TRUE(p.IsEmpty());

    // Through the clipboard, a failed copy leaves the old contents.
    KesDbAtomV small("C   ", Vertex3D(1, 2, 3), 12.0, 0.0, 0.7);
    ASSERT_TRUE(ux.CbSetData(&small));
    // The order matters: the small atom has to be on the clipboard before the failing copy, or
    // there would be no old contents to keep.
    EXPECT_FALSE(ux.CbSetData(&huge));
    KesDbAtomV back;
    ASSERT_TRUE(ux.CbGetData(&back, UD::UD_ATOM));
    EXPECT_TRUE(back.position == Vertex3D(1, 2, 3));
}

TEST_F(ClipboardExchange, ClipboardFormsRoundTripAndAskOnlyForTheirFormat)
{
    KesDbMolCrystal x = Crystal(false);
    ASSERT_TRUE(ux.CbSetData(&x));
    EXPECT_TRUE(UDataTransEx::IsCbFormAvailable(UD::UD_MOLCRYSTAL));
    // The crystal's first molecule is a bonded water, so no atom form was put. The last check of
    // this test relies on the same fact.
    EXPECT_FALSE(UDataTransEx::IsCbFormAvailable(UD::UD_ATOM));
    KesDbMolCrystal back;
    ASSERT_TRUE(ux.CbGetData(&back, UD::UD_MOLCRYSTAL));
    EXPECT_EQ(back.GetMolCount(), 3);
    std::int64_t stamp = 0;
    ASSERT_TRUE(ux.CbGetTime(stamp));
    EXPECT_EQ(stamp, UDataTransEx::GetSetTime());

    // A crystal asked for with the molecule's format is left as it was.
    EXPECT_FALSE(ux.CbGetData(&back, UD::UD_MOLECULE));
    EXPECT_EQ(back.GetMolCount(), 3);
    KesDbAtomV atom;
    EXPECT_FALSE(ux.CbGetData(&atom, UD::UD_ATOM)) << "not offered";
}

// Blocks as another program, or a damaged one, might offer them.
TEST_F(ClipboardExchange, MalformedForeignBlocksGiveFalse)
{
    KesDbMolCrystal x = Crystal(false);
    DataPackage good;
    ASSERT_TRUE(ux.SetData(&good, &x, Vertex3D(1, 2, 3)));
    // Text keeps the closing NUL, so each of these strings ends with one or more zero bytes. The
    // cuts below are counted with that in mind.
    const std::string mcr = Text(good, Id(UD::UD_MOLCRYSTAL));
    const std::string mol = Text(good, Id(UD::UD_MOLECULE));
    const std::string mopac = Text(good, Id(UD::UD_MOPAC));
    const std::string mdl = Text(good, Id(UD::UD_MDLCT));
    const std::string mcrNoNul = mcr.substr(0, mcr.size() - 1);

    // Builds the string byte by byte, since a plain literal converted to std::string would end at
    // its first zero.
    auto bytes = [](std::initializer_list<int> b) {
        std::string s;
        for (int c : b)
            s += static_cast<char>(c);
        return s;
    };
    // The MDL block cut after its counts line (the fourth length-prefixed line).
    std::size_t pos = 0;
    // A line takes its length byte plus that many characters. For water the four lines take 1, 1,
    // 26 and 40 bytes, so pos ends at 68, on the length byte of the first atom line. The cast
    // keeps lengths above 127 from turning negative.
    for (int i = 0; i < 4; ++i)
        pos += 1 + static_cast<unsigned char>(mdl[pos]);
    const std::string mdlHeadOnly = mdl.substr(0, pos);
    std::string mdlLongLength = mdl;
    mdlLongLength[pos] = 127; // the first atom line claims more than is left
    // Leaves 39 bytes behind a length byte that claims 127.
    mdlLongLength.resize(pos + 40);
    // The counts line has 39 characters, so its text starts at pos - 39. The check makes sure that
    // the overwrite below hits the atom count and nothing else.
    ASSERT_EQ(mdl.substr(pos - 39, 3), "  3") << "the counts line starts with the atom count";
    // Changes the count alone; the block still holds just three atom lines.
    std::string mdlHugeCount = mdl;
    std::memcpy(&mdlHugeCount[pos - 39 + 0], "999", 3); // counts line: 999 atoms

    struct Case {
        const char* what;
        UD::UDFORMAT format;
        std::string block;
        BOOL expected;
    };
    // A missing terminator or text after it is accepted, while cut content and counts with no
    // lines behind them are refused. For the missing centre line, the search starts at size - 3,
    // in front of the final newline and NUL, and so finds the newline that ends the line before.
    // Blocks with zero bytes inside are put together from std::string parts or by bytes, because a
    // literal would stop at the first one.
    const Case cases[] = {
        {"empty block", UD::UD_ATOM, "", FALSE},
        {"only a terminator", UD::UD_ATOM, bytes({0}), FALSE},
        {"atom line cut before its charge", UD::UD_ATOM, "C    12.0000 1.0 2.0", FALSE},
        {"atom line without terminator", UD::UD_ATOM, "C    12.0000 1.0 2.0 3.0 0.5", TRUE},
        {"atom line with text after the terminator", UD::UD_ATOM, std::string("C    1 2 3 4 5\n") + '\0' + "junk",
         TRUE},
        {"molecule without centre line", UD::UD_MOLECULE, mol.substr(0, mol.rfind('\n', mol.size() - 3) + 1), FALSE},
        {"molecule cut in half", UD::UD_MOLECULE, mol.substr(0, mol.size() / 2), FALSE},
        {"crystal cut in half", UD::UD_MOLCRYSTAL, mcr.substr(0, mcr.size() / 2), FALSE},
        {"crystal without terminator", UD::UD_MOLCRYSTAL, mcrNoNul, TRUE},
        {"crystal claiming 2^31-1 kinds", UD::UD_MOLCRYSTAL, "000001 10 12 14\n000002 90 90 90\n000003 2147483647 -2\n",
         FALSE},
        {"crystal claiming a huge kind", UD::UD_MOLCRYSTAL,
         "000001 10 12 14\n000002 90 90 90\n000003 1 -2\n000004 W 2000000000 3 2\n", FALSE},
        {"MOPAC text claiming 2^31-1 atoms", UD::UD_MOPAC, "2147483647 0\n", FALSE},
        {"MOPAC text with a negative count", UD::UD_MOPAC, "-5 0\n", FALSE},
        {"MOPAC text cut in half", UD::UD_MOPAC, mopac.substr(0, mopac.size() / 2), FALSE},
        {"MDL block of zeros", UD::UD_MDLCT, std::string(200, '\0'), FALSE},
        {"MDL block of negative length bytes", UD::UD_MDLCT, std::string(50, '\x90'), FALSE},
        {"MDL block cut after the counts", UD::UD_MDLCT, mdlHeadOnly, FALSE},
        {"MDL line longer than the block", UD::UD_MDLCT, mdlLongLength, FALSE},
        {"MDL block claiming 999 atoms", UD::UD_MDLCT, mdlHugeCount, FALSE},
        {"MDL length byte past the end", UD::UD_MDLCT, bytes({0, 0, 5, 'a', 'b'}), FALSE},
        {"MDL block without trailing zeros", UD::UD_MDLCT, mdl.substr(0, mdl.find("$$$$") + 4), TRUE},
        {"time that is not a number", UD::UD_TIME, "soon\n", FALSE},
        {"time without terminator", UD::UD_TIME, "1700000000", TRUE},
        {"time far out of range", UD::UD_TIME, "99999999999999999999999\n", FALSE},
    };
    for (const Case& c : cases) {
        DataPackage p;
        // The length is passed along, so zero bytes inside a block reach the package.
        p.SetData(Id(c.format), c.block.data(), c.block.size());
        BOOL got = FALSE;
        // The format decides which type of object is read into, and each case uses a new one so
        // that nothing carries over. A new format in the table needs its own branch unless it is
        // read as a molecule.
        switch (c.format) {
        case UD::UD_ATOM: {
            KesDbAtomV a;
            got = ux.GetData(&p, &a, c.format);
            break;
        }
        case UD::UD_MOLECULE: {
            KesDbMolecule m;
            Vertex3D centre;
            got = ux.GetData(&p, &m, &centre, c.format);
            break;
        }
        case UD::UD_MOLCRYSTAL: {
            KesDbMolCrystal m;
            Vertex3D centre;
            got = ux.GetData(&p, &m, &centre, c.format);
            break;
        }
        case UD::UD_TIME: {
            std::int64_t stamp = 0;
            got = ux.GetTime(&p, stamp);
            break;
        }
        // The MOPAC and MDL forms come here. They carry no centre, so none is asked for.
        default: {
            KesDbMolecule m;
            got = ux.GetData(&p, &m, nullptr, 0, c.format);
            break;
        }
        }
        // EXPECT lets the remaining cases run after a failure, and the label tells which block it
        // was.
        EXPECT_EQ(c.expected, got) << c.what;
    }
}

TEST_F(ClipboardExchange, SetTextRefusesEmptyTextsAndKeepsExplicitLengths)
{
    DataPackage p;
    const UINT f = Id(UD::UD_MDLCT);
    EXPECT_FALSE(ux.SetText(&p, f, "", 0));
    // A null text is refused even when the length claims four characters.
    EXPECT_FALSE(ux.SetText(&p, f, nullptr, 4));
    EXPECT_TRUE(p.IsEmpty());
    // With an explicit length the leading NUL is data. SetText adds a terminator of its own, so
    // three characters are stored as four bytes.
    ASSERT_TRUE(ux.SetText(&p, f, "\0ab", 3));
    EXPECT_EQ(Text(p, f), std::string("\0ab\0", 4));
    CString text;
    EXPECT_FALSE(ux.GetText(&p, f, text)) << "text up to the first NUL is empty";
    // The handle is a block for the caller to free, of the same four bytes. GlobalFree returns
    // null when it succeeds.
    HGLOBAL block = ux.GetHandle(&p, f);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 4u);
    EXPECT_EQ(GlobalFree(block), nullptr);
    // A format that was not put gives a null handle, so callers must check before using it.
    EXPECT_EQ(ux.GetHandle(&p, Id(UD::UD_TIME)), nullptr);
}

} // namespace
