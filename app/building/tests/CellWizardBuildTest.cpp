// The random, liquid-crystal and template cells built without a window.
#include "VeltBuilding/CellContacts.h"
#include "VeltBuilding/CellSiteOrder.h"
#include "VeltBuilding/CellTemplate.h"
#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/LiquidCrystalCell.h"
#include "VeltBuilding/RandomCell.h"

#include "VeltBS/Calc.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/NumericLocale.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <tuple>

using namespace velt::building;
using velt::base::Calc;
using velt::base::Vertex3D;
using velt::db::DbMolecule;
using velt::db::KesDbAtomV;
using velt::db::KesDbMolCrystal;
using velt::db::KesDbMolecule;

namespace {

bool IsPermutation(std::vector<int> order, int size)
{
    if (static_cast<int>(order.size()) != size)
        return false;
    std::sort(order.begin(), order.end());
    for (int i = 0; i < size; ++i)
        if (order[static_cast<size_t>(i)] != i)
            return false;
    return true;
}

// A seed whose first draw is 32767, the draw Random() turns into 1.0.
std::uint32_t SeedOfWholeDraw()
{
    for (std::uint32_t seed = 1;; ++seed) {
        Calc::SeedRandom(seed);
        if (Calc::Rand() == 32767)
            return seed;
    }
}

// A bent three-atom molecule, its first bond along x.
std::unique_ptr<KesDbMolecule> BentMolecule(const char* name)
{
    auto m = std::make_unique<KesDbMolecule>(name);
    m->AppendAtom(m->CreateDbAtomV("O", Vertex3D(0, 0, 0), 16.0, -0.8, 1.5));
    m->AppendAtom(m->CreateDbAtomV("H", Vertex3D(1.0, 0, 0), 1.0, 0.4, 1.0));
    m->AppendAtom(m->CreateDbAtomV("H", Vertex3D(-0.3, 0.95, 0.1), 1.0, 0.4, 1.0));
    m->AppendBond(m->CreateDbBondV("1 ", 1, 2));
    m->AppendBond(m->CreateDbBondV("1 ", 1, 3));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    return m;
}

Vertex3D Cartesian(const velt::db::DbCell& cell, const Vertex3D& f)
{
    double h[3][3];
    cell.GetHmatrix(h);
    return Vertex3D(h[0][0] * f.x + h[0][1] * f.y + h[0][2] * f.z, h[1][0] * f.x + h[1][1] * f.y + h[1][2] * f.z,
                    h[2][0] * f.x + h[2][1] * f.y + h[2][2] * f.z);
}

// The Cartesian vector from the first atom to atom n of a molecule in a cell.
Vertex3D BondTo(const KesDbMolCrystal& cell, int molecule, int n)
{
    const DbMolecule* m = cell.GetMolAt(molecule);
    return Cartesian(cell, m->GetAtomAt(n)->position - m->GetAtomAt(0)->position);
}

Vertex3D FirstBond(const KesDbMolCrystal& cell, int molecule)
{
    return BondTo(cell, molecule, 1);
}

void ExpectSameVector(const Vertex3D& want, const Vertex3D& got, const char* what)
{
    EXPECT_NEAR(want.x, got.x, 1e-9) << what;
    EXPECT_NEAR(want.y, got.y, 1e-9) << what;
    EXPECT_NEAR(want.z, got.z, 1e-9) << what;
}

std::tuple<long, long, long> Rounded(const Vertex3D& p)
{
    return {std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6)};
}

} // namespace

TEST(CellSiteOrder, RepeatAndSiteCountsAreAlwaysPermutations)
{
    struct Case {
        int dimension, perBlock, count, repeat, sites;
    };
    const Case cases[] = {{3, 4, 5, 2, 32}, {2, 1, 10, 4, 16}, {3, 4, 4, 1, 4}, {2, 1, 1, 1, 1},
                          {3, 4, 33, 3, 108}, {2, 1, 16, 4, 16}};
    Calc::SeedRandom(7);
    for (const Case& c : cases) {
        const SiteOrder s = RandomSiteOrder(c.dimension, c.perBlock, c.count);
        EXPECT_EQ(s.repeat, c.repeat) << c.dimension << " " << c.perBlock << " " << c.count;
        EXPECT_TRUE(IsPermutation(s.order, c.sites)) << c.count;
    }
    // The random cell's face-centred grid.
    for (auto [count, k] : {std::pair {1, 1}, {4, 1}, {5, 2}, {32, 2}, {33, 3}, {256, 4}, {257, 5}})
        EXPECT_EQ(FccGridSize(count), k) << count;
}

TEST(CellSiteOrder, ManySitesComeInResidueClasses)
{
    Calc::SeedRandom(11);
    const int sites = 70000;
    for (WholeDraw whole : {WholeDraw::DrawAgain, WholeDraw::PreviousSite}) {
        const std::vector<int> order = RandomPermutation(sites, whole);
        ASSERT_TRUE(IsPermutation(order, sites));
        // Each drawn residue r brings r, r + 32767 and, below 70000, r + 65534.
        size_t i = 0;
        while (i < order.size()) {
            const int r = order[i];
            ASSERT_LT(r, 32767);
            EXPECT_EQ(order[i + 1], r + 32767);
            i += 2;
            if (r + 65534 < sites) {
                EXPECT_EQ(order[i], r + 65534);
                ++i;
            }
        }
    }
    EXPECT_TRUE(RandomPermutation(0, WholeDraw::DrawAgain).empty());
}

