#include "VeltGC/KesGcConnection.h"

#include "VeltDB/KesDbSim.h"
#include "VeltGC/Renderer.h"

#include <algorithm>
#include <vector>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

KesGcConnection::KesGcConnection() : GcComp(STYLE_SKELETON)
{
}

KesGcConnection::KesGcConnection(KesDbSim* sim) : GcComp(STYLE_SKELETON)
{
    Create(sim);
}

void KesGcConnection::Create(KesDbSim* sim)
{
    m_sim = sim;
    for (Record& r : records) {
        r.nameA = r.nameB = -1;
        r.minDistance = r.maxDistance = 0;
    }
}

void KesGcConnection::Draw(Renderer* renderer)
{
    if (!m_sim)
        return;
    double h[3][3];
    m_sim->GetHmatrix(h);
    Draw(renderer, h);
}

bool KesGcConnection::Resolve(int flat, int& kind, int& name) const
{
    if (flat < 0)
        return false;
    const int kinds = std::min<int>(m_sim->kindCount, static_cast<int>(m_sim->distinctNameCount.size()));
    for (int k = 0; k < kinds; ++k) {
        const int count = m_sim->distinctNameCount[static_cast<size_t>(k)];
        if (flat < count) {
            kind = k;
            name = flat;
            return true;
        }
        flat -= std::max(count, 0);
    }
    return false;
}

void KesGcConnection::DrawConn(Renderer* renderer, DbAtomV* a1, DbAtomV* a2, double minSquared, double maxSquared,
                               Color4V colour, double h[3][3])
{
    Vertex3D p = a1->position.Transform(h);
    Vertex3D q = a2->position.Transform(h);
    const double s = (q - p).GetAbsolute2();
    if (s < minSquared || s > maxSquared)
        return;
    renderer->Color(colour);
    renderer->BeginPrim(GlPrimitive::LINES);
    renderer->Vertex(p);
    renderer->Vertex(q);
    renderer->EndPrim();
}

void KesGcConnection::Draw(Renderer* renderer, double h[3][3])
{
    if (!m_sim)
        return;
    GlObject::PushAttrib();
    const int types = m_sim->GetMolTypeCount();
    // The atoms of one name in the molecules of one type, in list order,
    // with the molecule each belongs to.
    struct Member {
        int molecule;
        DbAtomV* atom;
    };
    auto members = [&](int type, int name) {
        std::vector<Member> out;
        if (type < 0 || type >= types)
            return out;
        const CString typeName = *m_sim->GetMolTypeAt(type);
        for (int m = 0; m < m_sim->GetMolCount(); ++m) {
            DbMolecule* molecule = m_sim->GetMolAt(m);
            if (molecule->GetName() != typeName || name < 0 || name >= molecule->GetAtomTypeCount())
                continue;
            const CString atomName = *molecule->GetAtomTypeAt(name);
            POSITION pos = molecule->GetAtomHeadPosition();
            while (pos) {
                DbAtomV* atom = molecule->GetAtomNext(pos);
                if (atom->GetName() == atomName)
                    out.push_back(Member {m, atom});
            }
        }
        return out;
    };
    auto present = [&](int kind) {
        return kind >= 0 && kind < static_cast<int>(m_sim->kindPresentIndex.size())
            ? m_sim->kindPresentIndex[static_cast<size_t>(kind)]
            : -1;
    };
    for (const Record& r : records) {
        if (r.nameA < 0 || r.nameB < 0)
            continue;
        int kA, nA, kB, nB;
        if (!Resolve(r.nameA, kA, nA) || !Resolve(r.nameB, kB, nB))
            continue;
        const int tA = present(kA), tB = present(kB);
        if (tA < 0 || tB < 0)
            continue;
        const double minSquared = r.minDistance * r.minDistance, maxSquared = r.maxDistance * r.maxDistance;
        const std::vector<Member> a = members(tA, nA);
        if (tA == tB && nA == nB) {
            // Every unordered pair once.
            for (size_t i = 0; i < a.size(); ++i)
                for (size_t j = i + 1; j < a.size(); ++j)
                    DrawConn(renderer, a[i].atom, a[j].atom, minSquared, maxSquared, r.colour, h);
        } else {
            const std::vector<Member> b = members(tB, nB);
            for (const Member& x : a)
                for (const Member& y : b)
                    DrawConn(renderer, x.atom, y.atom, minSquared, maxSquared, r.colour, h);
        }
    }
    GlObject::PopAttrib();
}

} // namespace velt::gc
