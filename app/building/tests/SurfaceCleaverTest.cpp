// Surface cleaving: the Miller text, the new cell, the membership rules at
// the faces, whole molecules and the commit into a document.
#include "VeltBuilding/SurfaceCleaver.h"

#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/LiquidCrystalCell.h"
#include "VeltBS/Calc.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/NumericLocale.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using velt::base::Vertex3D;
using velt::building::SurfaceCleaver;
using velt::db::DbAtomV;
using velt::db::DbBondV;
using velt::db::DbCell;
using velt::db::DbMolecule;
using velt::db::KesDbMolCrystal;
using velt::db::KesDbMolecule;

namespace cleave_test {

std::string Fixed(double v)
{
    return platform::FormatC("%f", v);
}

// A cubic crystal of edge a holding one unbonded molecule of argon atoms at
// the given fractions.
KesDbMolCrystal ArgonCrystal(double a, const std::vector<Vertex3D>& sites, double beta = 90.0)
{
    KesDbMolCrystal crystal;
    static_cast<DbCell&>(crystal) = DbCell(a, a, a, 90.0, beta, 90.0);
    DbMolecule* m = crystal.CreateDbMolecule("Ar");
    for (const Vertex3D& s : sites)
        m->AppendAtom(new DbAtomV("Ar  ", s, 39.948, 0.0, 1.0));
    m->UpdateAtomTypeList();
    crystal.AppendMol(m);
    crystal.UpdateMolTypeList();
    return crystal;
}

const std::vector<Vertex3D> kFcc = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};

struct Slab {
    bool ok = false;
    DbCell cell;
    double M[3][3] = {};
    Vertex3D Q[4], P[4], T;
};

Slab CalcCleave(SurfaceCleaver& cleaver, const DbCell& source)
{
    Slab s;
    double H[3][3], Hinv[3][3];
    EXPECT_TRUE(source.GetHmatrix(H) && source.GetInverseHmatrix(Hinv));
    s.ok = cleaver.CalcSlab(H, Hinv, s.Q, s.P, s.T) && cleaver.CalcNewCell(s.Q, s.T, H, s.cell, s.M);
    return s;
}

std::vector<Vertex3D> AtomsOf(const KesDbMolCrystal& crystal)
{
    std::vector<Vertex3D> out;
    for (int i = 0; i < crystal.GetMolCount(); ++i) {
        const DbMolecule* m = crystal.GetMolAt(i);
        for (int j = 0; j < m->GetAtomCount(); ++j)
            out.push_back(m->GetAtomAt(j)->position);
    }
    return out;
}

// A cubic crystal of edge 10 holding one N2 molecule along z at (0.5, 0.5).
KesDbMolCrystal NitrogenCrystal(double z1, double z2)
{
    KesDbMolCrystal crystal;
    static_cast<DbCell&>(crystal) = DbCell(10.0, 10.0, 10.0, 90.0, 90.0, 90.0);
    DbMolecule* n2 = crystal.CreateDbMolecule("N2");
    n2->AppendAtom(new DbAtomV("N   ", Vertex3D(0.5, 0.5, z1), 14.0, 0.0, 1.0));
    n2->AppendAtom(new DbAtomV("N   ", Vertex3D(0.5, 0.5, z2), 14.0, 0.0, 1.0));
    n2->AppendBond(new DbBondV("1 ", 1, 2));
    crystal.AppendMol(n2);
    crystal.UpdateMolTypeList();
    return crystal;
}

} // namespace cleave_test

using namespace cleave_test;

