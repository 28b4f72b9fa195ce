#include "VeltGC/GcMolCrystal.h"

#include "GcChildList.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

namespace {

CString TrimmedName(const char* name)
{
    CString s(name ? name : "");
    s.TrimRight();
    return s;
}

bool Compare(double d, double radius, const char* op)
{
    if (std::strcmp(op, ">") == 0)
        return d > radius;
    if (std::strcmp(op, ">=") == 0)
        return d >= radius;
    if (std::strcmp(op, "<=") == 0)
        return d <= radius;
    return d < radius;
}

bool IsComparison(const char* op)
{
    return op &&
        (std::strcmp(op, ">") == 0 || std::strcmp(op, ">=") == 0 || std::strcmp(op, "<=") == 0 ||
         std::strcmp(op, "<") == 0);
}

std::uint8_t Byte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

} // namespace

GcMolCrystal::GcMolCrystal() : GcComp(STYLE_SKELETON)
{
}

GcMolCrystal::GcMolCrystal(DbMolCrystal* crystal, Color4V cellColour, float cellWidth, SHAPE cellShape, STYLE style,
                           int nameOn, int numberOn)
    : GcComp(style)
{
    Create(crystal, cellColour, cellWidth, cellShape);
    m_nameLabel = nameOn;
    m_numberLabel = numberOn;
}

GcMolCrystal::~GcMolCrystal()
{
    DeleteContents();
}

void GcMolCrystal::DeleteContents()
{
    delete m_cell;
    m_cell = nullptr;
    for (GcMolecule* molecule : m_mols)
        delete molecule;
    m_mols.clear();
    Touch();
}

GcMolecule* GcMolCrystal::CreateGcMolecule(DbMolecule* molecule, STYLE style, int nameOn, int numberOn)
{
    return new GcMolecule(molecule, style, nameOn, numberOn);
}

void GcMolCrystal::Create(DbMolCrystal* crystal, Color4V cellColour, float cellWidth, SHAPE cellShape)
{
    DeleteContents();
    SetNamesPerHit(2);
    m_crystal = crystal;
    m_dbComp = crystal;
    if (!crystal)
        return;
    m_cell = new GcCell(crystal, cellColour, cellWidth, cellShape);
    m_radiusScale = TblAtom::GetRadiusScale();
    m_mols.reserve(static_cast<size_t>(crystal->GetMolCount()));
    POSITION pos = crystal->GetMolHeadPosition();
    while (pos) {
        GcMolecule* molecule = CreateGcMolecule(crystal->GetMolNext(pos), m_style, m_nameLabel, m_numberLabel);
        DescendMol(molecule);
        m_mols.push_back(molecule);
    }
}

void GcMolCrystal::SetImage(int na, int nb, int nc)
{
    m_image[0] = std::max(na, 0);
    m_image[1] = std::max(nb, 0);
    m_image[2] = std::max(nc, 0);
}

void GcMolCrystal::GetImage(int& na, int& nb, int& nc) const
{
    na = m_image[0];
    nb = m_image[1];
    nc = m_image[2];
}

velt::gc::ChildModel GcMolCrystal::MolModel()
{
    if (!m_crystal)
        return {};
    return {static_cast<DbMoleculeSet*>(m_crystal), [this] { m_crystal->UpdateMolTypeList(); }};
}

void GcMolCrystal::AppendMol(GcMolecule* molecule, UndoGcList* undo)
{
    if (!molecule || !m_crystal)
        return;
    DescendMol(molecule);
    velt::gc::AppendChild<Undo>(this, m_mols, molecule, MolModel(), undo);
    Touch();
}

void GcMolCrystal::AppendAtom(GcAtomV* atom, UndoGcList* undo)
{
    if (!atom || !atom->GetDb() || !m_crystal)
        return;
    const CString name = TrimmedName(atom->GetDb()->GetName());
    if (GcMolecule* molecule = FindNonBondingMol(name)) {
        molecule->AppendAtom(atom, undo);
        return;
    }
    DbMolecule* db = m_crystal->CreateDbMolecule(name);
    GcMolecule* molecule = CreateGcMolecule(db, m_style, m_nameLabel, m_numberLabel);
    molecule->AppendAtom(atom, nullptr);
    AppendMol(molecule, undo);
}

GcMolecule* GcMolCrystal::FindNonBondingMol(const char* name) const
{
    const CString wanted = TrimmedName(name);
    for (GcMolecule* molecule : m_mols)
        if (!molecule->IsBonding() && molecule->GetDb() && TrimmedName(molecule->GetDb()->GetName()) == wanted)
            return molecule;
    return nullptr;
}

void GcMolCrystal::DeleteMol(int index, UndoGcList* undo)
{
    velt::gc::DeleteChild<Undo>(this, m_mols, index, MolModel(), undo,
                                "GcMolCrystal::DeleteMol: molecule index out of range");
    Touch();
}

int GcMolCrystal::IsOneOfSpotsEnabled() const
{
    for (const GcMolecule* molecule : m_mols) {
        if (IsWhole(molecule)) {
            if (molecule->IsSpotEnabled())
                return 1;
        } else if (molecule->IsOneOfSpotsEnabled()) {
            return 1;
        }
    }
    return 0;
}

DbMolCrystal* GcMolCrystal::CopySpot() const
{
    if (!m_crystal)
        return nullptr;
    auto* copy = static_cast<DbMolCrystal*>(m_crystal->Copy());
    int i = 0;
    for (const GcMolecule* molecule : m_mols) {
        if (i >= copy->GetMolCount())
            break;
        if (molecule->IsBonding()) {
            if (molecule->IsSpotEnabled())
                ++i;
            else
                copy->DeleteMol(i);
            continue;
        }
        if (molecule->IsSpotEnabled()) {
            ++i;
            continue;
        }
        DbMolecule* target = copy->GetMolAt(i);
        int j = 0;
        for (const GcAtomV* atom : molecule->GetAtomList()) {
            if (j >= target->GetAtomCount())
                break;
            if (atom->IsSpotEnabled())
                ++j;
            else
                target->DeleteAtom(j);
        }
        target->UpdateAtomTypeList();
        if (target->GetAtomCount() == 0)
            copy->DeleteMol(i);
        else
            ++i;
    }
    copy->UpdateMolTypeList();
    return copy;
}

