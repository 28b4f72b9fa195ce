// Insertion of atoms and molecules into a system drawable: clearance,
// replacement of the selection, grouping of free atoms, one undo step per
// insertion and the refusal without a cell matrix.
#include "VeltBuilding/ComponentInsertion.h"
#include "VeltBuildingDialogs/GcInsertionModel.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/UndoGcList.h"
#include "platform/NumericLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using velt::base::Calc;
using velt::base::Color4V;
using velt::base::Vertex3D;
using namespace velt::building;
using namespace velt::db;
using namespace velt::gc;

namespace building_test {

namespace {

// A bonded pair of masses 1 and 3 (centre of mass three quarters of the
// way from a to b).
void AddPair(DbMolCrystal& system, const char* name, Vertex3D a, Vertex3D b)
{
    DbMolecule* molecule = system.CreateDbMolecule(name);
    molecule->AppendAtom(molecule->CreateDbAtomV("H", a, 1.0, 0.0, 0.3));
    molecule->AppendAtom(molecule->CreateDbAtomV("C", b, 3.0, 0.0, 0.7));
    molecule->AppendBond(molecule->CreateDbBondV("1", 1, 2));
    system.AppendMol(molecule);
}

// Every molecule as name[free atom positions] or name{centre of mass}.
std::string Describe(const DbMolCrystal& system)
{
    std::string text;
    for (int m = 0; m < system.GetMolCount(); ++m) {
        const DbMolecule* molecule = system.GetMolAt(m);
        text += std::string(text.empty() ? "" : " ") + molecule->GetName().GetString();
        if (molecule->GetBondCount() > 0) {
            const Vertex3D c = molecule->GetCenterOfMass();
            text += platform::FormatC("{%.3f,%.3f,%.3f}", c.x, c.y, c.z);
            continue;
        }
        text += "[";
        for (int a = 0; a < molecule->GetAtomCount(); ++a) {
            const Vertex3D p = molecule->GetAtomAt(a)->position;
            text += platform::FormatC("%s%.3f,%.3f,%.3f", a ? " " : "", p.x, p.y, p.z);
        }
        text += "]";
    }
    return text;
}

// A 10 Å cube: three argon atoms 0, 0.5 and 3 Å from the centre, a pair
// whose atoms lie 2 Å away but whose centre of mass lies 1 Å away, and a
// pair with an atom 0.6 Å away but its centre of mass 2.4 Å away.
class ComponentInsertionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbMolecule* argon = system->CreateDbMolecule("Ar");
        for (double x : {0.5, 0.55, 0.8})
            argon->AppendAtom(argon->CreateDbAtomV("Ar", Vertex3D(x, 0.5, 0.5), 39.948, 0.0, 1.9));
        system->AppendMol(argon);
        AddPair(*system, "CH", Vertex3D(0.5, 0.3, 0.5), Vertex3D(0.5, 0.7, 0.5));
        AddPair(*system, "NO", Vertex3D(0.56, 0.5, 0.5), Vertex3D(0.8, 0.5, 0.5));
        system->UpdateMolTypeList();
        crystal = std::make_unique<GcMolCrystal>(system.get(), Color4V(), 1.0f, GcComp::SHAPE_0,
                                                 GcComp::STYLE_SKELETON, 0, 0);
        krypton = KesDbAtomV("Kr", Vertex3D(), 83.8, 0.0, 2.0);
        settings.mode = InsertionSettings::MODE_ATOM;
        settings.atom = &krypton;
    }

    InsertOutcome Insert()
    {
        velt::builddlg::GcInsertionModel model(crystal.get(), &undo);
        return ComponentInserter(model).Insert(settings);
    }

    std::unique_ptr<DbMolCrystal> system = std::make_unique<DbMolCrystal>("s", 10, 10, 10, 90, 90, 90);
    std::unique_ptr<GcMolCrystal> crystal;
    UndoGcList undo;
    KesDbAtomV krypton;
    InsertionSettings settings;
};