TEST(CellSiteOrder, AWholeDrawIsDrawnAgainOrKeepsThePreviousSite)
{
    const std::uint32_t seed = SeedOfWholeDraw();
    const int sites = 100;

    // The liquid-crystal order throws the 1.0 away and takes the next draw.
    Calc::SeedRandom(seed);
    Calc::Rand();
    const int next = static_cast<int>(std::floor(Calc::Random() * sites));
    Calc::SeedRandom(seed);
    std::vector<int> order = RandomPermutation(sites, WholeDraw::DrawAgain);
    ASSERT_TRUE(IsPermutation(order, sites));
    EXPECT_EQ(order[0], next);

    // The random cell's order takes the previous site, 0 before any draw.
    Calc::SeedRandom(seed);
    order = RandomPermutation(sites, WholeDraw::PreviousSite);
    ASSERT_TRUE(IsPermutation(order, sites));
    EXPECT_EQ(order[0], 0);

    // A seeded order repeats.
    Calc::SeedRandom(seed);
    EXPECT_EQ(RandomPermutation(sites, WholeDraw::PreviousSite), order);
}

TEST(RandomCell, EdgeAndSizeOffers)
{
    EXPECT_EQ(platform::FormatC("%.4f", RandomCellEdge(6.022e4, 1.0)), "46.4159");

    std::vector<CString> offers = RandomCellSizeOffers(100);
    ASSERT_EQ(offers.size(), 5u);
    EXPECT_EQ(offers.front(), CString("100 (1 X 1 X 1)"));
    EXPECT_EQ(offers.back(), CString("12500 (5 X 5 X 5)"));
    offers = RandomCellSizeOffers(30000);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers.front(), CString("30000 (1 X 1 X 1)"));
    offers = RandomCellSizeOffers(1);
    ASSERT_EQ(offers.size(), 18u);
    EXPECT_EQ(offers.back(), CString("5832 (18 X 18 X 18)"));

    // The total label counts unreadable (0) and negative counts as nothing.
    auto water = BentMolecule("W");
    KesDbAtomV argon("Ar", Vertex3D(), 39.948, 0.0, 1.9);
    EXPECT_EQ(ComponentsAtomCount({{2, nullptr, water.get()}, {5, &argon, nullptr}, {0, &argon, nullptr},
                                   {-3, nullptr, water.get()}}),
              11);
    EXPECT_EQ(ParseComponentCount("12abc"), 12);
    EXPECT_EQ(ParseComponentCount("abc"), 0);
}

TEST(RandomCell, EveryMoleculeOnItsOwnFaceCentredSite)
{
    auto water = BentMolecule("W");
    KesDbAtomV argon("Ar", Vertex3D(), 39.948, 0.0, 1.9);
    // Two molecules, three atoms and an unreadable count taken as one
    // molecule: six sites of a k = 2 grid, 4 Å apart at this density, so
    // that no copy touches another on its own site. The atoms leave theirs.
    const std::vector<CellComponent> rows = {{2, nullptr, water.get()}, {3, &argon, nullptr}, {0, nullptr, water.get()}};
    Calc::SeedRandom(3);
    KesDbMolCrystal cell;
    ASSERT_TRUE(BuildRandomCell(rows, 0, 0.2, cell));

    const double mass = 3 * water->GetMass() + 3 * 39.948;
    EXPECT_NEAR(cell.a, RandomCellEdge(mass, 0.2), 1e-12);
    EXPECT_EQ(cell.b, cell.a);
    EXPECT_EQ(cell.gamma, 90.0);
    ASSERT_EQ(cell.GetMolCount(), 4); // the three argon atoms form one component
    EXPECT_EQ(cell.GetMolAt(2)->GetName(), CString("Ar"));
    EXPECT_EQ(cell.GetMolAt(2)->GetAtomCount(), 3);

    std::set<std::tuple<long, long, long>> sites;
    auto onGrid = [](const Vertex3D& p) {
        // Face-centred sites of a 2-grid are multiples of 1/4 with an even sum.
        const long x = std::lround(p.x * 4), y = std::lround(p.y * 4), z = std::lround(p.z * 4);
        return std::abs(p.x * 4 - x) < 1e-9 && std::abs(p.y * 4 - y) < 1e-9 && std::abs(p.z * 4 - z) < 1e-9 &&
               (x + y + z) % 2 == 0 && x >= 0 && x < 4 && y >= 0 && y < 4 && z >= 0 && z < 4;
    };
    for (int i : {0, 1, 3}) {
        const Vertex3D centre = cell.GetMolAt(i)->GetCenterOfMass();
        EXPECT_TRUE(onGrid(centre)) << i;
        sites.insert(Rounded(centre));
        // Turned at random but not bent: the bonds keep their length.
        EXPECT_NEAR(FirstBond(cell, i).GetAbsolute(), 1.0, 1e-9);
    }
    EXPECT_EQ(sites.size(), 3u);

    // A seeded build repeats; twice the size gives eight times everything.
    Calc::SeedRandom(3);
    KesDbMolCrystal again;
    ASSERT_TRUE(BuildRandomCell(rows, 0, 0.2, again));
    EXPECT_EQ(again.GetMolAt(3)->GetAtomAt(2)->position.x, cell.GetMolAt(3)->GetAtomAt(2)->position.x);
    ASSERT_TRUE(BuildRandomCell(rows, 1, 0.2, again));
    EXPECT_EQ(again.GetMolCount(), 3 * 8 + 1);
    EXPECT_NEAR(again.GetVolume(), 8 * cell.GetVolume(), 1e-6 * cell.GetVolume());
}

