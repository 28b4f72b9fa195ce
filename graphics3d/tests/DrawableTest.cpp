// Drawables without a context: setters and their undo, labels, extents,
// the editing operations of the molecular crystal, the colour bar's scale,
// comments and the time text.
#include "DrawableFixtures.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/MaterialEnv.h"
#include "VeltGC/GcColorBar.h"
#include "VeltGC/GcCommentList.h"
#include "VeltGC/GcCrystal.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcTextInfo.h"
#include "VeltGC/KesGcSim.h"
#include "VeltGC/UndoGcList.h"
#include "VeltDB/DbCrystal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <stdexcept>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace {

using drawtest::Atom;

// Brings the base's constructors and GetLabelPos into public scope, so that the label test can
// call GetLabelPos directly.
class AtomProbe : public GcAtomV {
public:
    using GcAtomV::GcAtomV;
    using GcAtomV::GetLabelPos;
};

// Compares each coordinate with an absolute tolerance. A failure is reported at the lines in here,
// not at the caller's, so the values in the message have to tell which check it was.
void ExpectNear(Vertex3D a, Vertex3D b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(GcAtomV, EverySetterIsUndoneByOneUndo)
{
    DbAtomV atom("C", Vertex3D(1, 2, 3), 12.0, -0.5, 0.7);
    atom.velocity = Vertex3D(4, 5, 6);
    atom.vectorB = Vertex3D(7, 8, 9);
    // The drawable edits the caller's atom in place, so this copy is the reference for every
    // round. The rounds share one atom: a field that one undo fails to restore also shows up in
    // the rounds after it.
    const DbAtomV before = atom;
    GcAtomV gc(&atom, Color4V(1.0f, 0.0f, 0.0f, 1.0f), GcComp::SHAPE_SOLID_SPHERE);
    // A quarter turn about z with z stretched by two. Its inverse is not its transpose, so an undo
    // that merely applied the transpose would not bring the vectors back.
    double m[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 2}};
    const std::function<void(UndoGcList*)> changes[] = {
        [&](UndoGcList* u) { gc.SetVertex(Vertex3D(9, 9, 9), u); },
        [&](UndoGcList* u) { gc.SetMass(1.0, u); },
        [&](UndoGcList* u) { gc.SetCharge(2.0, u); },
        [&](UndoGcList* u) { gc.SetAttr(3, u); },
        [&](UndoGcList* u) { gc.SetVelocity(Vertex3D(1, 1, 1), u); },
        [&](UndoGcList* u) { gc.SetDisplace(Vertex3D(2, 2, 2), u); },
        [&](UndoGcList* u) { gc.SetForce(Vertex3D(3, 3, 3), u); },
        [&](UndoGcList* u) { gc.SetRadius(2.0, u); },
        [&](UndoGcList* u) { gc.Transform(Vertex3D(1, 2, 3), u); },
        [&](UndoGcList* u) { gc.Transform(m, u); },
        [&](UndoGcList* u) { gc.SetColor(Color4V(0.0f, 0.0f, 1.0f, 1.0f), u); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        UndoGcList undo;
        // Whatever the setter records after this mark forms one group, so a single Undo has to
        // take all of it back and leave the list empty.
        undo.MarkEnd();
        changes[i](&undo);
        undo.Undo();
        EXPECT_EQ(undo.GetCount(), 0);
        ExpectNear(atom.position, before.position);
        EXPECT_EQ(atom.mass, before.mass) << "change " << i;
        EXPECT_EQ(atom.charge, before.charge) << "change " << i;
        EXPECT_EQ(atom.flag, before.flag) << "change " << i;
        ExpectNear(atom.velocity, before.velocity);
        ExpectNear(atom.vectorA, before.vectorA);
        ExpectNear(atom.vectorB, before.vectorB);
        EXPECT_EQ(atom.radius, before.radius) << "change " << i;
        EXPECT_TRUE(gc.GetColor() == Color4V(1.0f, 0.0f, 0.0f, 1.0f)) << "change " << i;
    }
}

TEST(GcAtomV, LabelTextAndPlace)
{
    // The radius 0.7 gives the label place expected below: 0.7 / sqrt(3) = 0.4041452 along each
    // axis.
    DbAtomV atom("O", Vertex3D(0, 0, 0), 16.0, -0.82, 0.7);
    AtomProbe gc(&atom, Color4V(), GcComp::SHAPE_SOLID_SPHERE);
    gc.SetNumber(12);
    // Number, name and charge appear in this order when switched on. The number and the name each
    // bring a blank after them, so "12 O " ends in one when the charge is off; the charge has two
    // decimals.
    struct Case {
        int number, name, charge;
        const char* text;
    } cases[] = {{0, 0, 0, ""}, {0, 1, 1, "O -0.82"}, {1, 1, 0, "12 O "}, {1, 0, 1, "12 -0.82"}};
    for (const Case& c : cases) {
        gc.EnableNumber(c.number);
        gc.EnableName(c.name);
        gc.EnableCharge(c.charge);
        EXPECT_EQ(gc.GetAtomLabelText(), CString(c.text));
    }
    // On the sphere's surface towards (1, 1, 1); markers label at the atom.
    ExpectNear(gc.GetLabelPos(), Vertex3D(0.4041452, 0.4041452, 0.4041452), 1e-7);
    gc.SetShape(GcComp::SHAPE_DOT);
    ExpectNear(gc.GetLabelPos(), Vertex3D(0, 0, 0));

    double size;
    Vertex3D centre;
    // A radius of zero would give an area without size; GetArea has to answer 1 instead.
    atom.radius = 0;
    gc.GetArea(size, centre);
    EXPECT_EQ(size, 1);
}

TEST(GcBondV, CylinderAreaWidthUndoAndNumbersOutOfRange)
{
    DbMolecule molecule("m");
    // Both atoms lie at the same place, so the bond has no length: the size falls back to 1 and
    // the centre is the common point.
    molecule.AppendAtom(Atom("C", 1, 1, 1));
    molecule.AppendAtom(Atom("C", 1, 1, 1));
    // Atom numbers in a bond count from 1. With two atoms, 1 and 2 are valid, while 0 and 3 lie
    // just outside the range.
    DbBondV bond("1 ", 1, 2);
    GcBondV gc(&bond, &molecule, Color4V(), 2.5f, GcComp::SHAPE_SOLID_CYLINDER);
    EXPECT_DOUBLE_EQ(gc.GetCylinderRadius(), 0.1);
    double size;
    Vertex3D centre;
    gc.GetArea(size, centre);
    EXPECT_EQ(size, 1);
    ExpectNear(centre, Vertex3D(1, 1, 1));

    // A single record needs no mark: Undo replays it and then stops because the list is empty.
    UndoGcList undo;
    gc.SetWidth(3, &undo);
    undo.Undo();
    EXPECT_EQ(gc.GetWidth(), 2.5f);

    // Atom numbers from files are checked, never looked up blindly.
    for (int number : {0, -1, 3, 1000})
        EXPECT_EQ(gc.GetAtom(number), nullptr) << number;
    // The bond now names an atom the molecule does not have. GetArea must cope with the missing
    // end and still give a size of 1.
    bond.atom2 = 7;
    gc.GetArea(size, centre);
    EXPECT_EQ(size, 1);
}

TEST(GcCell, LatticeUndoAndAreaOfAnEmptyCell)
{
    // The six values all differ and no angle is 90, so an undo that swaps or drops one of them is
    // noticed.
    DbCell cell(10, 11, 12, 80, 85, 95);
    GcCell gc(&cell, Color4V(), 1.0f, GcComp::SHAPE_0);
    UndoGcList undo;
    gc.SetCell(1, 2, 3, 90, 90, 90, &undo);
    EXPECT_EQ(cell.a, 1);
    undo.Undo();
    const double expected[6] = {10, 11, 12, 80, 85, 95};
    const double got[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], expected[i]);

    // Edges of length zero enclose nothing, and the size falls back to 1 as it does for atoms and
    // bonds.
    DbCell empty(0, 0, 0, 90, 90, 90);
    GcCell zero(&empty, Color4V(), 1.0f, GcComp::SHAPE_0);
    double size;
    Vertex3D centre;
    zero.GetArea(size, centre);
    EXPECT_EQ(size, 1);
}