TEST(SurfaceCleaver, NewCellsOfACubicCrystal)
{
    struct Case {
        const char* miller;
        double layers;
        const char* a;
        const char* b;
        const char* c;
        const char* gamma;
    };
    const Case cases[] = {
        {"1 1 1", 1.0, "5.656854", "5.656854", "2.309401", "60.000000"},
        {"2 2 2", 1.0, "5.656854", "5.656854", "2.309401", "60.000000"},
        {"1,1,0", 1.0, "5.656854", "4.000000", "2.828427", "90.000000"},
        {"0 0 1", 1.0, "4.000000", "4.000000", "4.000000", "90.000000"},
        {"1 1 1", 2.0, "5.656854", "5.656854", "4.618802", "60.000000"},
        // The in-plane translations of (−1 2 0) are c and a + 2b.
        {"-1 2 0 trailing", 1.0, "4.000000", "8.944272", "1.788854", "90.000000"},
    };
    const DbCell cubic(4.0, 4.0, 4.0, 90.0, 90.0, 90.0);
    for (const Case& c : cases) {
        SurfaceCleaver cleaver;
        cleaver.m_miller = c.miller;
        cleaver.m_layers = c.layers;
        const Slab s = CalcCleave(cleaver, cubic);
        ASSERT_TRUE(s.ok) << c.miller;
        EXPECT_EQ(Fixed(s.cell.a), c.a) << c.miller;
        EXPECT_EQ(Fixed(s.cell.b), c.b) << c.miller;
        EXPECT_EQ(Fixed(s.cell.c), c.c) << c.miller << " layers " << c.layers;
        EXPECT_EQ(Fixed(s.cell.gamma), c.gamma) << c.miller;
        EXPECT_EQ(s.cell.alpha, 90.0);
        EXPECT_EQ(s.cell.beta, 90.0);
        // Automatic origin: the base parallelogram starts at the plane's start.
        EXPECT_TRUE(cleaver.m_origin == s.Q[0]) << c.miller;
    }
}

TEST(SurfaceCleaver, MillerTextsAndTheirReduction)
{
    struct Case {
        const char* text;
        bool ok;
        int h, k, l;
    };
    const Case cases[] = {
        {"2 2 2", true, 1, 1, 1},
        {"2 4 0", true, 1, 2, 0},
        {"1 2 2", true, 1, 2, 2},
        {"-2 -2 -2", true, -1, -1, -1},
        {"-1 -1 -1", true, -1, -1, -1},
        {"1,1,0", true, 1, 1, 0},
        {"0 0 0", false, 0, 0, 0},
        {"111", false, 0, 0, 0},
        {"1 1", false, 0, 0, 0},
        {"1 1 ", false, 0, 0, 0}, // under 5 characters
        {"1 1  ", false, 0, 0, 0}, // ends after the second separator
        {"x 1 1 1", false, 0, 0, 0},
        {"1 1 99999999999", false, 0, 0, 0},
        {"1 1 -2147483648", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int h = 9, k = 9, l = 9;
        ASSERT_EQ(SurfaceCleaver::ParseMiller(c.text, h, k, l), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(std::vector<int>({h, k, l}), std::vector<int>({c.h, c.k, c.l})) << c.text;
        }
    }

    // A refused text, or a zero extent, gives no slab and no build.
    KesDbMolCrystal crystal = ArgonCrystal(4.0, kFcc);
    for (const char* text : {"0 0 0", "111", "1 1", "1 1  "}) {
        SurfaceCleaver cleaver;
        cleaver.m_miller = text;
        EXPECT_FALSE(CalcCleave(cleaver, crystal).ok) << text;
        EXPECT_EQ(cleaver.BuildSlab(crystal), nullptr) << text;
    }
    for (double SurfaceCleaver::*field : {&SurfaceCleaver::m_aMult, &SurfaceCleaver::m_bMult, &SurfaceCleaver::m_layers}) {
        SurfaceCleaver cleaver;
        cleaver.*field = 0.0;
        EXPECT_EQ(cleaver.BuildSlab(crystal), nullptr);
    }
}

TEST(SurfaceCleaver, PlaneOrientationOriginAndShift)
{
    const DbCell cubic(4.0, 4.0, 4.0, 90.0, 90.0, 90.0);
    // (0 0 1): the base face is the top of the cell, the thickness points down.
    SurfaceCleaver c001;
    c001.m_miller = "0 0 1";
    c001.m_layerShift = 3.0; // automatic mode forces it to 0
    Slab s = CalcCleave(c001, cubic);
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.Q[0] == Vertex3D(0, 0, 1));
    EXPECT_TRUE(s.T == Vertex3D(0, 0, -1));
    EXPECT_EQ(c001.m_layerShift, 0.0);

    // Only the a multiplier negative: Q1 and Q3 change places to keep the
    // base right-handed.
    SurfaceCleaver flipped;
    flipped.m_miller = "0 0 1";
    flipped.m_aMult = -1.0;
    s = CalcCleave(flipped, cubic);
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.Q[1] == Vertex3D(0, 1, 1));
    EXPECT_TRUE(s.Q[3] == Vertex3D(-1, 0, 1));
    EXPECT_EQ(Fixed(s.cell.gamma), "90.000000");

    // A given origin moves Q, and a layer shift of 1 moves the cut one
    // spacing away from the coordinate origin.
    SurfaceCleaver manual;
    manual.m_miller = "0 0 1";
    manual.m_originMode = 1;
    manual.m_origin = Vertex3D(0.25, 0.5, 1.0);
    manual.m_layerShift = 1.0;
    s = CalcCleave(manual, cubic);
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.Q[0] == Vertex3D(0.25, 0.5, 2.0));
    EXPECT_TRUE(s.Q[2] == Vertex3D(1.25, 1.5, 2.0));
    EXPECT_TRUE(s.P[0] == Vertex3D(0, 0, 1));
    EXPECT_TRUE(manual.m_origin == Vertex3D(0.25, 0.5, 1.0));

    // With beta off 90 the new cell is the orthogonalised one: c' is the
    // height of the old cell and T leans.
    SurfaceCleaver tilted;
    tilted.m_miller = "0 0 1";
    s = CalcCleave(tilted, DbCell(4.0, 4.0, 5.0, 90.0, 100.0, 90.0));
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(Fixed(s.cell.c), Fixed(5.0 * std::sin(100.0 * M_PI / 180.0)));
    EXPECT_GT(std::fabs(s.T.x), 1e-3);
}