TEST(RandomCell, RefusedBuildsLeaveTheDocument)
{
    auto water = BentMolecule("W");
    velt::doc::CZepDoc doc;
    doc.GetSystem().AppendMol(static_cast<DbMolecule*>(water->Copy()));
    doc.SetCellRepeat(2, 1, 1);
    for (double density : {0.0, -1.0, double(NAN)})
        EXPECT_FALSE(ExecuteRandomCell(doc, {{4, nullptr, water.get()}}, 0, density)) << density;
    EXPECT_FALSE(ExecuteRandomCell(doc, {}, 0, 1.0));
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 1);
    EXPECT_EQ(doc.m_na, 2);

    ASSERT_TRUE(ExecuteRandomCell(doc, {{5, nullptr, water.get()}}, 0, 1.0));
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 5);
    EXPECT_EQ(doc.m_na, 1);
    EXPECT_NEAR(doc.GetSystem().a, RandomCellEdge(5 * water->GetMass(), 1.0), 1e-12);
    ASSERT_NE(doc.GetMolType(0), nullptr);
    EXPECT_EQ(doc.GetMolType(0)->molecules, 5);
}

namespace {

// A molecule shipped with the suite.
std::unique_ptr<KesDbMolecule> Shipped(const char* title)
{
    auto m = std::make_unique<KesDbMolecule>(title);
    const std::string path = std::string(VELT_SOURCE_DIR) + "/data/MolDB/" + title + ".mol";
    EXPECT_TRUE(LoadComponentMolecule(path, title, *m)) << path;
    return m;
}

// Å: the closest two atoms of different molecules, periodic images included
// (the cell is orthogonal).
double ClosestForeignPair(const KesDbMolCrystal& cell)
{
    std::vector<std::pair<int, Vertex3D>> atoms;
    for (int i = 0; i < cell.GetMolCount(); ++i)
        for (int j = 0; j < cell.GetMolAt(i)->GetAtomCount(); ++j)
            // The atoms of an unbonded component are particles of their own.
            atoms.push_back({cell.GetMolAt(i)->GetBondCount() == 0 ? -1 - static_cast<int>(atoms.size()) : i,
                             cell.GetMolAt(i)->GetAtomAt(j)->position});
    double closest = 1e300;
    for (size_t i = 0; i < atoms.size(); ++i)
        for (size_t j = i + 1; j < atoms.size(); ++j) {
            if (atoms[i].first == atoms[j].first)
                continue;
            Vertex3D d = atoms[i].second - atoms[j].second;
            d = Vertex3D(d.x - std::round(d.x), d.y - std::round(d.y), d.z - std::round(d.z));
            closest = std::min(closest, Cartesian(cell, d).GetAbsolute());
        }
    return closest;
}

// kcal/mol per molecule: SPC/E water's energy of a cell of waters (O, H,
// H), molecules whose oxygens lie within 6 Å of each other taken whole
// with the nearest image of the oxygen.
double WaterEnergy(const KesDbMolCrystal& cell)
{
    double energy = 0.0;
    const int n = cell.GetMolCount();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const DbMolecule &a = *cell.GetMolAt(i), &b = *cell.GetMolAt(j);
            Vertex3D shift = b.GetAtomAt(0)->position - a.GetAtomAt(0)->position;
            shift = Vertex3D(std::round(shift.x), std::round(shift.y), std::round(shift.z));
            const double oo = Cartesian(cell, b.GetAtomAt(0)->position - shift - a.GetAtomAt(0)->position).GetAbsolute();
            if (oo > 6.0)
                continue;
            const double s6 = std::pow(3.166 / oo, 6);
            energy += 4 * 0.1554 * (s6 * s6 - s6);
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) {
                    const double r =
                        Cartesian(cell, b.GetAtomAt(q)->position - shift - a.GetAtomAt(p)->position).GetAbsolute();
                    energy += 332.06371 * a.GetAtomAt(p)->charge * b.GetAtomAt(q)->charge / r;
                }
        }
    return energy / n;
}

} // namespace

TEST(RandomCell, WatersAreTurnedTowardsTheirNeighbours)
{
    // 64 waters turned at random start at +2 to +4 kcal/mol each and give
    // up some 10 in the first steps of a run; turned by their pair energy
    // they start bound.
    auto water = Shipped("Water");
    Calc::SeedRandom(17);
    KesDbMolCrystal cell;
    ASSERT_TRUE(BuildRandomCell({{64, nullptr, water.get()}}, 0, 1.0, cell));
    EXPECT_LT(WaterEnergy(cell), -5.0) << "kcal/mol per water";
    EXPECT_GE(ClosestForeignPair(cell), 1.0);
}

namespace {

// Builds count copies of a shipped molecule at density (g/cm³) and checks
// what every such cell keeps: the count, the density, atoms of different
// molecules at least 1 Å apart and every copy rigid.
void ExpectPackedLiquid(const char* name, int count, double density)
{
    auto molecule = Shipped(name);
    Calc::SeedRandom(17);
    KesDbMolCrystal cell;
    ASSERT_TRUE(BuildRandomCell({{count, nullptr, molecule.get()}}, 0, density, cell)) << name << " " << count;
    EXPECT_EQ(cell.GetMolCount(), count) << name;
    EXPECT_NEAR(count * molecule->GetMass() / 0.6022140857 / cell.GetVolume(), density, 1e-3 * density)
        << name << " " << count;
    EXPECT_GE(ClosestForeignPair(cell), 1.0) << name << " " << count;
    // Every copy keeps its shape: each distance within it is the molecule's.
    const int atoms = molecule->GetAtomCount();
    for (int i = 0; i < cell.GetMolCount(); ++i)
        for (int a = 1; a < atoms; ++a)
            for (int b = 0; b < a; ++b) {
                const double want =
                    (molecule->GetAtomAt(a)->position - molecule->GetAtomAt(b)->position).GetAbsolute();
                ASSERT_NEAR((BondTo(cell, i, a) - BondTo(cell, i, b)).GetAbsolute(), want, 1e-9)
                    << name << " copy " << i << " atoms " << a << " " << b;
            }
}

} // namespace

// Contacts are kept by the element a name stands for. A force field's name
// that no element has stands for the element of its capital, as the engine
// reads it: the shipped methanol's hydroxyl hydrogen (HO) is a hydrogen,
// which may come as close as a hydrogen bond, not an unknown atom of
// carbon's size. Holmium keeps its name, and has no radius of its own.
TEST(RandomCell, AtomNamesStandForTheirElementsRadii)
{
    const struct {
        const char* name;
        double radius; // Å
    } cases[] = {{"H", 1.20},  {"HO  ", 1.20}, {"HO", 1.20}, {"H1", 1.20}, {"D", 1.20}, {"O", 1.52},
                 {"Cl", 1.75}, {"CA", 1.70},   {"Ho", 1.70}, {"Xq", 1.70}, {"", 1.70}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VanDerWaalsRadius(c.name), c.radius) << "'" << c.name << "'";
}

TEST(RandomCell, LiquidsAtTheirDensityKeepTheirMoleculesApart)
{
    // Counts just above a full grid squeeze it: 5 on the 32 sites of k = 2
    // lie 1.9 Å apart in liquid water.
    struct Case {
        const char* molecule;
        int count;
        double density; // g/cm³
    };
    const Case cases[] = {{"Water", 5, 1.0},   {"Water", 33, 1.0},     {"Water", 64, 1.0},
                          {"Water", 256, 1.0}, {"Benzene", 5, 0.8765}, {"Methanol", 33, 0.7914}};
    for (const Case& c : cases)
        ExpectPackedLiquid(c.molecule, c.count, c.density);

    // Argon atoms, each its own particle, at the liquid's density.
    KesDbAtomV argon("Ar", Vertex3D(), 39.948, 0.0, 1.9);
    Calc::SeedRandom(17);
    KesDbMolCrystal cell;
    ASSERT_TRUE(BuildRandomCell({{33, &argon, nullptr}}, 0, 1.4, cell));
    EXPECT_GE(ClosestForeignPair(cell), 2.8);
}