void GcMolCrystal::DeleteSpot(UndoGcList* undo)
{
    size_t i = 0;
    while (i < m_mols.size()) {
        GcMolecule* molecule = m_mols[i];
        if (!molecule->IsBonding()) {
            int j = 0;
            while (j < static_cast<int>(molecule->GetAtomList().size())) {
                if (molecule->GetAtomList()[static_cast<size_t>(j)]->IsSpotEnabled())
                    molecule->DeleteAtom(j, undo);
                else
                    ++j;
            }
            if (molecule->GetAtomList().empty()) {
                DeleteMol(static_cast<int>(i), undo);
                continue;
            }
        } else if (molecule->IsSpotEnabled()) {
            DeleteMol(static_cast<int>(i), undo);
            continue;
        }
        ++i;
    }
    if (m_crystal)
        m_crystal->UpdateMolTypeList();
}

void GcMolCrystal::SetSpotStyle(STYLE style, UndoGcList* undo)
{
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            if (molecule->IsSpotEnabled())
                molecule->SetStyle(style, undo);
            continue;
        }
        for (GcAtomV* atom : molecule->GetAtomList()) {
            if (!atom->IsSpotEnabled())
                continue;
            atom->SetStyle(style, undo);
            atom->SetShape(GetAtomShape(style), nullptr);
            atom->SetRadiusScale(style == STYLE_SPACEFILL ? 1.0 : m_radiusScale, undo);
        }
    }
}

void GcMolCrystal::DeleteAround(Vertex3D point, double radius, UndoGcList* undo)
{
    double h[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h))
        return;
    const Vertex3D centre = point.Transform(h);
    size_t i = 0;
    while (i < m_mols.size()) {
        GcMolecule* molecule = m_mols[i];
        if (!molecule->IsBonding()) {
            int j = 0;
            while (j < static_cast<int>(molecule->GetAtomList().size())) {
                const Vertex3D p = molecule->GetAtomList()[static_cast<size_t>(j)]->GetDb()->position.Transform(h);
                if ((p - centre).GetAbsolute() <= radius)
                    molecule->DeleteAtom(j, undo);
                else
                    ++j;
            }
            if (molecule->GetAtomList().empty()) {
                DeleteMol(static_cast<int>(i), undo);
                continue;
            }
        } else if ((molecule->GetDb()->GetCenterOfMass().Transform(h) - centre).GetAbsolute() <= radius) {
            DeleteMol(static_cast<int>(i), undo);
            continue;
        }
        ++i;
    }
    m_crystal->UpdateMolTypeList();
}

void GcMolCrystal::DeleteAroundSpot(double radius, UndoGcList* undo)
{
    double h[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h))
        return;
    std::unique_ptr<DbMolCrystal> spot(CopySpot());
    std::vector<Vertex3D> centres;
    for (int m = 0; m < spot->GetMolCount(); ++m) {
        DbMolecule* molecule = spot->GetMolAt(m);
        for (int a = 0; a < molecule->GetAtomCount(); ++a)
            centres.push_back(molecule->GetAtomAt(a)->position.Transform(h));
    }
    auto near = [&](const Vertex3D& p) {
        for (const Vertex3D& c : centres)
            if ((p - c).GetAbsolute() <= radius)
                return true;
        return false;
    };
    size_t i = 0;
    while (i < m_mols.size()) {
        GcMolecule* molecule = m_mols[i];
        if (!molecule->IsBonding()) {
            int j = 0;
            while (j < static_cast<int>(molecule->GetAtomList().size())) {
                GcAtomV* atom = molecule->GetAtomList()[static_cast<size_t>(j)];
                if (!atom->IsSpotEnabled() && near(atom->GetDb()->position.Transform(h)))
                    molecule->DeleteAtom(j, undo);
                else
                    ++j;
            }
            if (molecule->GetAtomList().empty()) {
                DeleteMol(static_cast<int>(i), undo);
                continue;
            }
        } else if (!molecule->IsSpotEnabled() && near(molecule->GetDb()->GetCenterOfMass().Transform(h))) {
            DeleteMol(static_cast<int>(i), undo);
            continue;
        }
        ++i;
    }
    m_crystal->UpdateMolTypeList();
}

void GcMolCrystal::SelectRange(Vertex3D point, double radius, double h[3][3], const char* op)
{
    if (!IsComparison(op))
        return;
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            const double d = (point - molecule->GetDb()->GetCenterOfMass().Transform(h)).GetAbsolute();
            molecule->EnableSpot(Compare(d, radius, op) ? 1 : 0);
            continue;
        }
        for (GcAtomV* atom : molecule->GetAtomList()) {
            const double d = (point - atom->GetDb()->position.Transform(h)).GetAbsolute();
            atom->EnableSpot(Compare(d, radius, op) ? 1 : 0);
        }
    }
}

void GcMolCrystal::SelectAroundSpot(double radius, const char* op)
{
    double h[3][3];
    if (!IsComparison(op) || !m_crystal || !m_crystal->GetHmatrix(h))
        return;
    std::unique_ptr<DbMolCrystal> spot(CopySpot());
    std::vector<Vertex3D> centres;
    for (int m = 0; m < spot->GetMolCount(); ++m) {
        DbMolecule* molecule = spot->GetMolAt(m);
        for (int a = 0; a < molecule->GetAtomCount(); ++a)
            centres.push_back(molecule->GetAtomAt(a)->position.Transform(h));
    }
    // An item is selected when the test holds for any selected atom.
    auto any = [&](const Vertex3D& p) {
        for (const Vertex3D& c : centres)
            if (Compare((p - c).GetAbsolute(), radius, op))
                return 1;
        return 0;
    };
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            molecule->EnableSpot(any(molecule->GetDb()->GetCenterOfMass().Transform(h)));
            continue;
        }
        for (GcAtomV* atom : molecule->GetAtomList())
            atom->EnableSpot(any(atom->GetDb()->position.Transform(h)));
    }
    m_crystal->UpdateMolTypeList();
}