TEST(SurfaceCleaver, FacesOfTheNewCellFollowTheBoundaryOption)
{
    // Atoms on z = 0, on x = 0, one below and one above the cell, cleaved
    // along (0 0 1): the new cell is the old one, so the images keep their
    // fractions.
    const KesDbMolCrystal crystal =
        ArgonCrystal(4.0, {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.25, -0.5}, {0.5, 0.5, 1.5}});
    struct Case {
        int boundary;
        std::vector<Vertex3D> kept;
    };
    const Case cases[] = {
        {0, {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.25, 0.5}, {0.5, 0.5, 0.5}}},
        {1, {{0.5, 0.5, 1.0}, {0.0, 0.5, 0.5}, {0.5, 0.25, 0.5}, {0.5, 0.5, 0.5}}},
    };
    for (const Case& c : cases) {
        SurfaceCleaver cleaver;
        cleaver.m_miller = "0 0 1";
        cleaver.m_boundary = c.boundary;
        auto slab = cleaver.BuildSlab(crystal);
        ASSERT_NE(slab, nullptr);
        EXPECT_EQ(Fixed(slab->a), "4.000000");
        const std::vector<Vertex3D> atoms = AtomsOf(*slab);
        ASSERT_EQ(atoms.size(), c.kept.size()) << "boundary " << c.boundary;
        for (std::size_t i = 0; i < atoms.size(); ++i)
            EXPECT_TRUE(atoms[i] == c.kept[i])
                << "boundary " << c.boundary << " atom " << i << ": " << atoms[i].x << " " << atoms[i].y << " "
                << atoms[i].z;
    }

    // Multipliers −1, −1 give the (0 0 1) slab itself, not a turned one.
    SurfaceCleaver both;
    both.m_miller = "0 0 1";
    both.m_aMult = both.m_bMult = -1.0;
    auto slab = both.BuildSlab(crystal);
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(AtomsOf(*slab).size(), 4u);
    EXPECT_TRUE(AtomsOf(*slab)[0] == Vertex3D(0.5, 0.5, 0.0));
}