namespace {

// The strongest Bragg peak of the random cell's face-centred grid of k³
// cells: |Σ exp(2πi q·f)|² / N over the grid's (111) and (200)
// reflections q. 1 for every atom on a grid site, about 1/N for a liquid
// of N atoms.
double GridOrder(const KesDbMolCrystal& cell, int k)
{
    const int q[7][3] = {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    double strongest = 0.0;
    for (const auto& h : q) {
        double re = 0.0, im = 0.0;
        int n = 0;
        for (int i = 0; i < cell.GetMolCount(); ++i)
            for (int j = 0; j < cell.GetMolAt(i)->GetAtomCount(); ++j, ++n) {
                const Vertex3D& f = cell.GetMolAt(i)->GetAtomAt(j)->position;
                const double phase = 2 * 3.141592653589793 * k * (h[0] * f.x + h[1] * f.y + h[2] * f.z);
                re += std::cos(phase);
                im += std::sin(phase);
            }
        strongest = std::max(strongest, (re * re + im * im) / (static_cast<double>(n) * n));
    }
    return strongest;
}

} // namespace

TEST(RandomCell, SingleAtomsStartAsALiquid)
{
    // Counts that fill their grid (500 = 4·5³, 108 = 4·3³) stood on its
    // sites, every one: a crystal, which a run at the liquid's temperature
    // keeps as a superheated solid. Rows of two elements alike.
    KesDbAtomV argon("Ar", Vertex3D(), 39.948, 0.0, 1.9), krypton("Kr", Vertex3D(), 83.798, 0.0, 2.0);
    struct Case {
        std::vector<CellComponent> rows;
        double density; // g/cm³
        int grid;
    };
    const Case cases[] = {{{{500, &argon, nullptr}}, 1.4, 5},
                          {{{108, &argon, nullptr}}, 1.4, 3},
                          {{{250, &argon, nullptr}, {250, &krypton, nullptr}}, 2.0, 5}};
    for (const Case& c : cases) {
        Calc::SeedRandom(17);
        KesDbMolCrystal cell;
        ASSERT_TRUE(BuildRandomCell(c.rows, 0, c.density, cell));
        const double atoms = 4.0 * c.grid * c.grid * c.grid;
        EXPECT_LT(GridOrder(cell, c.grid), 10.0 / atoms) << c.grid << ": the grid's Bragg peak, 1 for a crystal";
        // Still no closer than the contact distance, 0.75 of the radii's sum.
        EXPECT_GE(ClosestForeignPair(cell), 0.75 * 2 * 1.88 - 1e-9) << c.grid;
        EXPECT_NEAR(cell.GetDensity() * 1e24, c.density, 1e-4 * c.density) << c.grid;
    }
}

TEST(RandomCell, EveryOfferedMoleculePacksAtItsLiquidDensity)
{
    // Copies placed one after the other jam well below a liquid's density
    // (benzene at 0.88 g/cm³ was refused as crowded); the ones left
    // touching are moved apart. The gases at their boiling points.
    struct Case {
        const char* molecule;
        int count;
        double density; // g/cm³
    };
    const Case cases[] = {{"Benzene", 32, 0.88},  {"Benzene", 108, 0.88},  {"Carbon dioxide", 32, 1.1},
                          {"Ethane", 32, 0.544},  {"Methane", 32, 0.423},  {"Nitrogen", 32, 0.807}};
    for (const Case& c : cases)
        ExpectPackedLiquid(c.molecule, c.count, c.density);
}

namespace {

// The order parameter P2 = <3 cos² - 1> / 2 of unit vectors along x, y and z.
Vertex3D OrderAlongAxes(const std::vector<Vertex3D>& axes)
{
    Vertex3D p2;
    for (const Vertex3D& v : axes) {
        const double x2 = v.x * v.x / v.GetAbsolute2(), y2 = v.y * v.y / v.GetAbsolute2(),
                     z2 = v.z * v.z / v.GetAbsolute2();
        p2 += Vertex3D(1.5 * x2 - 0.5, 1.5 * y2 - 0.5, 1.5 * z2 - 0.5);
    }
    p2 /= static_cast<double>(axes.size());
    return p2;
}

} // namespace

TEST(RandomCell, OrientationsAreUniformOverTheSphere)
{
    // Turns by three uniform Euler angles crowd the axes towards z (P2 of
    // +0.25 along z for nitrogen, -0.06 for water's dipoles, chosen by
    // energy among such trial turns); uniform ones leave P2 near 0 along
    // every axis, about 0.03 from it by chance for 256 molecules.
    struct Case {
        const char* molecule;
        double density;
    };
    for (const Case& c : {Case {"Nitrogen", 0.81}, Case {"Water", 1.0}}) {
        auto molecule = Shipped(c.molecule);
        Calc::SeedRandom(7);
        KesDbMolCrystal cell;
        ASSERT_TRUE(BuildRandomCell({{256, nullptr, molecule.get()}}, 0, c.density, cell)) << c.molecule;
        std::vector<Vertex3D> axes;
        for (int i = 0; i < cell.GetMolCount(); ++i) {
            // Nitrogen's bond, water's dipole (from the oxygen to the
            // middle of its hydrogens).
            axes.push_back(cell.GetMolAt(i)->GetAtomCount() == 2 ? FirstBond(cell, i)
                               : BondTo(cell, i, 1) + BondTo(cell, i, 2));
        }
        const Vertex3D p2 = OrderAlongAxes(axes);
        EXPECT_NEAR(p2.x, 0.0, 0.05) << c.molecule;
        EXPECT_NEAR(p2.y, 0.0, 0.05) << c.molecule;
        EXPECT_NEAR(p2.z, 0.0, 0.05) << c.molecule;
    }
}

TEST(RandomCell, ACountThatCannotFitSaysSoAndLeavesTheDocument)
{
    auto water = Shipped("Water");
    KesDbAtomV argon("Ar", Vertex3D(), 39.948, 0.0, 1.9);
    velt::doc::CZepDoc doc;
    doc.GetSystem().AppendMol(static_cast<DbMolecule*>(water->Copy()));
    for (const CellComponent& row : {CellComponent {8, nullptr, water.get()}, CellComponent {8, &argon, nullptr}}) {
        Calc::SeedRandom(17);
        EXPECT_EQ(ExecuteRandomCell(doc, {row}, 0, 4.0).outcome, CellFill::kCrowded);
        EXPECT_EQ(doc.GetSystem().GetMolCount(), 1);
    }
    EXPECT_EQ(ExecuteRandomCell(doc, {{4, nullptr, water.get()}}, 0, -1.0).outcome, CellFill::kRefused);
}

namespace {

struct LcFixture {
    std::unique_ptr<KesDbMolecule> rod = BentMolecule("ROD");
    LcCellSettings settings;
    KesDbMolCrystal cell;