void GcMolCrystal::Mirror(int x, int y, int z, UndoGcList* undo)
{
    if (!m_crystal)
        return;
    m_crystal->Mirror(x, y, z);
    if (undo) {
        auto* record = new Undo;
        record->kind = UNDO_MIRROR;
        record->mirror[0] = x;
        record->mirror[1] = y;
        record->mirror[2] = z;
        undo->Register(this, record);
    }
    Touch();
}

int GcMolCrystal::ExtendCell(EXTCELL_DIR dirA, double da, EXTCELL_DIR dirB, double db, EXTCELL_DIR dirC, double dc,
                             UndoGcList* undo)
{
    if (!m_crystal)
        return 0;
    // Both matrices and the inverse first: a cell that cannot be inverted
    // would leave the atoms behind and make the undo move them through a
    // singular matrix.
    double h0[3][3], h1[3][3], inverse[3][3];
    if (!m_crystal->GetHmatrix(h0))
        return 0;
    DbCell trial(m_crystal->a + da, m_crystal->b + db, m_crystal->c + dc, m_crystal->alpha, m_crystal->beta,
                 m_crystal->gamma);
    if (!trial.GetHmatrix(h1) || !trial.GetInverseHmatrix(inverse))
        return 0;
    if (undo) {
        auto* record = new Undo;
        record->kind = UNDO_EXTEND;
        record->dir[0] = dirA;
        record->dir[1] = dirB;
        record->dir[2] = dirC;
        record->increment[0] = da;
        record->increment[1] = db;
        record->increment[2] = dc;
        undo->Register(this, record);
    }
    m_crystal->a = trial.a;
    m_crystal->b = trial.b;
    m_crystal->c = trial.c;
    double m[3][3];
    Calc::MultMatrix(inverse, h0, m);
    for (GcMolecule* molecule : m_mols)
        if (molecule->GetDb())
            molecule->GetDb()->DbAtomVSet::Transform(m);
    const EXTCELL_DIR dirs[3] = {dirA, dirB, dirC};
    const double increments[3] = {da, db, dc};
    const double lengths[3] = {trial.a, trial.b, trial.c};
    Vertex3D shift;
    double* components[3] = {&shift.x, &shift.y, &shift.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (dirs[axis] == EXTCELL_WHOLE)
            *components[axis] = increments[axis] / lengths[axis];
        else if (dirs[axis] == EXTCELL_HALF)
            *components[axis] = 0.5 * increments[axis] / lengths[axis];
    }
    if (shift.x != 0 || shift.y != 0 || shift.z != 0)
        for (GcMolecule* molecule : m_mols)
            if (molecule->GetDb())
                molecule->GetDb()->DbAtomVSet::Transform(shift);
    Touch();
    return 1;
}

void GcMolCrystal::ReplaceSettings(DbMolCrystal* source, UndoGcList* undo)
{
    if (!m_crystal || !source || source == m_crystal)
        return;
    Undo* record = nullptr;
    if (undo) {
        // The old drawables and molecules go into the record, not away:
        // older records still point at them and at their atoms.
        record = new Undo;
        record->kind = UNDO_REPLACE;
        record->cell[0] = m_crystal->a;
        record->cell[1] = m_crystal->b;
        record->cell[2] = m_crystal->c;
        record->cell[3] = m_crystal->alpha;
        record->cell[4] = m_crystal->beta;
        record->cell[5] = m_crystal->gamma;
        record->oldDrawables = m_mols;
        while (m_crystal->GetMolCount() > 0)
            record->oldMolecules.push_back(m_crystal->RemoveMol(0));
        m_mols.clear();
        undo->Register(this, record);
    } else {
        m_crystal->ClearMol();
        for (GcMolecule* molecule : m_mols)
            delete molecule;
        m_mols.clear();
    }
    m_crystal->a = source->a;
    m_crystal->b = source->b;
    m_crystal->c = source->c;
    m_crystal->alpha = source->alpha;
    m_crystal->beta = source->beta;
    m_crystal->gamma = source->gamma;
    for (int i = 0; i < source->GetMolCount(); ++i)
        m_crystal->AppendMol(static_cast<DbMolecule*>(source->GetMolAt(i)->Copy()));
    m_crystal->UpdateMolTypeList();
    if (m_cell)
        m_cell->SetDb(m_crystal);
    for (int i = 0; i < m_crystal->GetMolCount(); ++i) {
        GcMolecule* molecule = CreateGcMolecule(m_crystal->GetMolAt(i), m_style, m_nameLabel, m_numberLabel);
        DescendMol(molecule);
        m_mols.push_back(molecule);
    }
    Touch();
}

void GcMolCrystal::Draw(Renderer* renderer)
{
    double h[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h)) {
        DrawCell(renderer);
        return;
    }
    for (int i = -m_image[0]; i <= m_image[0]; ++i)
        for (int j = -m_image[1]; j <= m_image[1]; ++j)
            for (int k = -m_image[2]; k <= m_image[2]; ++k) {
                const Vertex3D t = Vertex3D(i, j, k).Transform(h);
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glTranslated(t.x, t.y, t.z);
                DrawMols(renderer, h);
                DrawCell(renderer);
                glPopMatrix();
            }
}

void GcMolCrystal::DrawCell(Renderer* renderer)
{
    velt::gc::DrawCellOf(m_cell, renderer);
}