TEST(SurfaceCleaver, FccSlabKeepsTheLatticeInTheNewCell)
{
    // One (111) layer of an fcc crystal of edge 4: four atoms a 2 × 2 patch
    // of the close-packed plane at one height, neighbours 2.828427 apart.
    const KesDbMolCrystal crystal = ArgonCrystal(4.0, kFcc);
    for (double mult : {1.0, 2.0}) {
        SurfaceCleaver cleaver;
        cleaver.m_aMult = cleaver.m_bMult = mult;
        auto slab = cleaver.BuildSlab(crystal);
        ASSERT_NE(slab, nullptr);
        ASSERT_EQ(slab->GetMolCount(), 1) << "free atoms stay one molecule per element";
        EXPECT_EQ(slab->GetMolAt(0)->GetName(), "Ar");
        const std::vector<Vertex3D> atoms = AtomsOf(*slab);
        ASSERT_EQ(atoms.size(), static_cast<std::size_t>(4 * mult * mult));
        double h[3][3];
        ASSERT_TRUE(slab->GetHmatrix(h));
        for (const Vertex3D& f : atoms) {
            EXPECT_NEAR(f.z, atoms[0].z, 1e-9);
            double nearest = 1e9;
            for (const Vertex3D& g : atoms)
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) {
                        const Vertex3D d(g.x - f.x + i, g.y - f.y + j, 0.0);
                        const double r = d.Transform(h).GetAbsolute();
                        if (r > 1e-6)
                            nearest = std::fmin(nearest, r);
                    }
            EXPECT_EQ(Fixed(nearest), "2.828427");
        }
    }
}

TEST(SurfaceCleaver, ContentStoredAsAnyLatticeImageGivesTheSameSlab)
{
    // A periodic crystal does not change when an atom or a molecule is
    // stored one or more cells away (unwrapped positions of a run, a chain
    // grown across the boundary): the slab must hold the same content.
    const std::vector<Vertex3D> shifts = {{0, 0, 0}, {1, 0, 0}, {0, 2, -1}, {-3, 1, 2}};
    std::vector<Vertex3D> stored;
    for (std::size_t i = 0; i < kFcc.size(); ++i)
        stored.push_back(kFcc[i] + shifts[i]);
    for (const char* miller : {"0 0 1", "1 1 1", "1 1 0"}) {
        SurfaceCleaver cleaver;
        cleaver.m_miller = miller;
        cleaver.m_aMult = cleaver.m_bMult = 2.0;
        auto inCell = cleaver.BuildSlab(ArgonCrystal(4.0, kFcc, 100.0));
        auto unwrapped = cleaver.BuildSlab(ArgonCrystal(4.0, stored, 100.0));
        ASSERT_NE(inCell, nullptr);
        ASSERT_NE(unwrapped, nullptr);
        const std::vector<Vertex3D> expected = AtomsOf(*inCell), got = AtomsOf(*unwrapped);
        EXPECT_FALSE(expected.empty()) << miller;
        ASSERT_EQ(got.size(), expected.size()) << miller;
        for (const Vertex3D& e : expected) {
            const auto same = [&](const Vertex3D& g) { return (g - e).GetAbsolute() < 1e-9; };
            EXPECT_EQ(std::count_if(got.begin(), got.end(), same), 1)
                << miller << ": " << e.x << " " << e.y << " " << e.z;
        }
    }

    // A bonded molecule whose centre is stored at z = 1.3 is the one at 0.3.
    SurfaceCleaver c001;
    c001.m_miller = "0 0 1";
    auto slab = c001.BuildSlab(NitrogenCrystal(1.35, 1.25));
    ASSERT_NE(slab, nullptr);
    ASSERT_EQ(slab->GetMolCount(), 1);
    EXPECT_NEAR(slab->GetMolAt(0)->GetAtomAt(0)->position.z, 0.35, 1e-12);
    EXPECT_NEAR(slab->GetMolAt(0)->GetAtomAt(1)->position.z, 0.25, 1e-12);
}

TEST(SurfaceCleaver, BondedMoleculesAreTakenWholeByTheirCentre)
{
    // Centre at z = −0.05: its image at 0.95 is inside, one atom then at 1.05.
    SurfaceCleaver cleaver;
    cleaver.m_miller = "0 0 1";
    auto slab = cleaver.BuildSlab(NitrogenCrystal(0.05, -0.15));
    ASSERT_NE(slab, nullptr);
    ASSERT_EQ(slab->GetMolCount(), 1);
    const DbMolecule* m = slab->GetMolAt(0);
    ASSERT_EQ(m->GetAtomCount(), 2);
    EXPECT_EQ(m->GetBondCount(), 1);
    EXPECT_NEAR(m->GetAtomAt(0)->position.z, 1.05, 1e-12);
    EXPECT_NEAR(m->GetAtomAt(1)->position.z, 0.85, 1e-12);
}