TEST(GcMolecule, SpaceFillStyleAndItsUndo)
{
    std::unique_ptr<DbMolecule> db(drawtest::Row("W", "O", 3, 0, 0, 0, true));
    GcMolecule molecule(db.get(), GcComp::STYLE_SKELETON, 0, 0);
    // A scale other than 1.0, because the space-filling style sets 1.0 on every atom. Only then
    // does the check after the undo show that the former value came back.
    molecule.SetRadiusScale(0.4);
    UndoGcList undo;
    undo.MarkEnd();
    // One call changes the molecule's style, the scale and shape of its atoms and the shape of its
    // bonds. All of that must be recorded within the group opened above, as one Undo has to
    // restore it.
    molecule.SetStyle(GcComp::STYLE_SPACEFILL, &undo);
    for (GcAtomV* atom : molecule.GetAtomList()) {
        EXPECT_EQ(atom->GetRadiusScale(), 1.0);
        EXPECT_EQ(atom->GetShape(), GcComp::SHAPE_SOLID_SPHERE);
    }
    for (GcBondV* bond : molecule.GetBondList())
        EXPECT_EQ(bond->GetShape(), GcComp::SHAPE_NONE);
    undo.Undo();
    EXPECT_EQ(molecule.GetStyle(), GcComp::STYLE_SKELETON);
    for (GcAtomV* atom : molecule.GetAtomList()) {
        EXPECT_EQ(atom->GetRadiusScale(), 0.4);
        EXPECT_EQ(atom->GetShape(), GcComp::SHAPE_DOT);
    }
    for (GcBondV* bond : molecule.GetBondList())
        EXPECT_EQ(bond->GetShape(), GcComp::SHAPE_0);

    double size;
    Vertex3D centre;
    // The three atoms stand at x = 0, 0.1 and 0.2, so the size is 0.2 and the centre 0.1. Their
    // radius of 0.5 adds nothing in the skeleton style.
    molecule.GetArea(size, centre);
    EXPECT_NEAR(size, 0.2, 1e-12);
    ExpectNear(centre, Vertex3D(0.1, 0, 0));
}

TEST(GcMolecule, AMaterialReachesEveryPartAndChangesOnlyWhereSet)
{
    std::unique_ptr<DbMolecule> db(drawtest::Row("W", "O", 3, 0, 0, 0, true));
    GcMolecule molecule(db.get(), GcComp::STYLE_SKELETON, 0, 0);
    MaterialEnv gloss;
    gloss.m_diffuse = Color4V(0.2f, 0.4f, 0.6f, 1.0f);
    gloss.m_shininess = 90.0f;
    // The revision belongs to the class, not to one object. It is therefore read again right
    // before each step, and only whether it changed is compared, not by how much.
    unsigned long revision = GcComp::GetRevision();
    molecule.SetMaterial(gloss);
    EXPECT_NE(GcComp::GetRevision(), revision);
    for (GcAtomV* atom : molecule.GetAtomList())
        EXPECT_EQ(atom->GetMaterial().m_material, gloss);
    for (GcBondV* bond : molecule.GetBondList())
        EXPECT_EQ(bond->GetMaterial().m_material, gloss);

    // Setting the same again changes nothing that is drawn.
    revision = GcComp::GetRevision();
    molecule.SetMaterial(gloss);
    EXPECT_EQ(GcComp::GetRevision(), revision);

    // One atom's own material leaves its molecule and the other parts as they were.
    MaterialEnv matt = gloss;
    matt.m_shininess = 5.0f;
    GcAtomV* first = molecule.GetAtomList()[0];
    first->SetMaterial(matt);
    EXPECT_EQ(first->GetMaterial().m_material, matt);
    EXPECT_EQ(molecule.GetMaterial().m_material, gloss);
    EXPECT_EQ(molecule.GetAtomList()[1]->GetMaterial().m_material, gloss);
    EXPECT_EQ(molecule.GetBondList()[0]->GetMaterial().m_material, gloss);

    // A copy keeps the material after the original changes.
    const GcAtomV copy(*molecule.GetAtomList()[2]);
    // The molecule's setter reaches all its parts again, so the first atom loses the matt material
    // it was given for itself. The copy belongs to no molecule's list and keeps the old one.
    molecule.SetMaterial(MaterialEnv());
    EXPECT_EQ(copy.GetMaterial().m_material, gloss);
    EXPECT_EQ(first->GetMaterial().m_material, MaterialEnv());
}

TEST(GcMolecule, DeleteAtomIsUndoneWithTheSameObjects)
{
    std::unique_ptr<DbMolecule> db(drawtest::Row("Ar", "Ar", 4, 0, 0, 0, false));
    GcMolecule molecule(db.get(), GcComp::STYLE_SKELETON, 0, 0);
    // Raw pointers are kept to compare identity, not just values. Undo records hold the address of
    // their target, so a deleted atom has to come back as the same object for older records to
    // stay usable.
    DbAtomV* third = db->GetAtomAt(2);
    GcAtomV* drawable = molecule.GetAtomList()[2];
    // Declared after the molecule and so destroyed before it: the list's destructor calls DelUndo
    // on the target of each record still held, and the target must exist then.
    UndoGcList undo;
    undo.MarkEnd();
    drawable->SetCharge(1.5, &undo); // an older record that targets the atom
    undo.MarkEnd();
    molecule.DeleteAtom(2, &undo);
    EXPECT_EQ(db->GetAtomCount(), 3);
    // Stops at the second mark, so only the deletion is taken back. The next Undo then replays the
    // charge through the restored drawable.
    undo.Undo();
    ASSERT_EQ(db->GetAtomCount(), 4);
    EXPECT_EQ(db->GetAtomAt(2), third);
    EXPECT_EQ(molecule.GetAtomList()[2], drawable);
    undo.Undo();
    EXPECT_EQ(third->charge, 0.0);

    // Without a list the objects go at once (the leak check sees the rest).
    molecule.DeleteAtom(0, nullptr);
    EXPECT_EQ(db->GetAtomCount(), 3);
    // Positions count from 0. Three atoms are left, so 3 is the first position past the end.
    EXPECT_THROW(molecule.DeleteAtom(3, nullptr), std::invalid_argument);
    EXPECT_THROW(molecule.DeleteAtom(-1, nullptr), std::invalid_argument);

    // The discarded record frees the atom it kept.
    molecule.DeleteAtom(0, &undo);
    undo.ClearList();
    EXPECT_EQ(db->GetAtomCount(), 2);
}

TEST(GcMolecule, DeletingAnAtomOfABondedMoleculeIsRefused)
{
    // Bonds name their atoms by number, so taking one atom out of the list would shift the numbers
    // of those after it. For that reason the deletion is refused as a whole.
    std::unique_ptr<DbMolecule> db(drawtest::Row("W", "O", 3, 0, 0, 0, true));
    GcMolecule molecule(db.get(), GcComp::STYLE_SKELETON, 0, 0);
    UndoGcList undo;
    // The call must throw with and without an undo list. The cast gives both elements the same
    // type, which the loop over a braced list needs; a bare nullptr would not compile here.
    for (UndoGcList* list : {&undo, static_cast<UndoGcList*>(nullptr)})
        EXPECT_THROW(molecule.DeleteAtom(0, list), std::invalid_argument);
    // The refusal has to come before the first change: model, drawables and undo list are all as
    // they were.
    EXPECT_EQ(db->GetAtomCount(), 3);
    EXPECT_EQ(molecule.GetAtomList().size(), 3u);
    EXPECT_EQ(undo.GetCount(), 0);
    // Every bond still names two atoms that exist.
    for (GcBondV* bond : molecule.GetBondList()) {
        EXPECT_NE(bond->GetAtom(bond->GetDb()->atom1), nullptr);
        EXPECT_NE(bond->GetAtom(bond->GetDb()->atom2), nullptr);
    }
}