void GcMolCrystal::ApplyMaterials()
{
    if (!m_crystal)
        return;
    for (int t = 0; t < m_crystal->GetMolTypeCount(); ++t) {
        const CString name = *m_crystal->GetMolTypeAt(t);
        // The file is read again only when its time changed, so an edited
        // material shows at the next frame.
        const CString path = MaterialEnv::GetPath(name);
        std::error_code error;
        std::filesystem::file_time_type time {};
        int exists = 0;
        if (!path.IsEmpty()) {
            time = std::filesystem::last_write_time(std::filesystem::path(path.str()), error);
            exists = error ? 0 : 1;
        }
        auto it = m_materials.find(name);
        if (it == m_materials.end() || it->second.exists != exists || it->second.time != time) {
            CachedMaterial cached;
            cached.time = time;
            cached.exists = exists;
            cached.material.ReadMaterial(name);
            it = m_materials.insert_or_assign(name, cached).first;
        }
        for (GcMolecule* molecule : m_mols)
            if (molecule->GetDb() && molecule->GetDb()->GetName() == name)
                molecule->SetMaterial(it->second.material);
    }
}

void GcMolCrystal::DrawMols(Renderer* renderer, double h[3][3])
{
    if (m_materialOn)
        ApplyMaterials();
    if (renderer->GetSphereImpostor()->IsUsable()) {
        DrawMolsFast(renderer, h);
        return;
    }
    GlObject::PushAttrib();
    for (GcMolecule* molecule : m_mols)
        molecule->Draw(renderer, h);
    GlObject::PopAttrib();
}

void GcMolCrystal::DrawMolsFast(Renderer* renderer, double h[3][3])
{
    bool same = m_batch.revision == GetRevision();
    for (int i = 0; i < 9 && same; ++i)
        same = m_batch.key[i] == h[i / 3][i % 3];
    if (!same) {
        // Spheres grouped by specular colour and shininess, one run each.
        struct Bucket {
            ImpostorRun run;
            std::vector<ImpostorSphere> spheres;
        };
        std::vector<Bucket> buckets;
        m_batch.Clear();
        auto addSphere = [&](GcAtomV* atom, const Vertex3D& p) {
            if (atom->GetShape() != SHAPE_SOLID_SPHERE)
                return;
            ImpostorRun run;
            Color4V ambient, diffuse;
            if (atom->IsMaterialEnabled()) {
                const MaterialEnv& material = atom->GetMaterial().m_material;
                run.colorMaterial = 0;
                run.shininess = material.m_shininess;
                Color4V specular = material.m_specular;
                ambient = material.m_ambient;
                diffuse = material.m_diffuse;
                if (atom->IsSpotEnabled()) {
                    ambient = diffuse = GetSpotColor();
                    specular = Color4V(1.0f, 1.0f, 1.0f, 1.0f);
                }
                run.specular[0] = specular.r;
                run.specular[1] = specular.g;
                run.specular[2] = specular.b;
                run.specular[3] = specular.a;
            } else {
                ambient = diffuse = atom->GetDrawColor();
            }
            auto bucket = std::find_if(buckets.begin(), buckets.end(), [&](const Bucket& b) {
                return b.run.colorMaterial == run.colorMaterial && b.run.shininess == run.shininess &&
                    std::equal(b.run.specular, b.run.specular + 4, run.specular);
            });
            if (bucket == buckets.end()) {
                buckets.push_back(Bucket {run, {}});
                bucket = buckets.end() - 1;
            }
            const float r = static_cast<float>(atom->GetDrawRadius());
            ImpostorSphere s {static_cast<float>(p.x),
                              static_cast<float>(p.y),
                              static_cast<float>(p.z),
                              r,
                              {Byte(diffuse.r), Byte(diffuse.g), Byte(diffuse.b), Byte(diffuse.a)},
                              {Byte(ambient.r), Byte(ambient.g), Byte(ambient.b), 255}};
            bucket->spheres.push_back(s);
            m_batch.maxRadius = std::max(m_batch.maxRadius, std::abs(r));
        };
        if (!IsPickCacheCurrent(h)) {
            // The pick items of the same atoms come with this sweep.
            BeginPickCache();
            for (size_t i = 0; i < m_mols.size(); ++i)
                FillPickCache(i, h, addSphere);
            EndPickCache(h);
        } else {
            for (GcMolecule* molecule : m_mols)
                for (GcAtomV* atom : molecule->GetAtomList())
                    if (atom->GetShape() == SHAPE_SOLID_SPHERE && atom->IsBodyShown() && atom->GetDb())
                        addSphere(atom, atom->GetDb()->position.Transform(h));
        }
        for (Bucket& bucket : buckets) {
            bucket.run.first = static_cast<int>(m_batch.spheres.size());
            bucket.run.count = static_cast<int>(bucket.spheres.size());
            m_batch.spheres.insert(m_batch.spheres.end(), bucket.spheres.begin(), bucket.spheres.end());
            m_batch.runs.push_back(bucket.run);
        }
        m_batchedWhole.assign(m_mols.size(), 0);
        for (size_t i = 0; i < m_mols.size(); ++i)
            m_batchedWhole[i] = static_cast<char>(m_mols[i]->IsSpheresOnly() ? 1 : 0);
        m_batch.revision = GetRevision();
        ++m_batch.serial;
        for (int i = 0; i < 9; ++i)
            m_batch.key[i] = h[i / 3][i % 3];
    }
    renderer->GetSphereImpostor()->Draw(renderer, m_batch);
    GlObject::PushAttrib();
    renderer->SetSphereBatched(1);
    for (size_t i = 0; i < m_mols.size(); ++i)
        if (i >= m_batchedWhole.size() || !m_batchedWhole[i])
            m_mols[i]->Draw(renderer, h);
    renderer->SetSphereBatched(0);
    GlObject::PopAttrib();
}

void GcMolCrystal::DescendMol(GcMolecule* molecule)
{
    molecule->SetStyle(m_style, nullptr);
    molecule->SetRadiusScale(m_radiusScale, nullptr);
    molecule->EnableName(m_nameLabel);
    molecule->EnableNumber(m_numberLabel);
    molecule->EnableCharge(m_chargeLabel);
    molecule->EnableMaterial(m_materialOn);
    molecule->DescendAll();
}

void GcMolCrystal::DescendAll()
{
    for (GcMolecule* molecule : m_mols)
        DescendMol(molecule);
}

void GcMolCrystal::NumberSubComp(int& counter)
{
    int atoms = 1;
    for (GcMolecule* molecule : m_mols) {
        molecule->SetNumber(counter++);
        molecule->NumberSubComp(atoms);
    }
}

void GcMolCrystal::SetStyle(STYLE style, UndoGcList* undo)
{
    GcComp::SetStyle(style, undo);
    for (GcMolecule* molecule : m_mols)
        molecule->SetStyle(style, undo);
}

void GcMolCrystal::SetRadiusScale(double scale, UndoGcList* undo)
{
    GcComp::SetRadiusScale(scale, undo);
    for (GcMolecule* molecule : m_mols)
        molecule->SetRadiusScale(scale, undo);
}

void GcMolCrystal::EnableName(int on)
{
    GcComp::EnableName(on);
    for (GcMolecule* molecule : m_mols)
        molecule->EnableName(on);
}

void GcMolCrystal::EnableNumber(int on)
{
    GcComp::EnableNumber(on);
    for (GcMolecule* molecule : m_mols)
        molecule->EnableNumber(on);
}

void GcMolCrystal::EnableMaterial(int on)
{
    GcComp::EnableMaterial(on);
    for (GcMolecule* molecule : m_mols)
        molecule->EnableMaterial(on);
}

void GcMolCrystal::EnableCharge(int on)
{
    m_chargeLabel = on;
    for (GcMolecule* molecule : m_mols)
        molecule->EnableCharge(on);
}

void GcMolCrystal::EnableSpotAt(int type, int on)
{
    if (!m_crystal || type < 0 || type >= m_crystal->GetMolTypeCount())
        return;
    const CString name = *m_crystal->GetMolTypeAt(type);
    for (GcMolecule* molecule : m_mols)
        if (molecule->GetDb() && molecule->GetDb()->GetName() == name)
            molecule->EnableSpot(on);
}

void GcMolCrystal::GetArea(double& size, Vertex3D& centre) const
{
    if (m_cell) {
        m_cell->GetArea(size, centre);
        return;
    }
    GcComp::GetArea(size, centre);
}

void GcMolCrystal::ExeUndo(CObject* record)
{
    auto* undo = dynamic_cast<Undo*>(record);
    if (!undo) {
        GcComp::ExeUndo(record);
        return;
    }
    if (velt::gc::UndoChildEdit<Undo, GcMolecule>(m_mols, undo, MolModel(),
                                                  [this](GcMolecule* molecule) { DescendMol(molecule); })) {
        Touch();
        delete undo;
        return;
    }
    switch (undo->kind) {
    case UNDO_MIRROR:
        if (m_crystal)
            m_crystal->Mirror(undo->mirror[0], undo->mirror[1], undo->mirror[2]);
        break;
    case UNDO_EXTEND:
        ExtendCell(static_cast<EXTCELL_DIR>(undo->dir[0]), -undo->increment[0], static_cast<EXTCELL_DIR>(undo->dir[1]),
                   -undo->increment[1], static_cast<EXTCELL_DIR>(undo->dir[2]), -undo->increment[2], nullptr);
        break;
    case UNDO_REPLACE:
        if (m_crystal) {
            // Back to the very objects the replacement took out.
            m_crystal->ClearMol();
            for (GcMolecule* molecule : m_mols)
                delete molecule;
            m_mols = undo->oldDrawables;
            for (DbMolecule* molecule : undo->oldMolecules)
                m_crystal->AppendMol(molecule);
            undo->oldDrawables.clear();
            undo->oldMolecules.clear();
            m_crystal->a = undo->cell[0];
            m_crystal->b = undo->cell[1];
            m_crystal->c = undo->cell[2];
            m_crystal->alpha = undo->cell[3];
            m_crystal->beta = undo->cell[4];
            m_crystal->gamma = undo->cell[5];
            m_crystal->UpdateMolTypeList();
            if (m_cell)
                m_cell->SetDb(m_crystal);
        }
        break;
    default: break;
    }
    Touch();
    delete undo;
}

void GcMolCrystal::DelUndo(CObject* record)
{
    if (auto* undo = dynamic_cast<Undo*>(record)) {
        velt::gc::DiscardChildEdit(undo);
        if (undo->kind == UNDO_REPLACE) {
            for (GcMolecule* molecule : undo->oldDrawables)
                delete molecule;
            for (DbMolecule* molecule : undo->oldMolecules)
                delete molecule;
        }
    }
    delete record;
}

void GcMolCrystal::TransformSpot(double m[3][3], UndoGcList* undo)
{
    double h[3][3], inverse[3][3], t[3][3], full[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h) || Calc::InverseMatrix(h, inverse) != 0)
        return;
    Vertex3D centre;
    double mass = 0;
    for (GcMolecule* molecule : m_mols)
        for (GcAtomV* atom : molecule->GetAtomList()) {
            const bool selected = IsWhole(molecule) ? molecule->IsSpotEnabled() : atom->IsSpotEnabled();
            if (!selected || !atom->GetDb())
                continue;
            Vertex3D p = atom->GetDb()->position;
            p *= atom->GetDb()->mass;
            centre += p;
            mass += atom->GetDb()->mass;
        }
    if (mass > 0)
        centre /= mass;
    else
        centre = Vertex3D(0, 0, 0);
    Calc::MultMatrix(m, h, t);
    Calc::MultMatrix(inverse, t, full);
    Vertex3D back = centre;
    back *= -1;
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            if (molecule->IsSpotEnabled()) {
                molecule->Transform(back, undo);
                molecule->Transform(full, undo);
                molecule->Transform(centre, undo);
            }
            continue;
        }
        for (GcAtomV* atom : molecule->GetAtomList())
            if (atom->IsSpotEnabled()) {
                atom->Transform(back, undo);
                atom->Transform(full, undo);
                atom->Transform(centre, undo);
            }
    }
}

