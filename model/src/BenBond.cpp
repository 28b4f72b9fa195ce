#include "VeltDB/BenBond.h"

#include <cstring>

#include "VeltDB/DbMolecule.h"

namespace velt::db {

namespace {

bool IsAromatic(const DbBondV* bond)
{
    return bond->name == "AR";
}

} // namespace

BenBond::BenBond(DbMolecule* mol)
{
    POSITION pos = mol->GetBondHeadPosition();
    while (pos) {
        DbBondV* bond = mol->GetBondNext(pos);
        if (IsAromatic(bond))
            m_bonds.push_back(BondRecord {bond->atom1, bond->atom2, 0, 0, -1, -1, bond});
    }
    if (m_bonds.empty())
        return;

    // Every two "AR" bonds that meet at one atom, atom by atom.
    const int atomCount = mol->GetAtomCount();
    std::vector<std::vector<int>> atBond(static_cast<size_t>(atomCount) + 1);
    for (int i = 0; i < static_cast<int>(m_bonds.size()); ++i) {
        const BondRecord& r = m_bonds[i];
        if (r.atom1 >= 1 && r.atom1 <= atomCount)
            atBond[r.atom1].push_back(i);
        if (r.atom2 != r.atom1 && r.atom2 >= 1 && r.atom2 <= atomCount)
            atBond[r.atom2].push_back(i);
    }
    for (int n = 1; n <= atomCount; ++n) {
        const std::vector<int>& list = atBond[n];
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const BondRecord& bi = m_bonds[list[i]];
                const BondRecord& bj = m_bonds[list[j]];
                const int otherI = bi.atom1 == n ? bi.atom2 : bi.atom1;
                const int otherJ = bj.atom1 == n ? bj.atom2 : bj.atom1;
                m_pairs.push_back(AnglePair {otherI, n, otherJ, list[i], list[j], 0});
            }
        }
    }
    FindRings();
}

BenBond::~BenBond() = default;

// The first pair from index `from` on, not taken, centred at centre and
// with the arms arm1 and arm2 in either order; -1 when there is none.
int BenBond::FindPair(int from, int centre, int arm1, int arm2) const
{
    for (int i = from; i < static_cast<int>(m_pairs.size()); ++i) {
        const AnglePair& p = m_pairs[i];
        if (p.taken || p.centre != centre)
            continue;
        if ((p.armA == arm1 && p.armB == arm2) || (p.armA == arm2 && p.armB == arm1))
            return i;
    }
    return -1;
}

void BenBond::FindRings()
{
    const int pairCount = static_cast<int>(m_pairs.size());
    auto markPairs = [this](int centre, int arm1, int arm2) {
        for (AnglePair& p : m_pairs) {
            if (p.centre == centre && ((p.armA == arm1 && p.armB == arm2) || (p.armA == arm2 && p.armB == arm1)))
                p.taken = 1;
        }
    };

    for (int ip = 0; ip < pairCount; ++ip) {
        if (m_pairs[ip].taken)
            continue;
        m_pairs[ip].taken = 1;
        const AnglePair p = m_pairs[ip];
        const int a = p.armA, c = p.centre, b = p.armB;
        for (int iq = ip + 1; iq < pairCount; ++iq) {
            const AnglePair& q = m_pairs[iq];
            if (q.taken || q.centre == c)
                continue;
            int x;
            int bondBC, bondCX; // records B–C′ and C′–X
            if (q.armA == b) {
                x = q.armB;
                bondBC = q.bondA;
                bondCX = q.bondB;
            } else if (q.armB == b) {
                x = q.armA;
                bondBC = q.bondB;
                bondCX = q.bondA;
            } else {
                continue;
            }
            const int c1 = q.centre;
            int ir = -1;
            for (int i = ip + 1; i < pairCount; ++i) {
                const AnglePair& r = m_pairs[i];
                if (r.taken || i == iq || r.centre == c || r.centre == c1)
                    continue;
                if ((r.armA == x && r.armB == a) || (r.armA == a && r.armB == x)) {
                    ir = i;
                    break;
                }
            }
            if (ir < 0)
                continue;
            const AnglePair& r = m_pairs[ir];
            const int c2 = r.centre;
            const int bondXC = r.armA == x ? r.bondA : r.bondB; // X–C″
            const int bondCA = r.armA == x ? r.bondB : r.bondA; // C″–A
            Ring ring {{b, c1, x, c2, a, c}, {bondBC, bondCX, bondXC, bondCA, p.bondA, p.bondB}, 0, 0};
            const int index = static_cast<int>(m_rings.size());
            m_rings.push_back(ring);
            for (int k = 0; k < 6; ++k) {
                BondRecord& rec = m_bonds[ring.bond[k]];
                ++rec.ringCount;
                if (rec.ring1 < 0)
                    rec.ring1 = index;
                else
                    rec.ring2 = index;
            }
            m_pairs[iq].taken = 1;
            m_pairs[ir].taken = 1;
            markPairs(b, c, c1);
            markPairs(x, c1, c2);
            markPairs(a, c2, c);
        }
    }
    for (Ring& ring : m_rings) {
        ring.fused = 0;
        for (int k = 0; k < 6; ++k)
            if (m_bonds[ring.bond[k]].ringCount > 1)
                ++ring.fused;
    }
}

// The ring on the other side of a bond of this ring, or -1.
int BenBond::Neighbour(int ring, int bond) const
{
    const BondRecord& rec = m_bonds[bond];
    if (rec.ring1 >= 0 && rec.ring1 != ring)
        return rec.ring1;
    if (rec.ring2 >= 0 && rec.ring2 != ring)
        return rec.ring2;
    return -1;
}

// Bonds s, s+2, s+4 of the ring single, d, d+2, d+4 double, and every ring
// fused across a double bond assigned to match. Depth-first like a recursion,
// but on an explicit stack: large fused sheets must not exhaust the call stack.
int BenBond::Assign(int ring, int s, int d)
{
    struct Frame {
        int ring;
        int d;
        int next; // which of the three double bonds comes next
    };
    std::vector<Frame> stack;

    auto fail = [this](int r) {
        m_rings[r].state = 0;
        for (int k = 0; k < 6; ++k) {
            const int n = Neighbour(r, m_rings[r].bond[k]);
            if (n >= 0)
                m_rings[n].state = 0;
        }
    };
    // 1: nothing to do; 0: failed at once; -1: a frame was pushed.
    auto enter = [&](int r, int rs, int rd) -> int {
        Ring& g = m_rings[r];
        if (g.state != 0)
            return 1;
        g.state = 1;
        for (int k = rs; k < 6; k += 2) {
            const int n = Neighbour(r, g.bond[k]);
            if (n >= 0 && m_rings[n].fused < 6) {
                fail(r);
                return 0;
            }
        }
        for (int k = 0; k < 3; ++k) {
            m_bonds[g.bond[rs + 2 * k]].state = 1;
            m_bonds[g.bond[rd + 2 * k]].state = 2;
        }
        for (int k = rs; k < 6; k += 2) {
            const int n = Neighbour(r, g.bond[k]);
            if (n >= 0)
                m_rings[n].state = 2;
        }
        stack.push_back(Frame {r, rd, 0});
        return -1;
    };

    int result = enter(ring, s, d);
    if (result != -1)
        return result;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= 3) {
            stack.pop_back();
            continue;
        }
        const int r = f.ring;
        const int bond = m_rings[r].bond[f.d + 2 * f.next];
        ++f.next;
        const int n = Neighbour(r, bond);
        if (n < 0)
            continue;
        int j = -1;
        for (int k = 0; k < 6; ++k) {
            if (m_rings[n].bond[k] == bond) {
                j = k;
                break;
            }
        }
        int childResult = 0;
        if (j >= 0) {
            // The shared bond is double on the other side too.
            childResult = (j % 2 == 0) ? enter(n, 1, 0) : enter(n, 0, 1);
            if (childResult == -1 || childResult == 1)
                continue;
        }
        while (!stack.empty()) {
            fail(stack.back().ring);
            stack.pop_back();
        }
        return 0;
    }
    return 1;
}

int BenBond::ConvertRing(int ring)
{
    if (Assign(ring, 0, 1))
        return 1;
    return Assign(ring, 1, 0);
}

int BenBond::Convert()
{
    if (m_bonds.empty())
        return 1;
    // A ring that fits neither pattern stays untouched and would be taken
    // again for ever; a retry can only differ through the states an earlier
    // attempt left behind, so a bounded number of failures is enough.
    const size_t maxFailures = m_rings.size() + 1;
    size_t failures = 0;
    int result = 1;
    for (;;) {
        int pick = -1;
        for (int i = 0; i < static_cast<int>(m_rings.size()); ++i) {
            if (m_rings[i].state == 0 && m_rings[i].fused <= 5) {
                pick = i;
                break;
            }
        }
        if (pick < 0) {
            for (int i = 0; i < static_cast<int>(m_rings.size()); ++i) {
                if (m_rings[i].state == 0) {
                    pick = i;
                    break;
                }
            }
        }
        if (pick < 0)
            break;
        result = ConvertRing(pick);
        if (!result && ++failures >= maxFailures)
            break;
    }
    if (!result)
        return 0;
    for (BondRecord& rec : m_bonds) {
        if (rec.state == 1)
            rec.bond->SetName("1 ");
        else if (rec.state == 2)
            rec.bond->SetName("2 ");
    }
    return 1;
}

void BenBond::Retrieve()
{
    for (BondRecord& rec : m_bonds)
        rec.bond->SetName("AR");
}

} // namespace velt::db