TEST(SurfaceCleaver, ExecuteReplacesTheDocumentSystem)
{
    testing_support::TempEnvironment env;
    velt::doc::CZepDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    static_cast<KesDbMolCrystal&>(doc.GetSystem()) = ArgonCrystal(4.0, kFcc);
    doc.RebuildMolTypes(TRUE);
    // The argon pair is given its library, as the potential sheet does.
    ASSERT_EQ(doc.m_entryCount, 1);
    doc.m_potTable.head->libIndex = 0;
    velt::doc::CopyField(doc.m_potTable.head->libName, 20, "Argon");
    doc.SetModifiedFlag(FALSE);

    // A refused text leaves the document alone.
    SurfaceCleaver refused;
    refused.m_miller = "111";
    EXPECT_FALSE(refused.Execute(doc));
    EXPECT_EQ(doc.GetSystem().a, 4.0);
    EXPECT_EQ(doc.GetSystem().GetAtomCount(), 4);
    EXPECT_FALSE(doc.IsModified());

    SurfaceCleaver cleaver;
    cleaver.m_aMult = cleaver.m_bMult = 2.0;
    ASSERT_TRUE(cleaver.Execute(doc));
    const auto& system = doc.GetSystem();
    EXPECT_EQ(Fixed(system.a), "11.313708");
    EXPECT_EQ(Fixed(system.c), "2.309401");
    EXPECT_EQ(Fixed(system.gamma), "60.000000");
    EXPECT_EQ(system.GetAtomCount(), 16);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.m_molTypeCount, 1);
    EXPECT_EQ(doc.GetMolType(0)->atoms, 16);
    EXPECT_EQ(Fixed(doc.m_gamma), "60.000000");
    // The slab holds the crystal's kinds: their potentials stay.
    ASSERT_EQ(doc.m_entryCount, 1);
    EXPECT_EQ(doc.m_potTable.head->libIndex, 0);
    EXPECT_STREQ(doc.m_potTable.head->libName, "Argon");
}

namespace cleave_test {

// Unbonded atoms of one element per component, at fractions of a cube.
struct Element {
    const char* name;
    double mass;
    std::vector<Vertex3D> sites;
};

KesDbMolCrystal CubicCrystal(double a, const std::vector<Element>& elements)
{
    KesDbMolCrystal crystal;
    static_cast<DbCell&>(crystal) = DbCell(a, a, a, 90.0, 90.0, 90.0);
    for (const Element& e : elements) {
        DbMolecule* m = crystal.CreateDbMolecule(e.name);
        for (const Vertex3D& s : e.sites)
            m->AppendAtom(new DbAtomV(e.name, s, e.mass, 0.0, 1.0));
        m->UpdateAtomTypeList();
        crystal.AppendMol(m);
    }
    crystal.UpdateMolTypeList();
    return crystal;
}

std::vector<Vertex3D> Shifted(const std::vector<Vertex3D>& sites, const Vertex3D& by)
{
    std::vector<Vertex3D> out;
    for (const Vertex3D& s : sites)
        out.push_back(s + by);
    return out;
}

// Å: the distances from atom i of a slab to every other atom and to the
// in-plane images of all of them (the slab repeats along a' and b' only).
std::vector<double> InPlaneDistances(const KesDbMolCrystal& slab, const std::vector<Vertex3D>& atoms, std::size_t i)
{
    double h[3][3];
    slab.GetHmatrix(h);
    std::vector<double> out;
    for (std::size_t j = 0; j < atoms.size(); ++j)
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                if (j != i || x != 0 || y != 0)
                    out.push_back(
                        Vertex3D(atoms[j].x - atoms[i].x + x, atoms[j].y - atoms[i].y + y, atoms[j].z - atoms[i].z)
                            .Transform(h)
                            .GetAbsolute());
    return out;
}

} // namespace cleave_test