TEST(GcMolCrystal, NumbersMoleculesAndRunsAtomNumbersOn)
{
    auto db = std::make_unique<DbMolCrystal>("c", 10, 10, 10, 90, 90, 90);
    db->AppendMol(drawtest::Row("A", "C", 3, 0, 0, 0, true));
    db->AppendMol(drawtest::Row("B", "N", 2, 0, 0.5, 0, true));
    db->UpdateMolTypeList();
    GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    // The counter is passed by reference and comes back as the next free molecule number, 3 after
    // two molecules. Atom numbers do not restart in each molecule: A holds 1 to 3 and B goes on
    // with 4 and 5.
    int n = 1;
    crystal.NumberSubComp(n);
    EXPECT_EQ(n, 3);
    std::vector<int> molecules, atoms;
    for (GcMolecule* m : crystal.GetMolList()) {
        molecules.push_back(m->GetNumber());
        for (GcAtomV* a : m->GetAtomList())
            atoms.push_back(a->GetNumber());
    }
    EXPECT_EQ(molecules, (std::vector<int> {1, 2}));
    EXPECT_EQ(atoms, (std::vector<int> {1, 2, 3, 4, 5}));
}

TEST(GcMolCrystal, DeleteSpotOfAWholeFreeAtomMoleculeIsUndoneInOrder)
{
    auto db = drawtest::Scene();
    GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    DbMolecule* argon = db->GetMolAt(1);
    DbAtomV* first = argon->GetAtomAt(0);
    DbAtomV* second = argon->GetAtomAt(1);
    // Both free atoms are picked, which is all of the second molecule, so DeleteSpot has to remove
    // the molecule as well.
    for (GcAtomV* atom : crystal.GetMolList()[1]->GetAtomList())
        atom->EnableSpot(1);
    UndoGcList undo;
    undo.MarkEnd();
    crystal.DeleteSpot(&undo);
    EXPECT_EQ(db->GetMolCount(), 1);
    EXPECT_EQ(crystal.GetMolList().size(), 1u);
    // Has to bring back the molecule and both atoms, as the same model objects and at their old
    // positions in the lists.
    undo.Undo();
    ASSERT_EQ(db->GetMolCount(), 2);
    EXPECT_EQ(db->GetMolAt(1), argon);
    ASSERT_EQ(argon->GetAtomCount(), 2);
    EXPECT_EQ(argon->GetAtomAt(0), first);
    EXPECT_EQ(argon->GetAtomAt(1), second);
    EXPECT_EQ(crystal.GetMolList()[1]->GetAtomList().size(), 2u);
}

// The copy of the picked part: picked bonded molecules whole, free atoms one
// by one, nothing of the rest; the model itself is left as it was.
TEST(GcMolCrystal, CopySpotKeepsWhatIsPickedInOrder)
{
    auto db = std::make_unique<DbMolCrystal>("c", 10, 10, 10, 90, 90, 90);
    db->AppendMol(drawtest::Row("A", "C", 3, 0, 0, 0, true));
    db->AppendMol(drawtest::Row("Ar", "Ar", 5, 0, 0.3, 0, false));
    db->AppendMol(drawtest::Row("B", "N", 2, 0, 0.5, 0, true));
    db->AppendMol(drawtest::Row("A", "C", 3, 0, 0.7, 0, true));
    db->UpdateMolTypeList();
    GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    const auto& mols = crystal.GetMolList();
    // Flattens a crystal into one "name:x" string per atom in list order, so a single comparison
    // covers molecule names, atom counts, order and places. std::to_string writes six decimals, as
    // in the expected texts.
    auto shape = [](const DbMolCrystal& c) {
        std::vector<std::string> out;
        for (int m = 0; m < c.GetMolCount(); ++m)
            for (int a = 0; a < c.GetMolAt(m)->GetAtomCount(); ++a) {
                const DbAtomV* atom = c.GetMolAt(m)->GetAtomAt(a);
                out.push_back(c.GetMolAt(m)->GetName().str() + ":" + std::to_string(atom->position.x));
            }
        return out;
    };
    // The free-atom positions refer to molecule 1, the row of five argon atoms. In the second case
    // B is picked whole along with the argon atoms at x = 0.1 and 0.3. The copy follows the order
    // of the model, so argon comes before B whatever the order of picking.
    struct Case {
        std::vector<int> molecules, freeAtoms; // picked
        std::vector<std::string> copied;
    } cases[] = {
        {{}, {}, {}},
        {{2}, {1, 3}, {"Ar:0.100000", "Ar:0.300000", "B:0.000000", "B:0.100000"}},
        {{0, 3}, {}, {"A:0.000000", "A:0.100000", "A:0.200000", "A:0.000000", "A:0.100000", "A:0.200000"}},
        {{1}, {}, {"Ar:0.000000", "Ar:0.100000", "Ar:0.200000", "Ar:0.300000", "Ar:0.400000"}},
    };
    const std::vector<std::string> whole = shape(*db);
    for (const Case& c : cases) {
        // Clears the picks of the case before, since all cases share one crystal.
        crystal.EnableSpot(0);
        for (int m : c.molecules)
            mols[std::size_t(m)]->EnableSpot(1);
        for (int a : c.freeAtoms)
            mols[1]->GetAtomList()[std::size_t(a)]->EnableSpot(1);
        // The caller owns the copy. Even with nothing picked a crystal is expected, one without
        // atoms but with the same cell.
        std::unique_ptr<DbMolCrystal> copy(crystal.CopySpot());
        ASSERT_TRUE(copy);
        EXPECT_EQ(shape(*copy), c.copied);
        EXPECT_EQ(copy->a, 10.0);
        EXPECT_EQ(shape(*db), whole);
    }
}

