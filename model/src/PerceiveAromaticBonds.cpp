/*
 * Finds six-membered aromatic rings in a molecule from its bond orders and atom distances, then
 * marks them in the atom names and bond types. Run collects the atoms of double bonds, links those
 * that are bonded to each other, and has FindPartners list the atoms lying at para distance.
 * Around these atoms it assembles candidate rings, which KeepConjugatedRings then thins out. Run
 * leaves the molecule unchanged; WriteBack makes the changes and relies on the labels and ring
 * bonds Run has left in the object. Atom numbers count from 1 here, while GetAtomAt counts from 0.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VeltDB/BenBond.h"
#include "VeltDB/DbMolecule.h"

using namespace velt::base;

namespace velt::db {

namespace {

// Para distance of a benzene ring: 2.5 Å to 2.9 Å, squared.
constexpr double kParaMin2 = 6.25;
constexpr double kParaMax2 = 8.41;
constexpr double kCellSize = 2.9;

// A missing character counts as a blank, so "2" with or without a trailing blank gives 2, while
// "2x" gives 0. The result also indexes the label table in Run, where 4, for "AR", selects 'R'.
int BondOrder(const CString& type)
{
    const char c0 = type.GetLength() > 0 ? type[0] : ' ';
    const char c1 = type.GetLength() > 1 ? type[1] : ' ';
    if (c1 == ' ') {
        if (c0 == '1')
            return 1;
        if (c0 == '2')
            return 2;
        if (c0 == '3')
            return 3;
    }
    if (c0 == 'A' && c1 == 'R')
        return 4;
    // "C ", "PL", "R " and anything else carry no order of their own.
    return 0;
}

struct PartnerRecord {
    int w;
    int u;
};

class Perception {
public:
    explicit Perception(DbMolecule* mol) : m_mol(mol) { }

    void Run();
    void WriteBack();

private:
    bool Bonded(int x, int y) const { return m_bonded.count(Key(x, y)) != 0; }
    static std::pair<int, int> Key(int x, int y) { return {std::min(x, y), std::max(x, y)}; }
    bool IsGNeighbour(int x, int y) const;
    void FindPartners();
    void AddRing(int a, int u1, int w1, int z, int w2, int u2);
    void KeepConjugatedRings();

    DbMolecule* m_mol;
    int m_n = 0;
    std::vector<Vertex3D> m_pos;
    std::vector<char> m_label;
    std::set<std::pair<int, int>> m_bonded;
    // Entries 2i and 2i + 1 are the two ends of one bond. KeepConjugatedRings relies on that
    // pairing, so the list must not be sorted or thinned.
    std::vector<int> m_d; // atoms of the "2 " bonds, duplicates kept
    std::vector<std::vector<int>> m_g; // conjugation graph, neighbours in the order found
    std::vector<std::vector<int>> m_partners; // per atom: entries of m_d at para distance, in m_d order
    std::vector<std::array<int, 6>> m_rings; // atoms in ring order
    std::vector<int> m_ringAtoms;
    std::set<std::pair<int, int>> m_ringBonds;
};

bool Perception::IsGNeighbour(int x, int y) const
{
    const std::vector<int>& list = m_g[x];
    return std::find(list.begin(), list.end(), y) != list.end();
}

void Perception::Run()
{
    m_n = m_mol->GetAtomCount();
    m_pos.resize(m_n + 1);
    m_label.assign(m_n + 1, ' ');
    // Starts at 1, so a non-hydrogen atom without bonds, or with bonds whose order reads as 0, is
    // labelled '1'.
    std::vector<int> highest(m_n + 1, 1);
    for (int i = 1; i <= m_n; ++i)
        m_pos[i] = m_mol->GetAtomAt(i - 1)->position;

    const int bondCount = m_mol->GetBondCount();
    for (int i = 0; i < bondCount; ++i) {
        const DbBondV* bond = m_mol->GetBondAt(i);
        const int x = bond->atom1, y = bond->atom2;
        if (x < 1 || x > m_n || y < 1 || y > m_n)
            continue; // a number outside the molecule takes part in nothing
        m_bonded.insert(Key(x, y));
        const int order = BondOrder(bond->name);
        highest[x] = std::max(highest[x], order);
        highest[y] = std::max(highest[y], order);
        if (order == 2) {
            m_d.push_back(x);
            m_d.push_back(y);
        }
    }
    static const char kLabel[] = {' ', '1', '2', '3', 'R'};
    for (int i = 1; i <= m_n; ++i) {
        const CString& name = m_mol->GetAtomAt(i - 1)->name;
        if (name.GetLength() > 0 && name[0] == 'H')
            continue;
        m_label[i] = kLabel[highest[i]];
    }
    if (m_d.empty())
        return;

    // Edges among the atoms of D in the order an all-pairs scan of D finds
    // them: by the first places of the two atoms in D.
    std::vector<int> first(m_n + 1, -1);
    for (int i = 0; i < static_cast<int>(m_d.size()); ++i)
        if (first[m_d[i]] < 0)
            first[m_d[i]] = i;
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> edges;
    for (const auto& e : m_bonded) {
        const int x = e.first, y = e.second;
        if (x == y || first[x] < 0 || first[y] < 0)
            continue;
        const int fx = first[x], fy = first[y];
        // The atom met earlier in D goes first: with D = {5, 6, 1, 2}, the bond 2-5 gets the key
        // (0, 3) and is stored as 5, 2. Sorting by key fixes the neighbour order, and with it the
        // order of the trials below.
        if (fx < fy)
            edges.push_back({{fx, fy}, {x, y}});
        else
            edges.push_back({{fy, fx}, {y, x}});
    }
    std::sort(edges.begin(), edges.end());
    m_g.assign(m_n + 1, {});
    for (const auto& e : edges) {
        m_g[e.second.first].push_back(e.second.second);
        m_g[e.second.second].push_back(e.second.first);
    }
    FindPartners();

    for (int a : m_d) {
        const std::vector<int>& nb = m_g[a];
        if (nb.size() < 2 || nb.size() > 3)
            continue;
        const int m[5] = {0, a, nb[0], nb[1], nb.size() > 2 ? nb[2] : 0};
        // For a ring 1 to 6 with double bonds 1-2, 3-4 and 5-6, atom 1 has the neighbours 2 and 6.
        // The first trial takes u = 6 and v = 2 and finds 5, para to 2 and bonded to 6; the second
        // swaps them and finds 3. Atom 4, para to 1 and bonded to both 5 and 3, closes the ring 1,
        // 6, 5, 4, 3, 2.
        static const int kTrials[6][2] = {{3, 2}, {2, 3}, {2, 4}, {4, 2}, {4, 3}, {3, 4}};
        std::vector<PartnerRecord> records;
        for (const auto& trial : kTrials) {
            const int u = m[trial[0]], v = m[trial[1]];
            if (u != 0 && v != 0) {
                for (int w : m_partners[v])
                    if (IsGNeighbour(u, w))
                        records.push_back(PartnerRecord {w, u});
            }
            const size_t k = records.size();
            // A lone record is carried into the next trial, so that two trials with u and v
            // swapped can each supply one half of a ring. With other counts the records are
            // cleared before the next trial.
            if (k == 1)
                continue;
            if (k == 2) {
                const int w1 = records[0].w, w2 = records[1].w;
                int count = 0, z = 0;
                for (int p : m_partners[a]) {
                    bool had = false;
                    for (int q : m_g[p]) {
                        if (q == w1 || q == w2) {
                            ++count;
                            had = true;
                        }
                    }
                    if (had)
                        z = p;
                }
                if (count == 2)
                    AddRing(a, records[0].u, w1, z, w2, records[1].u);
            } else if (k == 3) {
                AddRing(a, records[0].u, records[0].w, records[2].w, records[1].w, records[1].u);
            }
            records.clear();
        }
    }
    KeepConjugatedRings();
    for (int atom : m_ringAtoms)
        m_label[atom] = 'R';
}

// Para partners of every atom of D, found through a grid of cells as wide as
// the largest para distance.
void Perception::FindPartners()
{
    m_partners.assign(m_n + 1, {});
    auto cellOf = [](double v) -> long long {
        // floor puts -0.5 in cell -1, where truncation would make cell 0 twice as wide. The clamp
        // keeps a huge coordinate within what the cast to long long can represent.
        const double c = std::floor(v / kCellSize);
        return static_cast<long long>(std::clamp(c, -1e12, 1e12));
    };
    struct CellKey {
        long long x, y, z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash {
        size_t operator()(const CellKey& k) const
        {
            const auto u = [](long long v) { return static_cast<unsigned long long>(v); };
            return std::hash<unsigned long long>()(u(k.x) * 73856093ULL ^ u(k.y) * 19349663ULL ^ u(k.z) * 83492791ULL);
        }
    };
    std::unordered_map<CellKey, std::vector<int>, CellHash> grid;
    auto finite = [](const Vertex3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (int i = 0; i < static_cast<int>(m_d.size()); ++i) {
        const Vertex3D& p = m_pos[m_d[i]];
        if (finite(p))
            grid[CellKey {cellOf(p.x), cellOf(p.y), cellOf(p.z)}].push_back(i);
    }
    std::vector<char> done(m_n + 1, 0);
    for (int atom : m_d) {
        // An atom can stand in D more than once; a second pass would append its partners to the
        // list again.
        if (done[atom])
            continue;
        done[atom] = 1;
        const Vertex3D& p = m_pos[atom];
        if (!finite(p))
            continue;
        std::vector<int> found; // places in D
        const CellKey c {cellOf(p.x), cellOf(p.y), cellOf(p.z)};
        // Two atoms at most 2.9 apart differ by at most one cell on an axis, so 27 cells are
        // enough. For atoms at x = 2.8 and 5.6 on one line the cells are 0 and 1, and the squared
        // distance 7.84 passes.
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    auto it = grid.find(CellKey {c.x + dx, c.y + dy, c.z + dz});
                    if (it == grid.end())
                        continue;
                    for (int i : it->second) {
                        const Vertex3D diff = m_pos[m_d[i]] - p;
                        const double r2 = diff.GetAbsolute2();
                        if (r2 >= kParaMin2 && r2 <= kParaMax2)
                            found.push_back(i);
                    }
                }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        std::vector<int>& list = m_partners[atom];
        for (int i : found)
            list.push_back(m_d[i]);
    }
}

// Takes the atoms in order round the ring, with z opposite a. The same ring can arrive again from
// its other atoms; repeats are stored as they come and merge only when KeepConjugatedRings gathers
// atoms and bonds.
void Perception::AddRing(int a, int u1, int w1, int z, int w2, int u2)
{
    m_rings.push_back({a, u1, w1, z, w2, u2});
}

// A ring is aromatic only when each of its atoms is double-bonded to an atom
// of an aromatic ring (its own, or a fused one in the Kekulé pattern): a ring
// atom whose double bond leaves the rings, as the C=O of a quinone, makes its
// ring no benzene ring. Dropping a ring can leave a fused ring without the
// partners it had, so the test repeats until nothing changes.
void Perception::KeepConjugatedRings()
{
    std::vector<char> kept(m_rings.size(), 1);
    // inRing and partnered are fixed for one pass, so a dropped ring affects the others from the
    // next pass on. A further pass needs a ring dropped in the last one, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<char> inRing(m_n + 1, 0);
        for (size_t r = 0; r < m_rings.size(); ++r)
            if (kept[r])
                for (int atom : m_rings[r])
                    inRing[atom] = 1;
        std::vector<char> partnered(m_n + 1, 0);
        for (size_t i = 0; i + 1 < m_d.size(); i += 2)
            if (inRing[m_d[i]] && inRing[m_d[i + 1]])
                partnered[m_d[i]] = partnered[m_d[i + 1]] = 1;
        for (size_t r = 0; r < m_rings.size(); ++r) {
            if (!kept[r])
                continue;
            for (int atom : m_rings[r])
                if (!partnered[atom]) {
                    kept[r] = 0;
                    changed = true;
                    break;
                }
        }
    }
    for (size_t r = 0; r < m_rings.size(); ++r) {
        if (!kept[r])
            continue;
        const std::array<int, 6>& ring = m_rings[r];
        for (int atom : ring)
            if (std::find(m_ringAtoms.begin(), m_ringAtoms.end(), atom) == m_ringAtoms.end())
                m_ringAtoms.push_back(atom);
        // The modulo adds the closing bond from the last atom to the first. Key puts the smaller
        // number first, the form WriteBack looks up.
        for (int k = 0; k < 6; ++k)
            m_ringBonds.insert(Key(ring[k], ring[(k + 1) % 6]));
    }
}

void Perception::WriteBack()
{
    for (int i = 1; i <= m_n; ++i) {
        DbAtomV* atom = m_mol->GetAtomAt(i - 1);
        CString name = atom->name;
        // The label replaces the third character: "CA" in an aromatic ring becomes "CAR" and a
        // blank, and "C12" becomes "C1R" and a blank. Padding first makes sure that index exists.
        while (name.GetLength() < 4)
            name += ' ';
        name.SetAt(2, m_label[i]);
        atom->name = name;
    }
    if (m_ringBonds.empty())
        return;
    const int bondCount = m_mol->GetBondCount();
    for (int i = 0; i < bondCount; ++i) {
        DbBondV* bond = m_mol->GetBondAt(i);
        // Only a bond stored with the smaller number first is recognised.
        if (bond->atom1 <= bond->atom2 && m_ringBonds.count({bond->atom1, bond->atom2}))
            bond->SetName("AR");
    }
}

} // namespace

// Returns 0 on completion, also when no ring is found, and 5 when memory runs out. An allocation
// failure within Run leaves the molecule as it was, since names and types change only in
// WriteBack.
int PerceiveAromaticBonds(DbMolecule* mol)
{
    try {
        Perception perception(mol);
        perception.Run();
        perception.WriteBack();
    } catch (const std::bad_alloc&) {
        return 5;
    }
    return 0;
}

} // namespace velt::db