    bool Build(int count, LcArrangement arrangement, int layers, std::uint32_t seed = 5)
    {
        settings.arrangement = arrangement;
        settings.layers = layers;
        settings.a = 30, settings.b = 30, settings.c = 12;
        Calc::SeedRandom(seed);
        return static_cast<bool>(BuildLiquidCrystalCell({{count, nullptr, rod.get()}}, settings, cell));
    }
    Vertex3D Centre(int i) const { return cell.GetMolAt(i)->GetCenterOfMass(); }
};

} // namespace

TEST(LiquidCrystalCell, LayersRepeatOneArrangementUnlessIndependent)
{
    LcFixture f;
    ASSERT_TRUE(f.Build(10, LcArrangement::Layers, 3));
    EXPECT_EQ(f.cell.c, 36.0);
    ASSERT_EQ(f.cell.GetMolCount(), 30);
    std::set<std::pair<long, long>> grid;
    for (int k = 0; k < 10; ++k) {
        const Vertex3D first = f.Centre(3 * k);
        // The 4 × 4 grid; each copy followed by its images above it.
        EXPECT_NEAR(first.x * 4, std::round(first.x * 4), 1e-9);
        EXPECT_NEAR(first.y * 4, std::round(first.y * 4), 1e-9);
        grid.insert({std::lround(first.x * 4), std::lround(first.y * 4)});
        for (int l = 0; l < 3; ++l) {
            const Vertex3D p = f.Centre(3 * k + l);
            EXPECT_NEAR(p.x, first.x, 1e-9);
            EXPECT_NEAR(p.y, first.y, 1e-9);
            EXPECT_NEAR(p.z, (l + 0.5) / 3, 1e-9);
            // Copies keep the molecule's orientation.
            ExpectSameVector(Vertex3D(1, 0, 0), FirstBond(f.cell, 3 * k + l), "layer copy");
        }
    }
    EXPECT_EQ(grid.size(), 10u);

    // Independent layers: layer by layer, each with its own draw.
    f.settings.independentLayers = true;
    ASSERT_TRUE(f.Build(10, LcArrangement::Layers, 3));
    std::vector<std::vector<std::pair<long, long>>> layers(3);
    for (int i = 0; i < 30; ++i) {
        const Vertex3D p = f.Centre(i);
        EXPECT_NEAR(p.z, (i / 10 + 0.5) / 3, 1e-9);
        layers[static_cast<size_t>(i / 10)].push_back({std::lround(p.x * 4), std::lround(p.y * 4)});
    }
    EXPECT_FALSE(layers[0] == layers[1] && layers[1] == layers[2]);
}

TEST(LiquidCrystalCell, TwistAndFlipTurnTheUpperLayers)
{
    // Twist 90 with two layers: the second layer turned 90° about z.
    LcFixture f;
    f.settings.twist = 90.0;
    ASSERT_TRUE(f.Build(4, LcArrangement::TwistedLayers, 2));
    ASSERT_EQ(f.cell.GetMolCount(), 8);
    EXPECT_EQ(f.cell.c, 24.0);
    for (int k = 0; k < 4; ++k) {
        // The base turn lays the first bond along -z.
        ExpectSameVector(Vertex3D(0, 0, -1), FirstBond(f.cell, k), "first layer");
        const Vertex3D low = BondTo(f.cell, k, 2), high = BondTo(f.cell, 4 + k, 2);
        ExpectSameVector(Vertex3D(0.1, 0.95, 0.3), low, "first layer");
        ExpectSameVector(Vertex3D(low.y, -low.x, low.z), high, "second layer");
        EXPECT_TRUE(f.Centre(k).z >= 0.0 && f.Centre(k).z <= 0.5 + 1e-9);
        EXPECT_TRUE(f.Centre(4 + k).z >= 0.5 - 1e-9 && f.Centre(4 + k).z <= 1.0 + 1e-9);
    }
    // One site assignment for both layers.
    EXPECT_NEAR(f.Centre(1).y, f.Centre(5).y, 1e-9);

    // Alternate flip: only the second layer turned 180° about y.
    LcFixture g;
    g.settings.alternateFlip = true;
    ASSERT_TRUE(g.Build(3, LcArrangement::Layers, 2));
    const KesDbMolecule& rod = *g.rod;
    const Vertex3D bend = rod.GetAtomAt(2)->position - rod.GetAtomAt(0)->position;
    for (int k = 0; k < 3; ++k) {
        ExpectSameVector(bend, BondTo(g.cell, 2 * k, 2), "kept");
        ExpectSameVector(Vertex3D(-bend.x, bend.y, -bend.z), BondTo(g.cell, 2 * k + 1, 2), "flipped");
    }
}

TEST(LiquidCrystalCell, LatticeAndRefusals)
{
    // Five molecules need the 2-grid of 32 sites; the layer count is ignored.
    LcFixture f;
    ASSERT_TRUE(f.Build(5, LcArrangement::Lattice, 3));
    EXPECT_EQ(f.cell.c, 12.0);
    std::set<std::tuple<long, long, long>> sites;
    for (int i = 0; i < 5; ++i) {
        const Vertex3D p = f.Centre(i);
        EXPECT_NEAR(p.x * 4, std::round(p.x * 4), 1e-9);
        sites.insert(Rounded(p));
    }
    EXPECT_EQ(sites.size(), 5u);

    // Nothing to place, no layer, or a cell without a matrix: the document
    // keeps its molecules, its cell and its repeat counts.
    velt::doc::CZepDoc doc;
    doc.GetSystem().AppendMol(static_cast<DbMolecule*>(f.rod->Copy()));
    doc.GetSystem().a = 7.0;
    doc.SetCellRepeat(2, 2, 2);
    KesDbAtomV argon("Ar", Vertex3D(), 39.948, 0.0, 1.9);
    LcCellSettings flat;
    flat.gamma = 180.0;
    LcCellSettings noLayer;
    noLayer.layers = 0;
    EXPECT_FALSE(ExecuteLiquidCrystalCell(doc, {{4, &argon, nullptr}}, LcCellSettings()));
    EXPECT_FALSE(ExecuteLiquidCrystalCell(doc, {{4, nullptr, f.rod.get()}}, flat));
    EXPECT_FALSE(ExecuteLiquidCrystalCell(doc, {{4, nullptr, f.rod.get()}}, noLayer));
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 1);
    EXPECT_EQ(doc.GetSystem().a, 7.0);
    EXPECT_EQ(doc.m_nc, 2);

