// The drawable base and the undo list, without a rendering context.
#include "VeltDB/DbComp.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/UndoGcList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace {

// A drawable with a record kind of its own, reusing the base's kind
// numbers, as the atom and bond drawables do.
class PositionedComp : public GcComp {
public:
    struct MoveUndo : CObject {
        int kind = 0;
        Vertex3D old;
    };

    explicit PositionedComp(std::vector<std::string>* log = nullptr, const char* tag = "") : log(log), tag(tag) { }

    void Move(Vertex3D to, UndoGcList* undo)
    {
        if (undo) {
            auto* record = new MoveUndo;
            record->old = pos;
            undo->Register(this, record);
        }
        pos = to;
    }
    void ExeUndo(CObject* record) override
    {
        if (log)
            log->push_back(std::string("exe ") + tag);
        if (IsBaseUndo(record)) {
            GcComp::ExeUndo(record);
            return;
        }
        auto* move = static_cast<MoveUndo*>(record);
        pos = move->old;
        delete move;
    }
    void DelUndo(CObject* record) override
    {
        if (log)
            log->push_back(std::string("del ") + tag);
        GcComp::DelUndo(record);
    }

    Vertex3D pos;
    std::vector<std::string>* log;
    const char* tag;
};

// A container whose delete keeps the child alive inside the undo record,
// so older records that point at the child stay valid.
class Holder : public GcComp {
public:
    struct DeleteUndo : CObject {
        std::unique_ptr<PositionedComp> child;
    };

    void DeleteChild(UndoGcList* undo)
    {
        auto* record = new DeleteUndo;
        record->child = std::move(child);
        undo->Register(this, record);
    }
    void ExeUndo(CObject* record) override
    {
        if (IsBaseUndo(record))
            return GcComp::ExeUndo(record);
        auto* del = static_cast<DeleteUndo*>(record);
        child = std::move(del->child);
        delete del;
    }

    std::unique_ptr<PositionedComp> child = std::make_unique<PositionedComp>();
};