void GcMolCrystal::EnableSpot(int spot)
{
    GcComp::EnableSpot(spot);
    for (GcMolecule* molecule : m_mols)
        molecule->EnableSpot(spot);
}

void GcMolCrystal::InvertSpot()
{
    GcComp::InvertSpot();
    for (GcMolecule* molecule : m_mols)
        molecule->InvertSpot();
}

int GcMolCrystal::IsAlreadyPicked(int depth, int* names) const
{
    if (depth != 2 || names[0] < 0 || names[0] >= static_cast<int>(m_mols.size()))
        return 0;
    const GcMolecule* molecule = m_mols[static_cast<size_t>(names[0])];
    if (IsWhole(molecule) || names[1] == -1)
        return molecule->IsSpotEnabled();
    if (names[1] < 0 || names[1] >= static_cast<int>(molecule->GetAtomList().size()))
        return 0;
    return molecule->GetAtomList()[static_cast<size_t>(names[1])]->IsSpotEnabled();
}

void GcMolCrystal::SetSpot(int depth, int* names, int mark)
{
    if (depth != 2 || names[0] < 0 || names[0] >= static_cast<int>(m_mols.size()))
        return;
    GcMolecule* molecule = m_mols[static_cast<size_t>(names[0])];
    if (IsWhole(molecule) || names[1] == -1) {
        if (mark == 1)
            molecule->EnableSpot(1);
        else if (mark == 2)
            molecule->InvertSpot();
        return;
    }
    if (names[1] < 0 || names[1] >= static_cast<int>(molecule->GetAtomList().size()))
        return;
    GcAtomV* atom = molecule->GetAtomList()[static_cast<size_t>(names[1])];
    if (mark == 1)
        atom->EnableSpot(1);
    else if (mark == 2)
        atom->InvertSpot();
}

void GcMolCrystal::DrawForPick(Renderer* renderer)
{
    double h[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h))
        return;
    for (size_t i = 0; i < m_mols.size(); ++i) {
        GcMolecule* molecule = m_mols[i];
        renderer->PushPickName(static_cast<int>(i));
        if (IsWhole(molecule)) {
            for (GcBondV* bond : molecule->GetBondList())
                bond->Draw(renderer, h);
            for (GcAtomV* atom : molecule->GetAtomList())
                atom->Draw(renderer, h);
        } else {
            for (size_t j = 0; j < molecule->GetAtomList().size(); ++j) {
                renderer->PushPickName(static_cast<int>(j));
                molecule->GetAtomList()[j]->Draw(renderer, h);
                renderer->PopPickName();
            }
        }
        renderer->PopPickName();
    }
}

int GcMolCrystal::Pick(Renderer* renderer, GlView* view, int x, int y, int mode)
{
    SetPickSize(GetPickRange());
    if (!s_cpuPick)
        return GcPick::Pick(renderer, view, x, y, mode);
    int names[2] = {-1, -1};
    const int count = PickOnCpu(view, x, y, GetPickSize(), names);
    return ApplyPick(count, names, mode);
}

int GcMolCrystal::PickMulti(Renderer* renderer, GlView* view, int x1, int y1, int x2, int y2, int add)
{
    SetPickSize(GetPickRange());
    SetHitCapacity(m_crystal ? std::max(m_crystal->GetAtomCount(), 1) : 1);
    if (!s_cpuPick || !view)
        return GcPick::PickMulti(renderer, view, x1, y1, x2, y2, add);
    // Every item under the rectangle, in drawing order, as the selection
    // buffer lists them.
    const int* vp = view->GetViewport();
    std::vector<std::array<int, 2>> hits;
    ForEachCpuHit(view, (x1 + x2) / 2, vp[1] + vp[3] - (y1 + y2) / 2, std::abs(x1 - x2) + GetPickSize(),
                  std::abs(y1 - y2) + GetPickSize(), [&](double, int molecule, int atom, int) {
                      // A whole molecule is one record, however many of its parts are hit.
                      if (atom == -1 && !hits.empty() && hits.back()[0] == molecule && hits.back()[1] == -1)
                          return;
                      hits.push_back({molecule, atom});
                  });
    if (!add)
        EnableSpot(0);
    for (auto& names : hits)
        SetSpot(2, names.data(), 1);
    return static_cast<int>(hits.size());
}

namespace {

// Window coordinates of model points under one view, as the selection
// pass sees them.
struct PickProjector {
    double p[16];
    double mv[16];
    int vp[4];
    double scale = 1; // model-view length scale

    struct Point {
        double x, y, depth, w;
        Vertex3D eye;
    };