TEST(SurfaceCleaver, SlabsOfAnyPlaneArePeriodicPiecesOfTheCrystal)
{
    // Conventional cubic cells; the expected atoms per layer, in-plane areas
    // and layer thicknesses are those of the usual surface builders for the
    // same cells: area a²·√(h² + k² + l²), thickness a/√(h² + k² + l²).
    struct Crystal {
        const char* name;
        KesDbMolCrystal cell;
        double nearest; // Å, bulk nearest-neighbour distance
        int coordination;
    };
    const Crystal crystals[] = {
        {"NaCl", CubicCrystal(5.64, {{"Na", 22.99, kFcc}, {"Cl", 35.45, Shifted(kFcc, {0.5, 0, 0})}}), 2.82, 6},
        {"Si", CubicCrystal(5.431, {{"Si", 28.086, kFcc}, {"Si", 28.086, Shifted(kFcc, {0.25, 0.25, 0.25})}}),
         5.431 * std::sqrt(3.0) / 4, 4},
        {"Cu", CubicCrystal(3.615, {{"Cu", 63.546, kFcc}}), 3.615 / std::sqrt(2.0), 12},
    };
    struct Case {
        const char* crystal;
        const char* miller;
        int atoms; // per layer
        double area, thickness; // Å², Å
    };
    const Case cases[] = {
        {"NaCl", "1 0 0", 8, 31.8096, 5.6400},   {"NaCl", "1 1 0", 8, 44.9856, 3.9881},
        {"NaCl", "1 1 1", 8, 55.0958, 3.2563},   {"NaCl", "1 2 0", 8, 71.1284, 2.5223},
        {"NaCl", "2 1 1", 8, 77.9173, 2.3025},   {"NaCl", "1 2 3", 8, 119.0206, 1.5074},
        {"NaCl", "2 4 0", 8, 71.1284, 2.5223}, // read as (1 2 0)
        {"Si", "1 0 0", 8, 29.4958, 5.4310},
        {"Si", "1 1 0", 8, 41.7133, 3.8403},     {"Si", "1 1 1", 8, 51.0882, 3.1356},
        {"Si", "1 2 0", 8, 65.9545, 2.4288},     {"Si", "2 1 1", 8, 72.2496, 2.2172},
        {"Si", "1 2 3", 8, 110.3630, 1.4515},    {"Si", "-2 1 -3", 8, 110.3630, 1.4515},
        {"Cu", "1 0 0", 4, 13.0682, 3.6150},     {"Cu", "1 1 0", 4, 18.4813, 2.5562},
        {"Cu", "1 1 1", 4, 22.6348, 2.0871},     {"Cu", "1 2 0", 4, 29.2214, 1.6167},
        {"Cu", "2 1 1", 4, 32.0105, 1.4758},     {"Cu", "1 2 3", 4, 48.8968, 0.9661},
    };
    for (const Case& c : cases) {
        const Crystal& crystal = *std::find_if(std::begin(crystals), std::end(crystals),
                                               [&](const Crystal& x) { return std::string(x.name) == c.crystal; });
        const std::string what = std::string(c.crystal) + " (" + c.miller + ")";
        // One layer: the content of one cell.
        SurfaceCleaver one;
        one.m_miller = c.miller;
        auto layer = one.BuildSlab(crystal.cell);
        ASSERT_NE(layer, nullptr) << what;
        EXPECT_EQ(static_cast<int>(AtomsOf(*layer).size()), c.atoms) << what;
        EXPECT_NEAR(layer->a * layer->b * std::sin(layer->gamma * M_PI / 180.0), c.area, 1e-3) << what;
        EXPECT_NEAR(layer->c, c.thickness, 1e-4) << what;

        // A slab over 10 Å thick: no atom nearer to another than in the
        // bulk, and those a neighbour's distance from both faces with all
        // their bulk neighbours.
        SurfaceCleaver thick;
        thick.m_miller = c.miller;
        thick.m_layers = std::ceil(10.0 / c.thickness);
        auto slab = thick.BuildSlab(crystal.cell);
        ASSERT_NE(slab, nullptr) << what;
        const std::vector<Vertex3D> atoms = AtomsOf(*slab);
        ASSERT_EQ(atoms.size(), static_cast<std::size_t>(c.atoms * thick.m_layers)) << what;
        int inner = 0;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const std::vector<double> d = InPlaneDistances(*slab, atoms, i);
            const double nearest = *std::min_element(d.begin(), d.end());
            ASSERT_GT(nearest, crystal.nearest - 1e-6) << what << " atom " << i;
            const double depth = std::min(atoms[i].z, 1.0 - atoms[i].z) * slab->c;
            if (depth < crystal.nearest + 1e-3)
                continue;
            ++inner;
            EXPECT_EQ(std::count_if(d.begin(), d.end(), [&](double r) { return r < crystal.nearest + 1e-6; }),
                      crystal.coordination)
                << what << " atom " << i;
        }
        EXPECT_GT(inner, 0) << what;
    }
}