const std::string kStart =
    "Ar[0.500,0.500,0.500 0.550,0.500,0.500 0.800,0.500,0.500] CH{0.500,0.600,0.500} NO{0.740,0.500,0.500}";

} // namespace

TEST_F(ComponentInsertionTest, ClearanceRemovesFreeAtomsOneByOneAndPairsByCentreAndUndoesAsOne)
{
    ASSERT_EQ(kStart, Describe(*system));
    struct Case {
        double radius;
        const char* after;
    };
    const Case cases[] = {
        // Radius 0 takes only what lies exactly at the point.
        {0.0, "Ar[0.550,0.500,0.500 0.800,0.500,0.500] CH{0.500,0.600,0.500} NO{0.740,0.500,0.500} "
              "Kr[0.500,0.500,0.500]"},
        {1.5, "Ar[0.800,0.500,0.500] NO{0.740,0.500,0.500} Kr[0.500,0.500,0.500]"},
        {2.5, "Ar[0.800,0.500,0.500] Kr[0.500,0.500,0.500]"},
    };
    const std::string xenon = " Xe[0.100,0.100,0.100]";
    for (const Case& c : cases) {
        settings.radius = c.radius;
        // An earlier step of its own, far off, which the insertion's undo must leave.
        undo.MarkEnd();
        auto* atom = new KesDbAtomV("Xe", Vertex3D(0.1, 0.1, 0.1), 131.3, 0.0, 2.2);
        crystal->AppendAtom(new GcAtomV(atom, Color4V(), GcComp::SHAPE_CIRCLE), &undo);
        EXPECT_EQ(InsertOutcome::Inserted, Insert());
        std::string after = c.after;
        after.insert(after.find(" Kr["), xenon);
        EXPECT_EQ(after, Describe(*system)) << "radius " << c.radius;
        undo.Undo();
        EXPECT_EQ(kStart + xenon, Describe(*system)) << "one undo takes back the insertion of radius " << c.radius;
        undo.Undo();
        ASSERT_EQ(kStart, Describe(*system));
    }
}

TEST_F(ComponentInsertionTest, ReplaceModePutsOneComponentPerSelectedMoleculeOrAtomWithoutClearance)
{
    crystal->GetMolList()[1]->EnableSpot(1); // CH
    crystal->GetMolList()[0]->GetAtomList()[2]->EnableSpot(1); // the argon at 0.8
    settings.replace = true;
    settings.radius = 100.0;
    ASSERT_EQ(InsertOutcome::Inserted, Insert());
    EXPECT_EQ("Ar[0.500,0.500,0.500 0.550,0.500,0.500] NO{0.740,0.500,0.500} "
              "Kr[0.800,0.500,0.500 0.500,0.600,0.500]",
              Describe(*system));
    undo.Undo();
    EXPECT_EQ(kStart, Describe(*system));
}