TEST(GcMolCrystal, ExtendCellKeepsCartesianPlacesShiftsAndUndoes)
{
    auto db = drawtest::Scene();
    GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    double h[3][3];
    // Positions are stored as fractions of the cell, so they mean something else once the cell has
    // grown. The old matrix is kept to turn the old fractions into Cartesian places.
    db->GetHmatrix(h);
    std::vector<Vertex3D> before;
    for (int m = 0; m < db->GetMolCount(); ++m)
        for (int a = 0; a < db->GetMolAt(m)->GetAtomCount(); ++a)
            before.push_back(db->GetMolAt(m)->GetAtomAt(a)->position);
    UndoGcList undo;
    undo.MarkEnd();
    // Lengthens the first edge by 2, from 10 to 12, and leaves the other two alone. The result is
    // 1 when the cell was changed.
    ASSERT_EQ(crystal.ExtendCell(GcMolCrystal::EXTCELL_WHOLE, 2.0, GcMolCrystal::EXTCELL_NONE, 0,
                                 GcMolCrystal::EXTCELL_NONE, 0, &undo),
              1);
    EXPECT_DOUBLE_EQ(db->a, 12);
    double h1[3][3];
    db->GetHmatrix(h1);
    size_t k = 0;
    for (int m = 0; m < db->GetMolCount(); ++m)
        for (int a = 0; a < db->GetMolAt(m)->GetAtomCount(); ++a, ++k) {
            // Old fractions go through the old matrix, new ones through the new matrix, and the
            // atoms must have moved by 2 along x. The first atom goes from 0.2 * 10 = 2 to 4,
            // which is the fraction 4 / 12 in the longer cell. The index k runs over the atoms in
            // the order in which they were stored.
            Vertex3D moved = before[k].Transform(h);
            moved.x += 2.0;
            ExpectNear(db->GetMolAt(m)->GetAtomAt(a)->position.Transform(h1), moved, 1e-9);
        }
    undo.Undo();
    EXPECT_DOUBLE_EQ(db->a, 10);
    k = 0;
    for (int m = 0; m < db->GetMolCount(); ++m)
        for (int a = 0; a < db->GetMolAt(m)->GetAtomCount(); ++a, ++k)
            ExpectNear(db->GetMolAt(m)->GetAtomAt(a)->position, before[k], 1e-12);
}