TEST(SurfaceCleaver, CentresWithinRoundOffOfAFaceAreKept)
{
    // Two N2 molecules with centres 5e-9 Å either side of x = 0.
    KesDbMolCrystal crystal;
    static_cast<DbCell&>(crystal) = DbCell(10.0, 10.0, 10.0, 90.0, 90.0, 90.0);
    for (double x : {5e-10, -5e-10}) {
        DbMolecule* n2 = crystal.CreateDbMolecule("N2");
        const double y = x > 0 ? 0.25 : 0.75;
        n2->AppendAtom(new DbAtomV("N   ", Vertex3D(x, y, 0.445), 14.0, 0.0, 1.0));
        n2->AppendAtom(new DbAtomV("N   ", Vertex3D(x, y, 0.555), 14.0, 0.0, 1.0));
        n2->AppendBond(new DbBondV("1 ", 1, 2));
        crystal.AppendMol(n2);
    }
    // And two argon atoms a hair below y = 0 and z = 0.
    DbMolecule* ar = crystal.CreateDbMolecule("Ar");
    ar->AppendAtom(new DbAtomV("Ar  ", Vertex3D(0.5, -1e-18, 0.5), 39.948, 0.0, 1.0));
    ar->AppendAtom(new DbAtomV("Ar  ", Vertex3D(0.5, 0.5, -1e-12), 39.948, 0.0, 1.0));
    ar->UpdateAtomTypeList();
    crystal.AppendMol(ar);
    crystal.UpdateMolTypeList();

    SurfaceCleaver cleaver;
    cleaver.m_miller = "0 0 1";
    auto slab = cleaver.BuildSlab(crystal);
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(slab->GetMolCount(), 3);
    EXPECT_EQ(slab->GetAtomCount(), 6);
}

TEST(SurfaceCleaver, ALiquidCrystalCellCleavedAlongItsOwnCellKeepsEveryMolecule)
{
    // The wizards put molecules on sites at 0 with centres a round-off
    // below it.
    KesDbMolecule benzene("Benzene");
    ASSERT_TRUE(velt::building::LoadComponentMolecule(std::string(VELT_SOURCE_DIR) + "/data/MolDB/Benzene.mol",
                                                      "Benzene", benzene));
    for (auto arrangement : {velt::building::LcArrangement::Lattice, velt::building::LcArrangement::Layers}) {
        velt::building::LcCellSettings settings;
        settings.arrangement = arrangement;
        settings.a = settings.b = 45.0;
        velt::base::Calc::SeedRandom(3);
        KesDbMolCrystal cell;
        ASSERT_TRUE(velt::building::BuildLiquidCrystalCell({{30, nullptr, &benzene}}, settings, cell))
            << static_cast<int>(arrangement);
        ASSERT_EQ(cell.GetAtomCount(), 360);
        SurfaceCleaver cleaver;
        cleaver.m_miller = "0 0 1";
        auto slab = cleaver.BuildSlab(cell);
        ASSERT_NE(slab, nullptr);
        EXPECT_EQ(slab->GetMolCount(), 30) << static_cast<int>(arrangement);
        EXPECT_EQ(slab->GetAtomCount(), 360) << static_cast<int>(arrangement);
    }
}

