/*
 * Draws a crystal of molecules and hands the crystal's display settings down to them. Create
 * builds one drawable for each database molecule, in the same order, and CopySpot relies on that
 * order. Draw repeats the content for the periodic images; DrawMols brings the materials up to
 * date, then takes the batched path or draws molecule by molecule. The batch in m_batch holds for
 * one revision and one H matrix, and a rebuild fills the pick items in the same sweep if they are
 * stale too.
 */
#include "VeltGC/GcMolCrystal.h"

#include "GcChildList.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/SymbolSprites.h"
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

// Turns a colour component into a byte. Values outside 0 to 1 are clamped first, as the cast would
// otherwise wrap: 1.2 gives 255, -0.1 gives 0, and 0.5 gives 127.5, rounded to 128.
std::uint8_t Byte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// Whether what shows of opaque drawings is decided by the depth test
// alone, not by the order they come in (but for exactly equal depths,
// where the first or the last one drawn stays).
bool DepthDecides()
{
    // The starting values matter if a query writes nothing: mask then stays false and the answer
    // is no.
    GLint func = GL_LESS;
    GLboolean mask = GL_FALSE;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    // Blending, the stencil test and the logic operation can each make a pixel depend on what was
    // drawn before it, so one of them enabled is enough for a no.
    return glIsEnabled(GL_DEPTH_TEST) && (func == GL_LESS || func == GL_LEQUAL) && mask && !glIsEnabled(GL_BLEND) &&
        !glIsEnabled(GL_STENCIL_TEST) && !glIsEnabled(GL_COLOR_LOGIC_OP);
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

// Deletes the drawables, which this object owns, but not m_crystal. The pointer is nulled and the
// list cleared, so a second call, such as the destructor's after Create, finds nothing to delete
// twice.
void GcMolCrystal::DeleteContents()
{
    delete m_cell;
    m_cell = nullptr;
    for (GcMolecule* molecule : m_mols)
        delete molecule;
    m_mols.clear();
    Touch();
}

// The new molecule belongs to the caller until it is put into m_mols. Charge labels, radius scale
// and material are not passed here; DescendMol sets them afterwards.
GcMolecule* GcMolCrystal::CreateGcMolecule(DbMolecule* molecule, STYLE style, int nameOn, int numberOn)
{
    return new GcMolecule(molecule, style, nameOn, numberOn);
}

// Can be called again, as the old drawables go first. A null crystal leaves the object empty,
// without cell or molecules.
void GcMolCrystal::Create(DbMolCrystal* crystal, Color4V cellColour, float cellWidth, SHAPE cellShape)
{
    DeleteContents();
    SetNamesPerHit(2);
    m_crystal = crystal;
    m_dbComp = crystal;
    if (!crystal)
        return;
    m_cell = new GcCell(crystal, cellColour, cellWidth, cellShape);
    // Has to be set before the loop, because DescendMol copies m_radiusScale into each molecule.
    m_radiusScale = TblAtom::GetRadiusScale();
    m_mols.reserve(static_cast<size_t>(crystal->GetMolCount()));
    POSITION pos = crystal->GetMolHeadPosition();
    while (pos) {
        // GetMolNext also moves pos on, which is what ends the loop.
        GcMolecule* molecule = CreateGcMolecule(crystal->GetMolNext(pos), m_style, m_nameLabel, m_numberLabel);
        DescendMol(molecule);
        m_mols.push_back(molecule);
    }
}

// Counts are images on each side of the cell, with negative values taken as 0. Draw runs from -n
// to n, so 1, 0, 0 gives three copies in a row and 1, 1, 1 gives 27.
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

// The database side of a molecule edit: the set to change and the callback that refreshes the type
// list. AppendMol, DeleteMol and ExeUndo pass it to the shared child list helpers. The callback
// captures this, so it must not outlive the object.
velt::gc::ChildModel GcMolCrystal::MolModel()
{
    if (!m_crystal)
        return {};
    return {static_cast<DbMoleculeSet*>(m_crystal), [this] { m_crystal->UpdateMolTypeList(); }};
}

void GcMolCrystal::Draw(Renderer* renderer)
{
    double h[3][3];
    // Without an H matrix fractional positions cannot be placed, so the cell drawable alone is
    // handled.
    if (!m_crystal || !m_crystal->GetHmatrix(h)) {
        DrawCell(renderer);
        return;
    }
    for (int i = -m_image[0]; i <= m_image[0]; ++i)
        for (int j = -m_image[1]; j <= m_image[1]; ++j)
            for (int k = -m_image[2]; k <= m_image[2]; ++k) {
                // Whole cell steps become a Cartesian offset: with a diagonal h of 10, 10, 10 the
                // image (1, 0, -1) is moved by (10, 0, -10).
                const Vertex3D t = Vertex3D(i, j, k).Transform(h);
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glTranslated(t.x, t.y, t.z);
                // h is the same for each image and the offset sits in the modelview matrix, so a
                // batch built for the first image can serve the others.
                DrawMols(renderer, h);
                DrawCell(renderer);
                // The pop acts on the matrix mode current at this point, so the drawing above must
                // leave GL_MODELVIEW selected and its own pushes balanced.
                glPopMatrix();
            }
}

void GcMolCrystal::DrawCell(Renderer* renderer)
{
    velt::gc::DrawCellOf(m_cell, renderer);
}

// Walks the molecule types, keeps one cached material for each name, and gives it to the molecules
// whose database name is equal to it.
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
            // The error_code form does not throw for a missing file. It then returns the smallest
            // file time, the same one at each frame, so a missing file is not taken for a changed
            // one.
            time = std::filesystem::last_write_time(std::filesystem::path(path.str()), error);
            exists = error ? 0 : 1;
        }
        auto it = m_materials.find(name);
        // exists is compared as well as the time, so a file that appears or goes away also causes
        // a new read.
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