TEST(GcMolCrystal, ExtendCellToANullEdgeChangesAndRecordsNothing)
{
    auto db = drawtest::Scene();
    GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    const Vertex3D before = db->GetMolAt(0)->GetAtomAt(1)->position;
    UndoGcList undo;
    undo.MarkEnd();
    // 10 - 10 leaves an edge of length zero, for which no fractions exist. The call must return 0
    // before it changes the cell, moves an atom or registers a record; the finite check below
    // would catch a division by that edge.
    EXPECT_EQ(crystal.ExtendCell(GcMolCrystal::EXTCELL_WHOLE, -10.0, GcMolCrystal::EXTCELL_NONE, 0,
                                 GcMolCrystal::EXTCELL_NONE, 0, &undo),
              0);
    EXPECT_EQ(db->a, 10);
    EXPECT_EQ(undo.GetCount(), 0);
    ExpectNear(db->GetMolAt(0)->GetAtomAt(1)->position, before);
    for (const Vertex3D& p : {db->GetMolAt(0)->GetAtomAt(0)->position, db->GetMolAt(1)->GetAtomAt(0)->position})
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(GcMolCrystal, ReplaceSettingsKeepsTheOldObjectsForOlderRecords)
{
    auto db = drawtest::Scene();
    auto source = std::make_unique<DbMolCrystal>("new", 8, 8, 8, 90, 90, 90);
    source->AppendMol(drawtest::Row("N2", "N", 2, 0.5, 0.5, 0.5, true));
    source->UpdateMolTypeList();

    // The order of the passes matters. The first one undoes everything and so hands the model back
    // as it was; the second discards the records and leaves the model replaced, so nothing can
    // follow it.
    for (int clear = 0; clear < 2; ++clear) {
        GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
        DbMolecule* water = db->GetMolAt(0);
        DbAtomV* oxygen = water->GetAtomAt(0);
        GcAtomV* drawable = crystal.GetMolList()[0]->GetAtomList()[0];
        UndoGcList undo;
        undo.MarkEnd();
        drawable->SetCharge(-0.8, &undo); // targets a drawable the replacement takes out
        undo.MarkEnd();
        // The source stays with the test and serves both passes, so the call must not take it
        // over.
        crystal.ReplaceSettings(source.get(), &undo);
        EXPECT_EQ(db->a, 8);
        ASSERT_EQ(db->GetMolCount(), 1);
        EXPECT_EQ(crystal.GetMolList().size(), 1u);
        if (clear) {
            // Discarding frees the kept objects after the records that point at them.
            undo.ClearList();
            continue;
        }
        undo.Undo();
        EXPECT_EQ(db->a, 10);
        ASSERT_EQ(db->GetMolCount(), 2);
        EXPECT_EQ(db->GetMolAt(0), water);
        EXPECT_EQ(crystal.GetMolList()[0]->GetAtomList()[0], drawable);
        // Replays the older charge record. It works only because the first Undo put the same
        // drawable back in its place.
        undo.Undo();
        EXPECT_EQ(oxygen->charge, 0.0);
        EXPECT_EQ(undo.GetCount(), 0);
    }
}

TEST(GcMolCrystal, SelectRangeAndSelectAroundSpot)
{
    auto db = drawtest::Scene();
    GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    double h[3][3];
    db->GetHmatrix(h);
    GcMolecule* water = crystal.GetMolList()[0]; // centre of mass (3, 2, 2)
    GcMolecule* argon = crystal.GetMolList()[1]; // atoms at (2, 7, 7) and (3, 7, 7)
    // A bonded molecule is judged as a whole by its centre of mass, free atoms one by one. Seen
    // from (2, 7, 7), the argon atoms are 0 and 1 away and the other molecule sqrt(1 + 25 + 25) =
    // 7.14. So "<=" with 1.5 picks both argon atoms, "<" with 0.5 just the first, and ">" with 0.5
    // the second and the molecule.
    struct Case {
        Vertex3D point;
        double radius;
        const char* op;
        int water, argon0, argon1;
    } cases[] = {
        {{3, 2, 2}, 3.0, "<=", 1, 0, 0}, {{2, 7, 7}, 1.5, "<=", 0, 1, 1}, {{2, 7, 7}, 0.5, "<", 0, 1, 0},
        {{2, 7, 7}, 0.5, ">", 1, 0, 1},  {{2, 7, 7}, 1.5, ">=", 1, 0, 0},
    };
    for (const Case& c : cases) {
        crystal.EnableSpot(0);
        crystal.SelectRange(c.point, c.radius, h, c.op);
        EXPECT_EQ(water->IsSpotEnabled(), c.water) << c.op;
        EXPECT_EQ(argon->GetAtomList()[0]->IsSpotEnabled(), c.argon0) << c.op;
        EXPECT_EQ(argon->GetAtomList()[1]->IsSpotEnabled(), c.argon1) << c.op;
    }
    // Everything is picked beforehand, so an unknown operator that cleared the selection would be
    // noticed.
    crystal.EnableSpot(1);
    crystal.SelectRange(Vertex3D(), 1, h, "=="); // no comparison: nothing changes
    EXPECT_TRUE(water->IsSpotEnabled());

    // Around the selection: an item is selected when it is near any selected atom.
    crystal.EnableSpot(0);
    argon->GetAtomList()[0]->EnableSpot(1);
    // The second argon atom is 1 from the picked one and falls within 1.5; the bonded molecule is
    // more than 7 away and stays out.
    crystal.SelectAroundSpot(1.5, "<=");
    EXPECT_TRUE(argon->GetAtomList()[1]->IsSpotEnabled());
    EXPECT_FALSE(water->IsSpotEnabled());
}

TEST(GcMolCrystal, MirrorAppendAtomAndDeleteMolUndo)
{
    auto db = drawtest::Scene();
    GcMolCrystal crystal(db.get(), Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    const Vertex3D before = db->GetMolAt(0)->GetAtomAt(0)->position;
    UndoGcList undo;
    undo.MarkEnd();
    // The first flag mirrors x at the middle of the cell: a fraction x becomes 1 - x, here 0.2
    // becomes 0.8.
    crystal.Mirror(1, 0, 0, &undo);
    EXPECT_NEAR(db->GetMolAt(0)->GetAtomAt(0)->position.x, 1 - before.x, 1e-12);
    undo.Undo();
    ExpectNear(db->GetMolAt(0)->GetAtomAt(0)->position, before);

    // A new free atom goes into a new molecule of its name, and back out.
    undo.MarkEnd();
    // The blanks that pad the atom's name must not end up in the name of the new molecule.
    crystal.AppendAtom(new GcAtomV(Atom("Xe  ", 0.5, 0.5, 0.5), Color4V(), GcComp::SHAPE_DOT), &undo);
    ASSERT_EQ(db->GetMolCount(), 3);
    EXPECT_EQ(db->GetMolAt(2)->GetName(), CString("Xe"));
    undo.Undo();
    EXPECT_EQ(db->GetMolCount(), 2);
    EXPECT_EQ(crystal.GetMolList().size(), 2u);

    // Two molecules are left, at positions 0 and 1, so 2 is one past the end.
    EXPECT_THROW(crystal.DeleteMol(2, &undo), std::invalid_argument);
}

TEST(GcCrystal, AppendAtomUndoAndSpaceFill)
{
    DbCrystal db("c", 4, 4, 4, 90, 90, 90);
    db.AppendAtom(Atom("Na", 0.5, 0.5, 0.5));
    db.UpdateAtomTypeList();
    GcCrystal crystal(&db, Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SKELETON, 0, 0);
    UndoGcList undo;
    undo.MarkEnd();
    crystal.AppendAtom(new GcAtomV(Atom("Cl", 0, 0, 0), Color4V(), GcComp::SHAPE_DOT), &undo);
    EXPECT_EQ(db.GetAtomCount(), 2);
    undo.Undo();
    EXPECT_EQ(db.GetAtomCount(), 1);
    EXPECT_EQ(crystal.GetAtomList().size(), 1u);
    crystal.SetRadiusScale(0.3);
    // Without an undo list the style is still applied, only not recorded. The scale of 0.3 set
    // before has to give way to 1.0.
    crystal.SetStyle(GcComp::STYLE_SPACEFILL, nullptr);
    EXPECT_EQ(crystal.GetAtomList()[0]->GetRadiusScale(), 1.0);
}

TEST(GcColorBar, ScalesOfTheThreeModes)
{
    // Starts at a value that no check expects, so the 0 below proves that the constructor wrote
    // it.
    int err = 99;
    GcColorBar steps(0, 8, 4, GcColorBar::STEPS, &err);
    EXPECT_EQ(err, 0);
    // Four bands have five borders: from 0 to 8 they lie at 0, 2, 4, 6 and 8.
    for (int i = 0; i <= 4; ++i) {
        double level = -1;
        steps.getBorder(i, &level);
        EXPECT_EQ(level, 2.0 * i);
    }
    // The colours run from blue over green to red. With t = i / 3 for four bands, the blue part
    // falls as 2 - 4t and the red part rises as 4t - 2, both kept between 0 and 1. Band 1 gets
    // blue 2 - 4/3 = 0.667 and band 2 red 8/3 - 2 = 0.667.
    const float expected[4][3] = {{0, 0, 1}, {0, 1, 2 - 4.0f / 3}, {4.0f * 2 / 3 - 2, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        float r, g, b;
        steps.getColori(i, &r, &g, &b);
        EXPECT_FLOAT_EQ(r, expected[i][0]);
        EXPECT_FLOAT_EQ(g, expected[i][1]);
        EXPECT_FLOAT_EQ(b, expected[i][2]);
    }
    float r, g, b;
    // The value 5 lies between the borders 4 and 6 and so in band 2, and the result 0 means within
    // range. The value 9 lies above the upper end 8: the result is 1 and the colour that of the
    // last band.
    EXPECT_EQ(steps.getColord(5, &r, &g, &b), 0);
    EXPECT_FLOAT_EQ(g, 1); // band 2
    EXPECT_FLOAT_EQ(r, expected[2][0]);
    EXPECT_EQ(steps.getColord(9, &r, &g, &b), 1);
    EXPECT_FLOAT_EQ(r, 1); // band 3

    // One step still has its upper level, which the bar prints.
    GcColorBar one(2, 6, 1, GcColorBar::STEPS, &err);
    double level = 0;
    one.getBorder(1, &level);
    EXPECT_EQ(level, 6);

    // Levels: above the range gives the last band's colour, never one past it.
    GcColorBar levels(0, 3, 4, GcColorBar::LEVELS, &err);
    EXPECT_EQ(levels.getColord(10, &r, &g, &b), 1);
    EXPECT_FLOAT_EQ(r, 1);
    EXPECT_FLOAT_EQ(g, 0);
    EXPECT_FLOAT_EQ(b, 0);

    // Equal bounds are moved apart by half their size on each side, 5 to 2.5 and 7.5, or by 0.5
    // when both are zero. Bounds given in the wrong order, as 3 and 1, are exchanged.
    struct Widen {
        double a, b, min, max;
    } widen[] = {{5, 5, 2.5, 7.5}, {0, 0, -0.5, 0.5}, {-4, -4, -6, -2}, {3, 1, 1, 3}};
    for (const Widen& w : widen) {
        steps.set(w.a, w.b, 4, &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(steps.getMin(), w.min);
        EXPECT_EQ(steps.getMax(), w.max);
    }
    // Unlike set(), the constructor does not widen equal bounds but reports them with -1. A bar of
    // no steps gives 2.
    GcColorBar equal(1, 1, 3, GcColorBar::STEPS, &err);
    EXPECT_EQ(err, -1);
    GcColorBar none(0, 1, 0, GcColorBar::STEPS, &err);
    EXPECT_EQ(err, 2);
}

TEST(GcColorBar, CopiesOwnTheirBands)
{
    int err;
    auto original = std::make_unique<GcColorBar>(0, 8, 4, GcColorBar::STEPS, &err);
    GcColorBar copy(*original);
    GcColorBar assigned;
    assigned = *original;
    // The original goes before the copies are read, so copies that shared its storage would be
    // reading freed memory here.
    original.reset();
    double level = 0;
    copy.getBorder(4, &level);
    EXPECT_EQ(level, 8);
    assigned.getBorder(2, &level);
    EXPECT_EQ(level, 4);
}

TEST(GcCommentList, NumbersKeepRisingAndCopiesAreDeep)
{
    GcCommentList list;
    platform::FontDesc font;
    // Append puts the number and four blanks before the text and returns the whole line. Erase
    // looks for that same line and returns 0 when there is none.
    EXPECT_EQ(list.Append("first", font, 0, 1, 2), CString("1    first"));
    EXPECT_EQ(list.Append("second", font, 0, 1, 2), CString("2    second"));
    EXPECT_EQ(list.Append("third", font, 0, 1, 2), CString("3    third"));
    EXPECT_EQ(list.Erase("9    none"), 0);
    EXPECT_EQ(list.GetNodes().size(), 3u);
    EXPECT_EQ(list.Erase("3    third"), 1);

    {
        // Emptying and destroying the copy must leave the two comments of the list alone, so the
        // nodes cannot be shared.
        GcCommentList copy;
        copy = list;
        copy.EraseAll();
    }
    EXPECT_EQ(list.GetNodes().size(), 2u);
    // The result tells whether there was anything to remove: 1 the first time, 0 on the empty
    // list.
    EXPECT_EQ(list.EraseAll(), 1);
    EXPECT_EQ(list.EraseAll(), 0);
    // Numbers are not given out again, even after the list was emptied, so the fourth comment ever
    // added gets 4.
    EXPECT_EQ(list.Append("fourth", font, 0, 1, 2), CString("4    fourth"));
}

TEST(GcTextInfo, TimeTextInTheCLocale)
{
    GcTextInfo info;
    info.m_time = 12.5;
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text behind the returned pointer can be overwritten by the next setlocale call, so it is
    // copied before the locale is changed.
    const std::string saved = previous ? previous : "C";
    // German numbers have a decimal comma, while the time text must keep its point. Where this
    // locale is not installed the call changes nothing.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(info.GetText(), CString("TIME = 1.250000e+01 ps"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// A run snapshot with one kind and two display groups, no file behind it.
TEST(KesGcSim, TrajectoryGroupsNeverHideTheCells)
{
    KesDbSim sim;
    sim.groupPresentKindWork = {-1, 0};
    sim.groupPresentKind = {0, 0};
    KesGcSim scene(&sim);
    GcTrajectory* trajectory = scene.GetTrajectory();
    trajectory->EnableTrajCell(1);
    // Groups 0 and 1 exist, 5 and -1 do not. Switching off any of them must leave the cells shown.
    for (int group : {0, 1, 5, -1}) {
        scene.EnableTraj(group, 0);
        EXPECT_EQ(trajectory->IsTrajCellEnabled(), 1) << group;
    }
    trajectory->EnableTrajCell(0);
    // Switching a group on also brings the cells back, whereas the call without a group below
    // switches them off.
    scene.EnableTraj(1, 1);
    EXPECT_EQ(trajectory->IsTrajCellEnabled(), 1);
    scene.EnableTraj(0);
    EXPECT_EQ(trajectory->IsTrajCellEnabled(), 0);
}

} // namespace

// Turning a molecule by Euler angles is taken back by one undo, also for a
// molecule whose principal moments are all equal (a regular tetrahedron of
// four equal masses around a fifth), with the angles taken plainly or in a
// cell's frame.
TEST(GcMolecule, UndoOfAnOrientationRestoresEveryAtom)
{
    const double turns[][3] = {{30, 40, 50}, {0, 0, 180}, {90, 90, 90}, {200, 120, 310}};
    double cell[3][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    for (int framed = 0; framed < 2; ++framed)
        for (const auto& t : turns) {
            // Each turn starts from a new molecule, so rounding left by one undo does not add to
            // the next.
            auto db = std::make_unique<DbMolecule>("M");
            db->AppendAtom(drawtest::Atom("C", 0.5, 0.5, 0.5, 12.0));
            // The four outer atoms sit at alternate corners of a cube around the middle one, each
            // k * sqrt(3) = 0.109 away. With equal moments no principal axis is singled out, so
            // the old orientation cannot be read back from the positions without ambiguity.
            const double k = 0.063;
            db->AppendAtom(drawtest::Atom("H", 0.5 + k, 0.5 + k, 0.5 + k, 1.0));
            db->AppendAtom(drawtest::Atom("H", 0.5 - k, 0.5 - k, 0.5 + k, 1.0));
            db->AppendAtom(drawtest::Atom("H", 0.5 - k, 0.5 + k, 0.5 - k, 1.0));
            db->AppendAtom(drawtest::Atom("H", 0.5 + k, 0.5 - k, 0.5 - k, 1.0));
            db->UpdateAtomTypeList();
            GcMolecule molecule(db.get(), GcComp::STYLE_SKELETON, 0, 0);
            std::vector<Vertex3D> before;
            for (int i = 0; i < db->GetAtomCount(); ++i)
                before.push_back(db->GetAtomAt(i)->position);
            UndoGcList undo;
            undo.MarkEnd();
            if (framed)
                molecule.SetEulerAngle(cell, t[0], t[1], t[2], &undo);
            else
                molecule.SetEulerAngle(t[0], t[1], t[2], &undo);
            undo.Undo();
            for (int i = 0; i < db->GetAtomCount(); ++i)
                EXPECT_NEAR((db->GetAtomAt(i)->position - before[i]).GetAbsolute(), 0.0, 1e-6)
                    << (framed ? "in the cell's frame " : "") << t[0] << " " << t[1] << " " << t[2] << ": atom " << i;
        }
}