    Vertex3D Eye(const Vertex3D& v) const
    {
        return Vertex3D(mv[0] * v.x + mv[4] * v.y + mv[8] * v.z + mv[12],
                        mv[1] * v.x + mv[5] * v.y + mv[9] * v.z + mv[13],
                        mv[2] * v.x + mv[6] * v.y + mv[10] * v.z + mv[14]);
    }
    // The window position alone (depth left at 0): enough to tell whether
    // an item can lie under the pick square at all.
    Point OnWindow(const Vertex3D& e) const
    {
        const double cx = p[0] * e.x + p[4] * e.y + p[8] * e.z + p[12];
        const double cy = p[1] * e.x + p[5] * e.y + p[9] * e.z + p[13];
        double w = p[3] * e.x + p[7] * e.y + p[11] * e.z + p[15];
        if (w == 0)
            w = std::numeric_limits<double>::min();
        return Point {vp[0] + (cx / w + 1) * 0.5 * vp[2], vp[1] + (cy / w + 1) * 0.5 * vp[3], 0, w, e};
    }
    Point FromEye(const Vertex3D& e) const
    {
        Point at = OnWindow(e);
        const double cz = p[2] * e.x + p[6] * e.y + p[10] * e.z + p[14];
        at.depth = (cz / at.w + 1) * 0.5;
        return at;
    }
    Point Project(const Vertex3D& v) const { return FromEye(Eye(v)); }
    // Pixels per model length at a projected point.
    double PixelsPerUnit(const Point& at) const { return scale * std::abs(p[0]) * 0.5 * vp[2] / std::abs(at.w); }
};

// The pick region on screen: a rectangle around (cx, cy).
struct PickSquare {
    double cx, cy, halfW, halfH;
    bool Contains(double x, double y) const { return std::abs(x - cx) <= halfW && std::abs(y - cy) <= halfH; }
};

// The part of the segment a-b inside the square grown by `grow` pixels, as
// parameters t0 <= t1; false when the segment misses it.
bool ClipSegment(const PickSquare& square, double grow, double ax, double ay, double bx, double by, double& t0,
                 double& t1)
{
    t0 = 0;
    t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double lo[2] = {square.cx - square.halfW - grow, square.cy - square.halfH - grow};
    const double hi[2] = {square.cx + square.halfW + grow, square.cy + square.halfH + grow};
    const double start[2] = {ax, ay};
    const double d[2] = {dx, dy};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (start[k] < lo[k] || start[k] > hi[k])
                return false;
            continue;
        }
        double ta = (lo[k] - start[k]) / d[k];
        double tb = (hi[k] - start[k]) / d[k];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

int GcMolCrystal::PickOnCpu(GlView* view, int x, int y, double size, int names[2]) const
{
    names[0] = names[1] = -1;
    const int* vp = view ? view->GetViewport() : nullptr;
    if (!vp)
        return 0;
    const double side = std::max(size, 1.0);
    double best = std::numeric_limits<double>::infinity();
    int count = 0;
    // The nearest hit wins; of equal ones the later, as with the selection buffer.
    ForEachCpuHit(view, x, vp[1] + vp[3] - y, side, side, [&](double depth, int molecule, int atom, int nameCount) {
        if (depth > best)
            return;
        best = depth;
        names[0] = molecule;
        names[1] = atom;
        count = nameCount;
    });
    return count;
}

bool GcMolCrystal::IsPickCacheCurrent(double h[3][3]) const
{
    const PickCache& c = m_pick;
    bool same = c.revision == GetPlaceRevision() && c.whole == m_wholeMol;
    for (int i = 0; i < 9 && same; ++i)
        same = c.key[i] == h[i / 3][i % 3];
    return same;
}

void GcMolCrystal::BeginPickCache() const
{
    PickCache& c = m_pick;
    c.atoms.clear();
    c.bonds.clear();
    c.runs.clear();
    size_t atomCount = 0, bondCount = 0;
    for (const GcMolecule* molecule : m_mols) {
        atomCount += molecule->GetAtomList().size();
        bondCount += IsWhole(molecule) ? molecule->GetBondList().size() : 0;
    }
    c.atoms.reserve(atomCount);
    c.bonds.reserve(bondCount);
}

void GcMolCrystal::FillPickCache(size_t i, double h[3][3],
                                 const std::function<void(GcAtomV*, const Vertex3D&)>& each) const
{
    PickCache& c = m_pick;
    auto run = [&](bool bonds, size_t begin) {
        const size_t end = bonds ? c.bonds.size() : c.atoms.size();
        if (end == begin)
            return;
        if (!c.runs.empty() && c.runs.back().bonds == bonds && c.runs.back().end == begin)
            c.runs.back().end = end;
        else
            c.runs.push_back(PickRun {bonds, begin, end});
    };
    auto addAtom = [&](GcAtomV* atom, int molecule, int index) {
        if (!atom->GetDb() || atom->GetShape() == SHAPE_NONE || !atom->IsBodyShown())
            return;
        const SHAPE shape = atom->GetShape();
        const Vertex3D at = atom->GetDb()->position.Transform(h);
        c.atoms.push_back(PickAtom {at, atom->GetDrawRadius(), molecule, index,
                                    shape == SHAPE_SOLID_SPHERE || shape == SHAPE_WIRE_SPHERE});
        if (each)
            each(atom, at);
    };
    const GcMolecule* molecule = m_mols[i];
    const int mi = static_cast<int>(i);
    const size_t atomsBefore = c.atoms.size();
    if (IsWhole(molecule)) {
        const size_t bondsBefore = c.bonds.size();
        for (const GcBondV* bond : molecule->GetBondList()) {
            if (!bond->GetDb() || bond->GetShape() == SHAPE_NONE || !bond->IsBodyShown())
                continue;
            const DbAtomV* a = bond->GetAtom(bond->GetDb()->atom1);
            const DbAtomV* b = bond->GetAtom(bond->GetDb()->atom2);
            if (!a || !b)
                continue;
            const bool cylinder = bond->GetShape() == SHAPE_SOLID_CYLINDER || bond->GetShape() == SHAPE_WIRE_CYLINDER;
            c.bonds.push_back(PickBond {a->position.Transform(h), b->position.Transform(h),
                                        cylinder ? bond->GetCylinderRadius() : 0.0, mi, cylinder});
        }
        run(true, bondsBefore);
        for (GcAtomV* atom : molecule->GetAtomList())
            addAtom(atom, mi, -1);
    } else {
        const auto& atoms = molecule->GetAtomList();
        for (size_t j = 0; j < atoms.size(); ++j)
            addAtom(atoms[j], mi, static_cast<int>(j));
    }
    run(false, atomsBefore);
}

void GcMolCrystal::EndPickCache(double h[3][3]) const
{
    PickCache& c = m_pick;
    c.revision = GetPlaceRevision();
    c.whole = m_wholeMol;
    for (int i = 0; i < 9; ++i)
        c.key[i] = h[i / 3][i % 3];
}

const GcMolCrystal::PickCache& GcMolCrystal::PickItems(double h[3][3]) const
{
    if (!IsPickCacheCurrent(h)) {
        BeginPickCache();
        for (size_t i = 0; i < m_mols.size(); ++i)
            FillPickCache(i, h, {});
        EndPickCache(h);
    }
    return m_pick;
}

void GcMolCrystal::ForEachCpuHit(GlView* view, double cx, double cy, double w, double hgt,
                                 const std::function<void(double, int, int, int)>& visit) const
{
    double h[3][3];
    if (!m_crystal || !view || !m_crystal->GetHmatrix(h))
        return;
    const PickCache& items = PickItems(h);
    PickProjector projector;
    std::copy_n(view->GetProjectionMatrix(), 16, projector.p);
    std::copy_n(view->GetModelViewMatrix(), 16, projector.mv);
    std::copy_n(view->GetViewport(), 4, projector.vp);
    projector.scale = std::sqrt(projector.mv[0] * projector.mv[0] + projector.mv[1] * projector.mv[1] +
                                projector.mv[2] * projector.mv[2]);
    const PickSquare square {cx, cy, std::max(w, 1.0) / 2, std::max(hgt, 1.0) / 2};
    auto hit = [&](double depth, int molecule, int atom, int nameCount) {
        if (depth > 1)
            return;
        visit(std::max(depth, 0.0), molecule, atom, nameCount);
    };
    auto testAtom = [&](const PickAtom& atom) {
        const int nameCount = atom.atom == -1 ? 1 : 2;
        const Vertex3D eye = projector.Eye(atom.at);
        if (atom.sphere) {
            // Nearly every sphere is rejected here by its window position, before
            // any depth is computed.
            const PickProjector::Point c = projector.OnWindow(eye);
            const double r = std::abs(atom.radius);
            const double ppu = projector.PixelsPerUnit(c);
            const double rPixels = r * ppu;
            // Each gap alone bounds the distance from below: the same verdict as
            // the distance, without it.
            const double gapX = std::max(std::abs(c.x - square.cx) - square.halfW, 0.0);
            if (gapX > rPixels)
                return;
            const double gapY = std::max(std::abs(c.y - square.cy) - square.halfH, 0.0);
            if (gapY > rPixels)
                return;
            const double d = std::hypot(gapX, gapY);
            if (d > rPixels)
                return;
            // The nearest surface point over the square.
            const double rise = ppu > 0 ? std::sqrt(std::max(rPixels * rPixels - d * d, 0.0)) / ppu : r;
            Vertex3D front = c.eye;
            front.z += rise * projector.scale;
            Vertex3D back = c.eye;
            back.z -= r * projector.scale;
            const double frontDepth = projector.FromEye(front).depth;
            if (projector.FromEye(back).depth < 0)
                return;
            hit(frontDepth, atom.molecule, atom.atom, nameCount);
            return;
        }
        // Markers are bitmaps at a raster position: a hit when it lies in the square.
        const PickProjector::Point c = projector.FromEye(eye);
        if (square.Contains(c.x, c.y) && c.depth >= 0 && c.depth <= 1)
            hit(c.depth, atom.molecule, atom.atom, nameCount);
    };
    auto testBond = [&](const PickBond& bond) {
        const PickProjector::Point pa = projector.Project(bond.a);
        const PickProjector::Point pb = projector.Project(bond.b);
        const double r = bond.radius;
        const double grow = r * projector.PixelsPerUnit(pa);
        double t0, t1;
        if (!ClipSegment(square, grow, pa.x, pa.y, pb.x, pb.y, t0, t1))
            return;
        double depth = std::min(pa.depth + t0 * (pb.depth - pa.depth), pa.depth + t1 * (pb.depth - pa.depth));
        if (bond.cylinder) {
            Vertex3D e = pa.eye;
            e.z += r * projector.scale;
            depth -= pa.depth - projector.FromEye(e).depth;
        }
        hit(depth, bond.molecule, -1, 1);
    };
    // A first look through the product of both matrices: an atom whose
    // window position lies farther from the square than its radius (and
    // half a pixel for rounding) cannot be hit, as the exact test would
    // find; the rest get that test.
    double m[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projector.p[k * 4 + r] * projector.mv[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    const double ax = 0.5 * projector.vp[2], bx = projector.vp[0] + ax;
    const double ay = 0.5 * projector.vp[3], by = projector.vp[1] + ay;
    const double pixelsPerUnit = projector.scale * std::abs(projector.p[0]) * 0.5 * projector.vp[2];
    auto mayHit = [&](const PickAtom& atom) {
        const Vertex3D& v = atom.at;
        const double w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
        if (!(w > 0))
            return true;
        const double inverse = 1.0 / w;
        const double reach = (atom.sphere ? std::abs(atom.radius) * pixelsPerUnit * inverse : 0.0) + 0.5;
        const double x = bx + (m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12]) * inverse * ax;
        if (std::abs(x - square.cx) - square.halfW > reach)
            return false;
        const double y = by + (m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13]) * inverse * ay;
        return std::abs(y - square.cy) - square.halfH <= reach;
    };
    for (const PickRun& run : items.runs)
        for (size_t i = run.begin; i < run.end; ++i) {
            if (run.bonds)
                testBond(items.bonds[i]);
            else if (mayHit(items.atoms[i]))
                testAtom(items.atoms[i]);
        }
}

} // namespace velt::gc