    ASSERT_TRUE(ExecuteLiquidCrystalCell(doc, {{4, nullptr, f.rod.get()}}, LcCellSettings()));
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 4);
    EXPECT_EQ(doc.m_nc, 1);
    EXPECT_EQ(doc.GetSystem().c, 20.0);
}

TEST(LiquidCrystalCell, CopiesThatWouldTouchTakeOtherSitesOrTheCellIsCrowded)
{
    // Flat benzenes on grids tighter than the molecule: the drawn site of a
    // copy that would touch another is passed over for a free one.
    struct Case {
        LcArrangement arrangement;
        int count, layers;
        double a, c; // Å
        bool fits;
    };
    const Case cases[] = {
        {LcArrangement::Lattice, 5, 1, 12.0, 12.0, true},
        {LcArrangement::TwistedLayers, 5, 2, 20.0, 8.0, true},
        // Benzene stands in the yz plane: two of a 2 × 2 grid fit only side
        // by side along x or across, three never.
        {LcArrangement::Layers, 2, 2, 11.0, 7.0, true},
        {LcArrangement::Layers, 3, 2, 11.0, 7.0, false},
        {LcArrangement::Lattice, 32, 1, 12.0, 12.0, false},
    };
    auto benzene = Shipped("Benzene");
    for (const Case& c : cases) {
        LcCellSettings s;
        s.arrangement = c.arrangement;
        s.layers = c.layers;
        s.a = s.b = c.a;
        s.c = c.c;
        s.twist = 90.0;
        velt::doc::CZepDoc doc;
        Calc::SeedRandom(5);
        const CellFill fill = ExecuteLiquidCrystalCell(doc, {{c.count, nullptr, benzene.get()}}, s);
        const KesDbMolCrystal& cell = doc.GetSystem();
        if (!c.fits) {
            EXPECT_EQ(fill.outcome, CellFill::kCrowded) << c.count;
            EXPECT_EQ(cell.GetMolCount(), 0) << c.count;
            continue;
        }
        ASSERT_EQ(fill.outcome, CellFill::kBuilt) << c.count << " in " << c.layers << " layers, a " << c.a;
        EXPECT_EQ(cell.GetMolCount(), c.count * c.layers) << c.count;
        EXPECT_GE(ClosestForeignPair(cell), 1.0) << c.count << " in " << c.layers << " layers";
        // Every copy of the first layer keeps the molecule's orientation
        // (layers come copy by copy, twisted layers one after the other).
        const int stride = c.arrangement == LcArrangement::Layers ? c.layers : 1;
        for (int n = 0; n < c.count; ++n)
            ExpectSameVector(BondTo(cell, 0, 6), BondTo(cell, n * stride, 6), "copy");
    }
}

namespace {

// A template of kinds K0 … K11, interleaved: every kind twice, the first
// kind bonded, the others single atoms.
std::string TemplateText(int kinds)
{
    KesDbMolCrystal t;
    t.SetName("TEMPLATE");
    t.a = 10, t.b = 12, t.c = 14;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < kinds; ++k) {
            CString name;
            name.Format("K%d", k);
            auto* m = t.CreateKesDbMolecule(name);
            const double x = 0.05 + 0.07 * k, y = 0.2 + 0.5 * round;
            m->AppendAtom(m->CreateDbAtomV("C", Vertex3D(x, y, 0.5), 12.011, 0.0, 1.7));
            if (k == 0) {
                m->AppendAtom(m->CreateDbAtomV("C", Vertex3D(x + 0.1, y, 0.5), 12.011, 0.0, 1.7));
                m->AppendBond(m->CreateDbBondV("1 ", 1, 2));
            }
            m->UpdateAtomTypeList();
            m->UpdateBondTypeList();
            t.AppendMol(m);
        }
    t.UpdateMolTypeList();
    std::stringstream ss;
    {
        velt::base::FileStream fs(&ss, 512);
        t.WriteBdl(fs, 2);
    }
    return ss.str();
}

} // namespace