// The materials come first, since both paths below take their colours from the molecules and
// atoms.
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

// Draws the solid spheres of all molecules in one batch, then the rest of each molecule that the
// batch does not cover. The batch is rebuilt when the revision or one of the nine H matrix values
// has changed.
void GcMolCrystal::DrawMolsFast(Renderer* renderer, double h[3][3])
{
    bool same = m_batch.revision == GetRevision();
    // The nine values are stored row by row: i = 5 stands for h[1][2]. They are compared exactly,
    // so the smallest change of the cell causes a rebuild.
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
        // Sorts one atom into the bucket of its material. It tests the shape itself because
        // FillPickCache gets it as a callback, while the other caller below filters first.
        auto addSphere = [&](GcAtomV* atom, const Vertex3D& p) {
            if (atom->GetShape() != SHAPE_SOLID_SPHERE)
                return;
            // Without a material the run keeps its default values, so such atoms all share one
            // bucket whatever their colours.
            ImpostorRun run;
            Color4V ambient, diffuse;
            if (atom->IsMaterialEnabled()) {
                const MaterialEnv& material = atom->GetMaterial().m_material;
                run.colorMaterial = 0;
                run.shininess = material.m_shininess;
                Color4V specular = material.m_specular;
                ambient = material.m_ambient;
                diffuse = material.m_diffuse;
                // A selected atom shows the spot colour with white specular and keeps its
                // shininess, as GcMaterial::SetMaterial does with a given colour.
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
            // Ambient and diffuse are not part of the match: they are stored with each sphere, so
            // atoms of different colours can share a run.
            auto bucket = std::find_if(buckets.begin(), buckets.end(), [&](const Bucket& b) {
                return b.run.colorMaterial == run.colorMaterial && b.run.shininess == run.shininess &&
                    std::equal(b.run.specular, b.run.specular + 4, run.specular);
            });
            if (bucket == buckets.end()) {
                buckets.push_back(Bucket {run, {}});
                // push_back may move the buckets, so the iterator is taken anew.
                bucket = buckets.end() - 1;
            }
            const float r = static_cast<float>(atom->GetDrawRadius());
            // Diffuse carries its alpha; the fourth ambient byte is fixed at 255.
            ImpostorSphere s {static_cast<float>(p.x),
                              static_cast<float>(p.y),
                              static_cast<float>(p.z),
                              r,
                              {Byte(diffuse.r), Byte(diffuse.g), Byte(diffuse.b), Byte(diffuse.a)},
                              {Byte(ambient.r), Byte(ambient.g), Byte(ambient.b), 255}};
            bucket->spheres.push_back(s);
            m_batch.maxRadius = std::max(m_batch.maxRadius, std::abs(r));
        };
        // Without a sphere the buffer stays empty, and the pick items wait
        // for the first pick rather than hold up the first frame.
        const bool spheres = std::any_of(m_mols.begin(), m_mols.end(), [](const GcMolecule* molecule) {
            const auto& atoms = molecule->GetAtomList();
            return std::any_of(atoms.begin(), atoms.end(), [](const GcAtomV* atom) {
                return atom->GetShape() == SHAPE_SOLID_SPHERE && atom->IsBodyShown() && atom->GetDb();
            });
        });
        // Two ways to the same spheres: with stale pick items, one sweep fills both; with current
        // ones, the spheres alone are gathered.
        if (spheres && !IsPickCacheCurrent(h)) {
            // The pick items of the same atoms come with this sweep.
            BeginPickCache();
            for (size_t i = 0; i < m_mols.size(); ++i)
                FillPickCache(i, h, addSphere);
            EndPickCache(h);
        } else if (spheres) {
            // The conditions are those of the test above. Positions are fractional, and h makes
            // them Cartesian.
            for (GcMolecule* molecule : m_mols)
                for (GcAtomV* atom : molecule->GetAtomList())
                    if (atom->GetShape() == SHAPE_SOLID_SPHERE && atom->IsBodyShown() && atom->GetDb())
                        addSphere(atom, atom->GetDb()->position.Transform(h));
        }
        // Joins the buckets into one array with a run for each: buckets of 3 and 2 spheres give
        // first 0, count 3 and first 3, count 2.
        for (Bucket& bucket : buckets) {
            bucket.run.first = static_cast<int>(m_batch.spheres.size());
            bucket.run.count = static_cast<int>(bucket.spheres.size());
            m_batch.spheres.insert(m_batch.spheres.end(), bucket.spheres.begin(), bucket.spheres.end());
            m_batch.runs.push_back(bucket.run);
        }
        // Marks the molecules that consist of spheres only. The batch shows them completely, so
        // the loops below leave them out.
        m_batchedWhole.assign(m_mols.size(), 0);
        for (size_t i = 0; i < m_mols.size(); ++i)
            m_batchedWhole[i] = static_cast<char>(m_mols[i]->IsSpheresOnly() ? 1 : 0);
        m_batch.revision = GetRevision();
        // Goes up with each rebuild, which marks the contents as new.
        ++m_batch.serial;
        for (int i = 0; i < 9; ++i)
            m_batch.key[i] = h[i / 3][i % 3];
    }
    renderer->GetSphereImpostor()->Draw(renderer, m_batch);
    // True for a molecule that still has to draw something itself. An index past the end of the
    // marks counts as such, so no molecule is lost.
    auto drawn = [&](size_t i) { return i >= m_batchedWhole.size() || !m_batchedWhole[i]; };
    // Molecules whose atoms are symbols of their own colour: the bonds one
    // molecule after another, then all the symbols in one batch, in their
    // order. The depth test decides what shows, as when each molecule
    // draws its symbols after its own bonds.
    SymbolSprites* sprites = renderer->GetSymbolSprites();
    int marks = 0, bondsAfterMarks = 0, symbols = 0;
    for (size_t i = 0; i < m_mols.size(); ++i) {
        if (!drawn(i))
            continue;
        if (!m_mols[i]->DrawsBondsThenMarks()) {
            // One molecule that does not fit rules out the symbol batch for the whole crystal: -1
            // fails the test for symbols > 0 below.
            symbols = -1;
            break;
        }
        // Tested before this molecule's own symbols are added, so bonds count only after another
        // molecule's symbols. With 2 bonds and 3 atoms, then 1 bond and 2 atoms, the flag is set
        // at the second molecule and symbols ends at 5.
        bondsAfterMarks |= symbols > 0 && !m_mols[i]->GetBondList().empty();
        symbols += static_cast<int>(m_mols[i]->GetAtomList().size());
    }
    // With no bond of one molecule drawn after another's symbols the order
    // is the same; otherwise the depth test must decide.
    marks = symbols > 0 && (!bondsAfterMarks || DepthDecides()) && sprites->IsUsable();
    GlObject::PushAttrib();
    // Tells the molecules drawn below that their spheres are already in the batch. It must go back
    // to 0 before returning, or later drawing would see it too.
    renderer->SetSphereBatched(1);
    if (marks) {
        for (size_t i = 0; i < m_mols.size(); ++i)
            if (drawn(i))
                m_mols[i]->DrawBonds(renderer, h);
        // Begin gets the total counted above, so AddMarks has to run over the same molecules as
        // that count did.
        sprites->Begin(symbols);
        for (size_t i = 0; i < m_mols.size(); ++i)
            if (drawn(i))
                m_mols[i]->AddMarks(sprites, h);
        sprites->End();
    } else {
        for (size_t i = 0; i < m_mols.size(); ++i)
            if (drawn(i))
                m_mols[i]->Draw(renderer, h);
    }
    renderer->SetSphereBatched(0);
    GlObject::PopAttrib();
}

// Gives a molecule the crystal's current settings. The null undo keeps this out of the undo list,
// as taking over settings is no edit of its own. DescendAll comes last, once the molecule holds
// the values it passes on.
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

// Molecules take their numbers from the caller's counter: from 5, two molecules get 5 and 6 and
// leave it at 7. The atom counter starts at 1 here and is shared by the molecules, not restarted
// in each.
void GcMolCrystal::NumberSubComp(int& counter)
{
    int atoms = 1;
    for (GcMolecule* molecule : m_mols) {
        molecule->SetNumber(counter++);
        molecule->NumberSubComp(atoms);
    }
}

// Sets the crystal's own style as well as the molecules', since later molecules are created with
// m_style. The same undo list goes to both levels.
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

// The flag is kept in this class, where DescendMol finds it for molecules added later.
void GcMolCrystal::EnableCharge(int on)
{
    m_chargeLabel = on;
    for (GcMolecule* molecule : m_mols)
        molecule->EnableCharge(on);
}

// Selects or clears every molecule with the name of the given type. An index outside the type list
// changes nothing.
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
    // The cell sets the extent when there is one, so the view does not depend on where the
    // molecules lie.
    if (m_cell) {
        m_cell->GetArea(size, centre);
        return;
    }
    GcComp::GetArea(size, centre);
}

} // namespace velt::gc
