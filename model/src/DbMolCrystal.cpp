#include "VeltDB/DbMolCrystal.h"

#include <memory>
#include <vector>

#include "VeltBS/Calc.h"
#include "Geometry.h"
#include "MassUnit.h"

using namespace velt::base;

namespace velt::db {

namespace {

constexpr int kNameLength = 16;

bool SameComposition(const DbMolecule* a, const DbMolecule* b)
{
    return a->GetAtomCount() == b->GetAtomCount() && a->GetBondCount() == b->GetBondCount();
}

double RandomAngleDraw()
{
    const double r = Calc::Random();
    return r == 1.0 ? 0.0 : r * 360.0;
}

} // namespace

DbMolCrystal& DbMolCrystal::operator=(const DbMolCrystal& other)
{
    if (this == &other)
        return *this;
    DbComp::operator=(other);
    DbCell::operator=(other);
    DbMoleculeSet::operator=(other);
    return *this;
}

DbComp* DbMolCrystal::Copy() const
{
    DbMolCrystal* r = new DbMolCrystal;
    *r = *this;
    return r;
}

DbComp* DbMolCrystal::CopySymmetry(int nx, int ny, int nz) const
{
    DbMolCrystal* r = static_cast<DbMolCrystal*>(Copy());
    r->a *= nx;
    r->b *= ny;
    r->c *= nz;
    r->ClearMol();
    POSITION pos = GetMolHeadPosition();
    while (pos) {
        const DbMolecule* m = GetMolNext(pos);
        if (m->GetBondCount() > 0) {
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j)
                    for (int k = 0; k < nz; ++k) {
                        DbMolecule* mc = static_cast<DbMolecule*>(m->Copy());
                        POSITION at = mc->GetAtomHeadPosition();
                        while (at) {
                            Vertex3D& p = mc->GetAtomNext(at)->position;
                            p = Vertex3D((i + p.x) / nx, (j + p.y) / ny, (k + p.z) / nz);
                        }
                        r->AppendMol(mc);
                    }
        } else {
            DbMolecule* mc = static_cast<DbMolecule*>(m->Copy());
            mc->ClearAtom();
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j)
                    for (int k = 0; k < nz; ++k) {
                        POSITION at = m->GetAtomHeadPosition();
                        while (at) {
                            const DbAtomV* p = m->GetAtomNext(at);
                            DbAtomV* q = static_cast<DbAtomV*>(p->Copy());
                            q->position =
                                Vertex3D((i + p->position.x) / nx, (j + p->position.y) / ny, (k + p->position.z) / nz);
                            mc->AppendAtom(q);
                        }
                    }
            mc->UpdateAtomTypeList();
            r->AppendMol(mc);
        }
    }
    r->UpdateMolTypeList();
    return r;
}

int DbMolCrystal::CreateStructure(DbMolCrystal* unit, int nx, int ny, int nz)
{
    if (!unit || nx < 1 || ny < 1 || nz < 1)
        return 0;
    // The unit's molecules are read after ours are deleted.
    std::unique_ptr<DbComp> own;
    if (unit == this) {
        own.reset(Copy());
        unit = static_cast<DbMolCrystal*>(own.get());
    }
    double hu[3][3];
    if (!unit->GetHmatrix(hu))
        return 0;

    const DbCell before(*this);
    a = nx * unit->a;
    b = ny * unit->b;
    c = nz * unit->c;
    alpha = unit->alpha;
    beta = unit->beta;
    gamma = unit->gamma;
    double hs[3][3];
    double hsInverse[3][3];
    if (!GetHmatrix(hs) || !velt_model::Invert(hs, hsInverse)) {
        DbCell::operator=(before);
        return 0;
    }

    ClearMol();
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                POSITION pos = unit->GetMolHeadPosition();
                while (pos) {
                    const DbMolecule* m = unit->GetMolNext(pos);
                    DbMolecule* mc = static_cast<DbMolecule*>(m->Copy());
                    if (mc->GetBondCount() > 0) {
                        // The molecule moves as a whole and keeps its shape in Å.
                        const Vertex3D g = mc->GetCenterOfMass();
                        const Vertex3D shifted((i + g.x) / nx, (j + g.y) / ny, (k + g.z) / nz);
                        mc->AtZero();
                        mc->Transform(hu);
                        mc->Transform(hsInverse);
                        mc->Transform(shifted);
                    } else {
                        POSITION at = mc->GetAtomHeadPosition();
                        while (at) {
                            Vertex3D& p = mc->GetAtomNext(at)->position;
                            p = Vertex3D((i + p.x) / nx, (j + p.y) / ny, (k + p.z) / nz);
                        }
                    }
                    AppendMol(mc);
                }
            }
    UpdateMolTypeList();
    return 1;
}

int DbMolCrystal::CreateStructure(DbAtomV* atom, int nsites, const double sites[][3], int n)
{
    if (!atom || nsites < 1 || n < 1)
        return 0;
    // The atom may belong to one of the molecules about to be deleted.
    std::unique_ptr<DbAtomV> t(static_cast<DbAtomV*>(atom->Copy()));
    ClearMol();
    DbMolecule* m = CreateDbMolecule(t->name);
    AppendMol(m);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (int s = 0; s < nsites; ++s) {
                    DbAtomV* q = static_cast<DbAtomV*>(t->Copy());
                    q->position = Vertex3D((i + sites[s][0]) / n, (j + sites[s][1]) / n, (k + sites[s][2]) / n);
                    m->AppendAtom(q);
                }
    m->UpdateAtomTypeList();
    UpdateMolTypeList();
    return 1;
}

int DbMolCrystal::CreateStructure(DbMolecule* mol, int nsites, const double sites[][3], int n, double phi, double theta,
                                  double psi)
{
    if (!mol || nsites < 1 || n < 1)
        return 0;
    double h[3][3];
    double hInverse[3][3];
    if (!GetHmatrix(h) || !velt_model::Invert(h, hInverse))
        return 0;
    std::unique_ptr<DbMolecule> t(static_cast<DbMolecule*>(mol->Copy()));
    t->AtZero();
    const bool random = phi < 0.0 || theta < 0.0 || psi < 0.0;

    ClearMol();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (int s = 0; s < nsites; ++s) {
                    DbMolecule* mc = static_cast<DbMolecule*>(t->Copy());
                    if (random) {
                        phi = RandomAngleDraw();
                        theta = RandomAngleDraw();
                        psi = RandomAngleDraw();
                    }
                    mc->SetEulerAngle(phi, theta, psi);
                    mc->Transform(hInverse);
                    mc->Transform(Vertex3D((i + sites[s][0]) / n, (j + sites[s][1]) / n, (k + sites[s][2]) / n));
                    AppendMol(mc);
                }
    UpdateMolTypeList();
    return 1;
}

int DbMolCrystal::CreateSc(DbAtomV* atom, int n)
{
    double s[1][3];
    Calc::ScPos(s);
    return n > 0 ? CreateStructure(atom, 1, s, n) : 0;
}

int DbMolCrystal::CreateBcc(DbAtomV* atom, int n)
{
    double s[2][3];
    Calc::BccPos(s);
    return n > 0 ? CreateStructure(atom, 2, s, n) : 0;
}

int DbMolCrystal::CreateFcc(DbAtomV* atom, int n)
{
    double s[4][3];
    Calc::FccPos(s);
    return n > 0 ? CreateStructure(atom, 4, s, n) : 0;
}

int DbMolCrystal::CreateDia(DbAtomV* atom, int n)
{
    double s[8][3];
    Calc::DiaPos(s);
    return n > 0 ? CreateStructure(atom, 8, s, n) : 0;
}

int DbMolCrystal::CreateSc(DbMolecule* mol, int n, double phi, double theta, double psi)
{
    double s[1][3];
    Calc::ScPos(s);
    return n > 0 ? CreateStructure(mol, 1, s, n, phi, theta, psi) : 0;
}

int DbMolCrystal::CreateBcc(DbMolecule* mol, int n, double phi, double theta, double psi)
{
    double s[2][3];
    Calc::BccPos(s);
    return n > 0 ? CreateStructure(mol, 2, s, n, phi, theta, psi) : 0;
}

int DbMolCrystal::CreateFcc(DbMolecule* mol, int n, double phi, double theta, double psi)
{
    double s[4][3];
    Calc::FccPos(s);
    return n > 0 ? CreateStructure(mol, 4, s, n, phi, theta, psi) : 0;
}

int DbMolCrystal::CreateDia(DbMolecule* mol, int n, double phi, double theta, double psi)
{
    double s[8][3];
    Calc::DiaPos(s);
    return n > 0 ? CreateStructure(mol, 8, s, n, phi, theta, psi) : 0;
}

int DbMolCrystal::UpdateMolTypeList()
{
    int result = 1;
    bool renamed = true;
    while (renamed) {
        renamed = false;
        DbMoleculeSet::UpdateMolTypeList();
        std::vector<CString> kinds;
        for (int t = 0; t < GetMolTypeCount(); ++t)
            kinds.push_back(*GetMolTypeAt(t));
        for (const CString& kind : kinds) {
            POSITION pos = GetMolHeadPosition(kind);
            if (!pos)
                continue;
            const DbMolecule* reference = GetMolNext(kind, pos);
            while (pos) {
                DbMolecule* m = GetMolNext(kind, pos);
                if (SameComposition(m, reference))
                    continue;
                renamed = true;
                if (m->RenameAsCopy(kNameLength))
                    continue;
                // The copy names of this kind ran out (a full-length name
                // ending ~9): take the first numbered name that is free or
                // already stands for this composition.
                result = 0;
                const CString base = m->name;
                for (int number = 1;; ++number) {
                    CString suffix;
                    suffix.Format("~%d", number);
                    const CString candidate = base.Left(kNameLength - suffix.GetLength()) + suffix;
                    POSITION at = GetMolHeadPosition(candidate);
                    if (!at || SameComposition(GetMolNext(at), m)) {
                        m->name = candidate;
                        break;
                    }
                }
            }
        }
    }
    DbMoleculeSet::UpdateMolTypeList();
    return result;
}

double DbMolCrystal::GetDensity() const
{
    const double volume = GetVolume();
    if (volume == 0.0)
        return 0.0;
    return DbMoleculeSet::GetMass() * velt_model::kGramPerAmu / volume;
}

double DbMolCrystal::GetDensity(int kind) const
{
    const double volume = GetVolume();
    const CString* name = GetMolTypeAt(kind);
    if (volume == 0.0 || !name)
        return 0.0;
    return DbMoleculeSet::GetMass(*name) * velt_model::kGramPerAmu / volume;
}

double DbMolCrystal::GetDensity(int kind, int atomKind) const
{
    const double volume = GetVolume();
    const CString* name = GetMolTypeAt(kind);
    if (volume == 0.0 || !name)
        return 0.0;
    double mass = 0.0;
    POSITION pos = GetMolHeadPosition(*name);
    while (pos) {
        const DbMolecule* m = GetMolNext(*name, pos);
        if (const CString* atomName = m->GetAtomTypeAt(atomKind))
            mass += m->GetMass(*atomName);
    }
    return mass * velt_model::kGramPerAmu / volume;
}

void DbMolCrystal::Mirror(int mx, int my, int mz)
{
    POSITION pos = GetMolHeadPosition();
    while (pos) {
        DbMolecule* m = GetMolNext(pos);
        POSITION at = m->GetAtomHeadPosition();
        while (at) {
            Vertex3D& p = m->GetAtomNext(at)->position;
            if (mx)
                p.x = 1.0 - p.x;
            if (my)
                p.y = 1.0 - p.y;
            if (mz)
                p.z = 1.0 - p.z;
        }
    }
}

void DbMolCrystal::Reconstruct()
{
    UpdateMolTypeList();
    DbMolCrystal pieces;
    std::vector<CString> split;
    for (int t = 0; t < GetMolTypeCount(); ++t) {
        const CString kind = *GetMolTypeAt(t);
        POSITION pos = GetMolHeadPosition(kind);
        if (!pos)
            continue;
        DbMolecule* first = GetMolNext(kind, pos);
        first->UpdateAtomTypeList();
        if (first->GetBondCount() > 0 || first->GetAtomTypeCount() <= 1)
            break;
        split.push_back(kind);

        // Elements in order of first occurrence over all molecules of the kind.
        std::vector<CString> elements;
        pos = GetMolHeadPosition(kind);
        while (pos) {
            const DbMolecule* m = GetMolNext(kind, pos);
            POSITION at = m->GetAtomHeadPosition();
            while (at) {
                const CString& e = m->GetAtomNext(at)->name;
                bool known = false;
                for (const CString& x : elements)
                    known = known || x == e;
                if (!known)
                    elements.push_back(e);
            }
        }
        // Every molecule of the kind gives its atoms, so none is lost.
        for (const CString& e : elements) {
            DbMolecule* piece = CreateDbMolecule(e);
            pos = GetMolHeadPosition(kind);
            while (pos) {
                const DbMolecule* m = GetMolNext(kind, pos);
                POSITION at = m->GetAtomHeadPosition(e);
                while (at)
                    piece->AppendAtom(static_cast<DbAtomV*>(m->GetAtomNext(e, at)->Copy()));
            }
            piece->UpdateAtomTypeList();
            pieces.AppendMol(piece);
        }
    }
    if (split.empty())
        return;

    pieces.UpdateMolTypeList();
    POSITION pos = GetMolHeadPosition();
    while (pos) {
        POSITION here = pos;
        const DbMolecule* m = GetMolNext(pos);
        for (const CString& kind : split)
            if (m->name == kind) {
                DeleteMol(here);
                break;
            }
    }
    while (pieces.GetMolCount() > 0)
        AppendMol(pieces.RemoveMol(0));
    UpdateMolTypeList();
}

void DbMolCrystal::ReplaceMolTypeOf(CString kind, DbAtomV* atom)
{
    // Nothing to replace: no empty molecule is left behind.
    if (!atom || !GetMolHeadPosition(kind))
        return;
    // The atom may belong to one of the molecules about to be deleted.
    std::unique_ptr<DbAtomV> t(static_cast<DbAtomV*>(atom->Copy()));
    DbMolecule* n = CreateDbMolecule(t->name);
    POSITION pos = GetMolHeadPosition(kind);
    while (pos) {
        POSITION here = pos;
        const DbMolecule* m = GetMolNext(kind, pos);
        if (m->GetBondCount() == 0) {
            POSITION at = m->GetAtomHeadPosition();
            while (at) {
                DbAtomV* q = static_cast<DbAtomV*>(t->Copy());
                q->position = m->GetAtomNext(at)->position;
                n->AppendAtom(q);
            }
        } else {
            DbAtomV* q = static_cast<DbAtomV*>(t->Copy());
            q->position = m->GetCenterOfMass();
            n->AppendAtom(q);
        }
        DeleteMol(here);
    }
    n->UpdateAtomTypeList();
    AppendMol(n);
    UpdateMolTypeList();
}

void DbMolCrystal::ReplaceMolTypeOf(CString kind, DbMolecule* mol)
{
    if (!mol)
        return;
    double h[3][3];
    double hInverse[3][3];
    if (!GetHmatrix(h) || !velt_model::Invert(h, hInverse))
        return;
    std::unique_ptr<DbMolecule> t(static_cast<DbMolecule*>(mol->Copy()));
    t->AtZero();
    t->Transform(hInverse);

    std::vector<DbMolecule*> placed;
    auto place = [&](const Vertex3D& at) {
        DbMolecule* mc = static_cast<DbMolecule*>(t->Copy());
        mc->Transform(at);
        placed.push_back(mc);
    };
    POSITION pos = GetMolHeadPosition(kind);
    while (pos) {
        POSITION here = pos;
        const DbMolecule* m = GetMolNext(kind, pos);
        if (m->GetBondCount() == 0) {
            POSITION at = m->GetAtomHeadPosition();
            while (at)
                place(m->GetAtomNext(at)->position);
        } else {
            place(m->GetCenterOfMass());
        }
        DeleteMol(here);
    }
    for (DbMolecule* mc : placed)
        AppendMol(mc);
    UpdateMolTypeList();
}

void DbMolCrystal::ReplaceMolTypeAt(int index, DbAtomV* atom)
{
    if (index >= 0 && index < GetMolTypeCount())
        ReplaceMolTypeOf(*GetMolTypeAt(index), atom);
}

void DbMolCrystal::ReplaceMolTypeAt(int index, DbMolecule* mol)
{
    if (index >= 0 && index < GetMolTypeCount())
        ReplaceMolTypeOf(*GetMolTypeAt(index), mol);
}

} // namespace velt::db