TEST(CellTemplate, KindsGroupedAndAtMostNineOffered)
{
    testing_support::TempEnvironment env;
    CellTemplate tmpl;
    ASSERT_TRUE(tmpl.Open(env.WriteFile("t12.bdl", TemplateText(12))));
    EXPECT_EQ(tmpl.GetKindCount(), 9);
    EXPECT_EQ(tmpl.GetKindName(0), CString("K0"));
    EXPECT_EQ(tmpl.GetKindName(8), CString("K8"));
    // The two bonded K0 molecules, then one molecule for each unbonded kind.
    const KesDbMolCrystal& t = tmpl.GetTemplate();
    ASSERT_EQ(t.GetMolCount(), 13);
    EXPECT_EQ(t.GetMolAt(1)->GetName(), CString("K0"));
    EXPECT_EQ(t.GetMolAt(12)->GetName(), CString("K11"));

    // Kept kinds and repeat counts 2, 2, 1: the template's system.
    velt::doc::CZepDoc doc;
    ASSERT_TRUE(tmpl.Execute(doc, std::vector<TemplateKindChoice>(9), 2, 2, 1));
    EXPECT_EQ(doc.m_na, 2);
    EXPECT_EQ(doc.m_nb, 2);
    EXPECT_EQ(doc.m_nc, 1);
    const KesDbMolCrystal& s = doc.GetSystem();
    EXPECT_EQ(s.a, 20.0);
    EXPECT_EQ(s.b, 24.0);
    EXPECT_EQ(s.c, 14.0);
    EXPECT_EQ(s.GetMolTypeCount(), 12);
    EXPECT_EQ(s.GetAtomCount(), 4 * t.GetAtomCount());

    // The bonded kind replaced by an atom: one molecule with one atom at
    // each replaced molecule's centre of mass.
    KesDbAtomV argon("Ar", Vertex3D(), 39.948, 0.0, 1.9);
    std::vector<TemplateKindChoice> choices(9);
    choices[0] = {false, &argon, nullptr};
    KesDbMolCrystal result;
    ASSERT_TRUE(tmpl.BuildResult(choices, result));
    EXPECT_EQ(result.GetMolCountOfType("K0"), 0);
    ASSERT_EQ(result.GetMolCountOfType("Ar"), 1);
    const DbMolecule* ar = result.GetMolAt(result.GetMolCount() - 1);
    ASSERT_EQ(ar->GetAtomCount(), 2);
    EXPECT_NEAR(ar->GetAtomAt(0)->position.x, 0.1, 1e-9);
    EXPECT_NEAR(ar->GetAtomAt(1)->position.y, 0.7, 1e-9);
}

TEST(CellTemplate, GroupingKeepsTheOrderWithinAKind)
{
    KesDbMolCrystal system;
    for (const char* name : {"A", "B", "A", "C", "B", "A"}) {
        auto* m = system.CreateKesDbMolecule(name);
        m->AppendAtom(m->CreateDbAtomV("C", Vertex3D(0.1 * system.GetMolCount(), 0, 0), 12.0, 0.0, 1.7));
        m->AppendAtom(m->CreateDbAtomV("C", Vertex3D(0.1 * system.GetMolCount(), 0.1, 0), 12.0, 0.0, 1.7));
        m->AppendBond(m->CreateDbBondV("1 ", 1, 2));
        system.AppendMol(m);
    }
    GroupMoleculesByKind(system);
    const std::pair<const char*, double> want[] = {{"A", 0.0}, {"A", 0.2}, {"A", 0.5}, {"B", 0.1}, {"B", 0.4}, {"C", 0.3}};
    ASSERT_EQ(system.GetMolCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(system.GetMolAt(i)->GetName(), CString(want[i].first)) << i;
        EXPECT_NEAR(system.GetMolAt(i)->GetAtomAt(0)->position.x, want[i].second, 1e-12) << i;
    }
    EXPECT_EQ(system.GetMolTypeCount(), 3);
}

TEST(CellTemplate, UnreadableOrEmptyTemplatesOfferNothing)
{
    testing_support::TempEnvironment env;
    std::string damaged = TemplateText(2);
    damaged.resize(damaged.size() / 2);
    const std::string cases[] = {env.Path("missing.bdl"), env.WriteFile("empty.bdl", TemplateText(0)),
                                 env.WriteFile("damaged.bdl", damaged + "\nnot a number\n")};
    for (const std::string& path : cases) {
        CellTemplate tmpl;
        EXPECT_FALSE(tmpl.Open(path)) << path;
        EXPECT_EQ(tmpl.GetKindCount(), 0) << path;
    }

    // A template that vanishes before Execute leaves the document.
    const std::string path = env.WriteFile("gone.bdl", TemplateText(2));
    CellTemplate tmpl;
    ASSERT_TRUE(tmpl.Open(path));
    std::remove(path.c_str());
    velt::doc::CZepDoc doc;
    doc.SetCellRepeat(3, 1, 1);
    EXPECT_FALSE(tmpl.Execute(doc, std::vector<TemplateKindChoice>(2), 2, 2, 1));
    EXPECT_EQ(doc.m_na, 3);
}