TEST(UndoGcList, UndoReplaysTheNewestGroupNewestFirst)
{
    UndoGcList undo;
    GcComp comp;
    undo.MarkEnd();
    comp.SetColor(Color4V(0.1f, 0.0f, 0.0f, 1.0f), &undo);
    comp.SetColor(Color4V(0.2f, 0.0f, 0.0f, 1.0f), &undo);
    comp.SetRadiusScale(2.0, &undo);
    undo.MarkEnd();
    comp.SetColor(Color4V(0.3f, 0.0f, 0.0f, 1.0f), &undo);
    comp.SetColor(Color4V(0.4f, 0.0f, 0.0f, 1.0f), &undo);
    comp.SetStyle(GcComp::STYLE_SOLID, &undo);
    ASSERT_EQ(undo.GetCount(), 6);

    undo.Undo();
    EXPECT_EQ(undo.GetCount(), 3);
    // Changed twice in the command: back to the value before the command.
    EXPECT_FLOAT_EQ(comp.GetColor().r, 0.2f);
    EXPECT_EQ(comp.GetStyle(), GcComp::STYLE_SKELETON);
    EXPECT_EQ(comp.GetRadiusScale(), 2.0);

    undo.Undo();
    EXPECT_EQ(undo.GetCount(), 0);
    EXPECT_EQ(comp.GetColor(), Color4V(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(comp.GetRadiusScale(), 1.0);

    undo.Undo(); // empty: nothing happens
    EXPECT_EQ(undo.GetCount(), 0);
}

TEST(UndoGcList, WithoutAGroupMarkUndoReplaysEverything)
{
    UndoGcList undo;
    GcComp comp;
    comp.SetShape(GcComp::SHAPE_DOT, &undo);
    comp.SetShape(GcComp::SHAPE_CIRCLE, &undo);
    // A new list starts a group with its first entry: still everything.
    undo.Undo();
    EXPECT_EQ(undo.GetCount(), 0);
    EXPECT_EQ(comp.GetShape(), GcComp::SHAPE_NONE);
}

TEST(UndoGcList, ReplayRegistersNothingAndSetterWithoutListRecordsNothing)
{
    UndoGcList undo;
    GcComp comp;
    comp.SetColor(Color4V(1.0f, 1.0f, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(undo.GetCount(), 0);
    undo.MarkEnd();
    comp.SetColor(Color4V(0.5f, 0.5f, 0.5f, 1.0f), &undo);
    undo.Undo();
    EXPECT_EQ(undo.GetCount(), 0);
    EXPECT_EQ(comp.GetColor(), Color4V(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(UndoGcList, ClearListDiscardsOldestFirst)
{
    std::vector<std::string> log;
    PositionedComp a(&log, "a"), b(&log, "b");
    {
        UndoGcList undo;
        undo.MarkEnd();
        a.SetColor(Color4V(0.5f, 0.0f, 0.0f, 1.0f), &undo);
        b.Move(Vertex3D(1, 0, 0), &undo);
        a.Move(Vertex3D(2, 0, 0), &undo);
        undo.ClearList();
        EXPECT_EQ(undo.GetCount(), 0);
        EXPECT_EQ(log, (std::vector<std::string> {"del a", "del b", "del a"}));
        log.clear();
        a.Move(Vertex3D(3, 0, 0), &undo);
    }
    // The destructor discards what is left.
    EXPECT_EQ(log, (std::vector<std::string> {"del a"}));
    EXPECT_EQ(a.pos.x, 3);
}

TEST(UndoGcList, BaseRecordOnASubclassRestoresOnlyItsField)
{
    UndoGcList undo;
    PositionedComp atom;
    atom.pos = Vertex3D(1, 2, 3);
    undo.MarkEnd();
    atom.SetColor(Color4V(0.0f, 1.0f, 0.0f, 1.0f), &undo);
    atom.Move(Vertex3D(9, 9, 9), nullptr);
    undo.Undo();
    EXPECT_EQ(atom.GetColor(), Color4V(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(atom.pos, Vertex3D(9, 9, 9));
}

TEST(UndoGcList, DeletedDrawableStaysAliveInItsRecord)
{
    // Undo: the delete comes back first, then the older change of the child.
    {
        UndoGcList undo;
        Holder holder;
        PositionedComp* child = holder.child.get();
        undo.MarkEnd();
        child->Move(Vertex3D(5, 0, 0), &undo);
        undo.MarkEnd();
        holder.DeleteChild(&undo);
        EXPECT_EQ(holder.child, nullptr);
        undo.Undo();
        ASSERT_EQ(holder.child.get(), child);
        undo.Undo();
        EXPECT_EQ(child->pos, Vertex3D(0, 0, 0));
    }
    // Clear: the older record of the child is discarded while the delete
    // record still holds it (the address sanitizer checks the order).
    {
        UndoGcList undo;
        Holder holder;
        undo.MarkEnd();
        holder.child->Move(Vertex3D(5, 0, 0), &undo);
        undo.MarkEnd();
        holder.DeleteChild(&undo);
        undo.ClearList();
        EXPECT_EQ(holder.child, nullptr);
    }
}

TEST(GcComp, StyleToShapeTables)
{
    const struct {
        int style;
        GcComp::SHAPE atom, bond, cube;
    } cases[] = {
        {0, GcComp::SHAPE_CIRCLE, GcComp::SHAPE_0, GcComp::SHAPE_4},
        {1, GcComp::SHAPE_DOT, GcComp::SHAPE_0, GcComp::SHAPE_4},
        {2, GcComp::SHAPE_WIRE_SPHERE, GcComp::SHAPE_0, GcComp::SHAPE_4},
        {3, GcComp::SHAPE_SOLID_SPHERE, GcComp::SHAPE_SOLID_CYLINDER, GcComp::SHAPE_3},
        {4, GcComp::SHAPE_SOLID_SPHERE, GcComp::SHAPE_NONE, GcComp::SHAPE_4},
        {5, GcComp::SHAPE_HIGHLIGHT, GcComp::SHAPE_HIGHLIGHT, GcComp::SHAPE_4},
        {6, GcComp::SHAPE_NONE, GcComp::SHAPE_0, GcComp::SHAPE_4},
        {7, GcComp::SHAPE_DOT, GcComp::SHAPE_0, GcComp::SHAPE_4},
        {-1, GcComp::SHAPE_DOT, GcComp::SHAPE_0, GcComp::SHAPE_4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GcComp::GetAtomShape(c.style), c.atom) << "style " << c.style;
        EXPECT_EQ(GcComp::GetBondShape(c.style), c.bond) << "style " << c.style;
        EXPECT_EQ(GcComp::GetCubeShape(c.style), c.cube) << "style " << c.style;
    }
    const int ranges[7] = {15, 11, 1, 1, 1, 1, 1};
    for (int style = 0; style < 7; ++style)
        EXPECT_EQ(GcComp(static_cast<GcComp::STYLE>(style)).GetPickRange(), ranges[style]) << "style " << style;
}

class NamedComp : public GcComp {
public:
    explicit NamedComp(DbComp* model) { m_dbComp = model; }
};

TEST(GcComp, LabelText)
{
    DbComp named("C1");
    DbComp unnamed("");
    NamedComp comp(&named);
    EXPECT_EQ(std::string(comp.GetLabelText()), "");
    comp.SetNumber(12);
    comp.EnableNumber(1);
    comp.EnableName(1);
    EXPECT_EQ(std::string(comp.GetLabelText()), "12 C1");
    NamedComp empty(&unnamed);
    empty.EnableName(1);
    EXPECT_EQ(std::string(empty.GetLabelText()), "");
}

TEST(GcComp, ConstructionDefaultsAndMaterial)
{
    GcComp comp;
    EXPECT_EQ(comp.GetNumber(), -1);
    EXPECT_EQ(comp.GetShape(), GcComp::SHAPE_NONE);
    EXPECT_EQ(comp.GetStyle(), GcComp::STYLE_SKELETON);
    EXPECT_EQ(comp.GetNamesPerHit(), 2);
    EXPECT_EQ(comp.GetHitCapacity(), 1000);
    EXPECT_EQ(comp.GetColor(), Color4V(0.0f, 0.0f, 0.0f, 1.0f));
    // A default material: the default material values, shininess 10.
    EXPECT_EQ(comp.GetMaterial().m_material, MaterialEnv());
    EXPECT_FLOAT_EQ(comp.GetMaterial().m_material.m_shininess, 10.0f);

    MaterialEnv env;
    env.m_name = "Gold";
    env.m_diffuse = Color4V(0.75f, 0.6f, 0.2f, 1.0f);
    env.m_shininess = 51.2f;
    comp.SetMaterial(env);
    EXPECT_EQ(comp.GetMaterial().m_material.m_diffuse, env.m_diffuse);
    EXPECT_FLOAT_EQ(comp.GetMaterial().m_material.m_shininess, 51.2f);
    // Colours and shininess are copied, not the name.
    EXPECT_NE(std::string(comp.GetMaterial().m_material.m_name), "Gold");
    EXPECT_EQ(GcPick::GetSpotColor(), Color4V(1.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace
