// The layered cell: the gap along a slanted axis, the new cell, where each
// block lands, and the exact angle check.
#include "VeltBuilding/LayeredCell.h"

#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velt::building;
using velt::base::Vertex3D;
using velt::db::KesDbAtomV;
using velt::db::KesDbMolCrystal;
using velt::db::KesDbMolecule;

namespace building_test {

namespace {

KesDbMolecule* OneAtom(const char* kind, const char* atom, double z)
{
    auto* m = new KesDbMolecule(kind);
    m->AppendAtom(new KesDbAtomV(atom, Vertex3D(0.5, 0.5, z), 20.0, 0.0, 1.0));
    m->UpdateAtomTypeList();
    return m;
}

// A two-atom molecule 1 Å long along x in a 10 Å wide cell.
KesDbMolecule* Pair(double z)
{
    auto* m = new KesDbMolecule("CO");
    m->AppendAtom(new KesDbAtomV("C   ", Vertex3D(0.40, 0.5, z), 12.0, 0.0, 1.0));
    m->AppendAtom(new KesDbAtomV("O   ", Vertex3D(0.50, 0.5, z), 16.0, 0.0, 1.0));
    m->AppendBond(new velt::db::DbBondV("1 ", 1, 2));
    m->UpdateAtomTypeList();
    return m;
}

// The document: a 10 Å cube holding one argon atom in its middle.
void ArgonSystem(velt::doc::CZepDoc& doc)
{
    KesDbMolCrystal system;
    system.a = system.b = system.c = 10.0;
    system.AppendMol(OneAtom("Ar", "Ar  ", 0.5));
    system.UpdateMolTypeList();
    ASSERT_EQ(doc.SetSystemFromCrystal(system), 1);
    doc.RebuildSystemFromMolTypes();
}

// A 10 x 10 x 5 Å layer: a neon atom and a bonded pair, both half way up.
KesDbMolCrystal Layer()
{
    KesDbMolCrystal layer;
    layer.a = layer.b = 10.0;
    layer.c = 5.0;
    layer.AppendMol(OneAtom("Ne", "Ne  ", 0.5));
    layer.AppendMol(Pair(0.5));
    layer.UpdateMolTypeList();
    return layer;
}

const velt::db::DbMolecule* Kind(const velt::db::DbMolCrystal& system, const char* name)
{
    for (int i = 0; i < system.GetMolCount(); ++i)
        if (system.GetMolAt(i)->GetName() == name)
            return system.GetMolAt(i);
    return nullptr;
}

} // namespace

TEST(LayeredCell, GapAlongTheStackingAxis)
{
    const struct {
        double p, q, r, expected;
    } cases[] = {
        {90, 90, 90, 3.0},
        {90, 60, 90, 3.464102},
        {90, 90, 120, 3.0}, // c stays perpendicular to the ab plane
        {90, 90, 0, 0.0}, // a flat cell has no gap
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GapLength(3.0, c.p, c.q, c.r), c.expected, 5e-7) << c.p << " " << c.q << " " << c.r;
}

TEST(LayeredCell, StacksTheLayerAboveTheSystemWithOneOrTwoGaps)
{
    const KesDbMolCrystal layer = Layer();
    for (int both : {0, 1}) {
        velt::doc::CZepDoc doc;
        ArgonSystem(doc);
        LayerStacking s;
        s.bothSides = both;
        const LayeredCell plan(layer, doc.GetSystem(), s);
        EXPECT_FALSE(plan.InPlaneDiffers());
        plan.Apply(doc);

        const velt::db::DbMolCrystal& system = doc.GetSystem();
        const double c = both ? 21.0 : 18.0;
        EXPECT_DOUBLE_EQ(system.c, c) << both;
        EXPECT_DOUBLE_EQ(system.a, 10.0);
        // The upper block starts at 13/c: the neon half way up its 5 Å.
        const double g = 13.0 / c;
        const auto* ne = Kind(system, "Ne");
        ASSERT_NE(ne, nullptr);
        EXPECT_NEAR(ne->GetAtomAt(0)->position.z, g + 2.5 / c, 1e-12) << both;
        // The lower block keeps its place: argon at 5 Å.
        const auto* ar = Kind(system, "Ar");
        ASSERT_NE(ar, nullptr);
        EXPECT_NEAR(ar->GetAtomAt(0)->position.z, 5.0 / c, 1e-12);
        // The pair keeps its 1 Å bond in the new cell.
        const auto* pair = Kind(system, "CO");
        ASSERT_NE(pair, nullptr);
        const double dx = (pair->GetAtomAt(1)->position.x - pair->GetAtomAt(0)->position.x) * system.a;
        EXPECT_NEAR(dx, 1.0, 1e-9);
        EXPECT_NEAR(pair->GetAtomAt(0)->position.z, g + 2.5 / c, 1e-12);
        EXPECT_EQ(doc.m_molTypes.Length(), 3);
    }
}

TEST(LayeredCell, LowerAtomsOfAKindTheLayerHasJoinItsMolecule)
{
    // The system below the layer: its argon joins the layer's argon.
    velt::doc::CZepDoc doc;
    ArgonSystem(doc);
    KesDbMolCrystal layer;
    layer.a = layer.b = layer.c = 10.0;
    layer.AppendMol(OneAtom("Ar", "Ar  ", 0.25));
    layer.UpdateMolTypeList();
    LayerStacking s;
    s.counts[0] = 2; // a 20 Å wide layer on a 10 Å wide system
    const LayeredCell plan(layer, doc.GetSystem(), s);
    EXPECT_TRUE(plan.InPlaneDiffers());
    EXPECT_STREQ(plan.PairName(), "ab");
    EXPECT_EQ(plan.InPlaneLetter(0), 'a');
    EXPECT_DOUBLE_EQ(plan.InPlaneLength(0), 20.0);
    EXPECT_DOUBLE_EQ(plan.InPlaneLength(1), 10.0);
    plan.Apply(doc);
    const velt::db::DbMolCrystal& system = doc.GetSystem();
    ASSERT_EQ(system.GetMolCount(), 1);
    EXPECT_EQ(system.GetMolAt(0)->GetAtomCount(), 3) << "two layer atoms and the system's";
    EXPECT_DOUBLE_EQ(system.a, 20.0);
}

TEST(LayeredCell, AnglesMustBeExactlyEqual)
{
    const velt::db::DbCell system(10, 10, 10, 90, 90, 90);
    EXPECT_EQ(FirstUnequalAngle(velt::db::DbCell(10, 10, 5, 90, 90, 90), system), -1);
    EXPECT_EQ(FirstUnequalAngle(velt::db::DbCell(10, 10, 5, 90, 90 + 1e-12, 90), system), 1);
    EXPECT_EQ(FirstUnequalAngle(velt::db::DbCell(10, 10, 5, 80, 90, 120), system), 0);
    EXPECT_EQ(FirstUnequalAngle(velt::db::DbCell(10, 10, 5, 90, 90, 120), system), 2);
}

} // namespace building_test