TEST_F(ComponentInsertionTest, MoleculesGoInWholeOrAsFreeAtomsByElementCentredOnThePoint)
{
    // Cartesian templates in Å: a bonded pair and a bond-less salt pair.
    KesDbMolecule pair("HC");
    pair.AppendAtom(pair.CreateDbAtomV("H", Vertex3D(0, 0, 0), 1.0, 0.0, 0.3));
    pair.AppendAtom(pair.CreateDbAtomV("C", Vertex3D(4, 0, 0), 3.0, 0.0, 0.7));
    pair.AppendBond(pair.CreateDbBondV("1", 1, 2));
    KesDbMolecule salt("NaCl");
    salt.AppendAtom(salt.CreateDbAtomV("Na", Vertex3D(0, 0, 0), 1.0, 0.0, 1.0));
    salt.AppendAtom(salt.CreateDbAtomV("Cl", Vertex3D(2, 0, 0), 1.0, 0.0, 1.0));
    settings.mode = InsertionSettings::MODE_MOLECULE;
    settings.orientation = InsertionSettings::ORIENT_GIVEN;
    settings.point = Vertex3D(0.2, 0.2, 0.2);

    settings.molecule = &pair;
    ASSERT_EQ(InsertOutcome::Inserted, Insert());
    const DbMolecule* inserted = system->GetMolAt(system->GetMolCount() - 1);
    ASSERT_EQ(1, inserted->GetBondCount());
    const Vertex3D c = inserted->GetCenterOfMass();
    EXPECT_NEAR(0.2, c.x, 1e-9);
    EXPECT_NEAR(0.2, c.y, 1e-9);
    EXPECT_NEAR(0.2, c.z, 1e-9);
    // 4 Å apart in a 10 Å cell.
    const Vertex3D d = inserted->GetAtomAt(1)->position - inserted->GetAtomAt(0)->position;
    EXPECT_NEAR(0.4, d.GetAbsolute(), 1e-9);

    settings.molecule = &salt;
    settings.point = Vertex3D(0.2, 0.8, 0.2);
    ASSERT_EQ(InsertOutcome::Inserted, Insert());
    settings.point = Vertex3D(0.8, 0.8, 0.8);
    ASSERT_EQ(InsertOutcome::Inserted, Insert());
    const std::string text = Describe(*system);
    const std::string tail = text.substr(text.find(" Na["));
    // Angles 0 put the pair on its principal axes: along z, 2 Å = 0.2 apart.
    EXPECT_EQ(" Na[0.200,0.800,0.100 0.800,0.800,0.700] Cl[0.200,0.800,0.300 0.800,0.800,0.900]", tail);
    undo.Undo();
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(kStart, Describe(*system));
}

TEST_F(ComponentInsertionTest, RandomOrientationIsThreeSuccessiveDrawsOfTheAngle)
{
    KesDbMolecule bent("W");
    bent.AppendAtom(bent.CreateDbAtomV("O", Vertex3D(0, 0, 0), 16.0, 0.0, 1.0));
    bent.AppendAtom(bent.CreateDbAtomV("H", Vertex3D(1, 0, 0), 1.0, 0.0, 0.3));
    bent.AppendAtom(bent.CreateDbAtomV("H", Vertex3D(-0.3, 0.9, 0.2), 1.0, 0.0, 0.3));
    bent.AppendBond(bent.CreateDbBondV("1", 1, 2));
    bent.AppendBond(bent.CreateDbBondV("1", 1, 3));
    settings.mode = InsertionSettings::MODE_MOLECULE;
    settings.molecule = &bent;

    Calc::SeedRandom(7);
    settings.phi = Calc::RandomAngle();
    settings.theta = Calc::RandomAngle();
    settings.psi = Calc::RandomAngle();
    // The draws span the whole turn for θ as well.
    EXPECT_GE(settings.theta, 0.0);
    EXPECT_LT(settings.theta, 360.0);
    settings.orientation = InsertionSettings::ORIENT_GIVEN;
    ASSERT_EQ(InsertOutcome::Inserted, Insert());
    const std::string given = Describe(*system);
    undo.Undo();

    Calc::SeedRandom(7);
    settings.orientation = InsertionSettings::ORIENT_RANDOM;
    ASSERT_EQ(InsertOutcome::Inserted, Insert());
    EXPECT_EQ(given, Describe(*system));
}

TEST_F(ComponentInsertionTest, ACellWithoutMatrixRefusesBeforeAnyChange)
{
    system->gamma = 0.0;
    crystal->GetMolList()[1]->EnableSpot(1);
    for (bool replace : {false, true}) {
        settings.replace = replace;
        const int records = undo.GetCount();
        EXPECT_EQ(InsertOutcome::NoCellMatrix, Insert());
        EXPECT_EQ(records, undo.GetCount());
        EXPECT_EQ(kStart, Describe(*system));
    }
}

} // namespace building_test
