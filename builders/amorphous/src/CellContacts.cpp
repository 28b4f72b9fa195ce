/*
 * Finds close atom pairs in a periodic box through a grid of linked lists, and uses that search
 * for a repulsion energy, a report of the closest pair and the pushing apart of atoms. The
 * constructor builds per-chain tables of radii and bonded neighbours from the templates; later
 * calls index them by chain and atom, so chains must keep the templates' order and atom numbering.
 * Place fills the grid, and Repulsion and Closest read what it last stored, so it has to run first
 * and again after atoms move. Spread alternates Push, which calls Place itself, with sweeps that
 * restore bonds and angles.
 */
#include "CellContacts.h"
#include "CellTorsions.h"

#include "molrec/Vec3.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace velt::cellpack {

namespace {

struct Radius {
    const char* element;
    double radius;
};

// Bondi's radii (Å).
constexpr Radius kRadii[] = {
    {"H", 1.20},  {"He", 1.40}, {"C", 1.70},  {"N", 1.55},  {"O", 1.52},  {"F", 1.47},  {"Ne", 1.54},
    {"Si", 2.10}, {"P", 1.80},  {"S", 1.80},  {"Cl", 1.75}, {"Ar", 1.88}, {"Br", 1.85}, {"I", 1.98},
    {"Li", 1.82}, {"Na", 2.27}, {"K", 2.75},  {"Mg", 1.73}, {"Se", 1.90}, {"Kr", 2.02}, {"Xe", 2.16},
};
// Also the radius of a name that does not begin with a letter, such as an empty one.
constexpr double kDefaultRadius = 1.70;

} // namespace

namespace {

// The table entry of the element an atom's name begins with; null when
// none fits.
const Radius* ElementOf(const std::string& atomName)
{
    // Names may be padded on the left: " CA" is read from its C.
    std::size_t i = 0;
    while (i < atomName.size() && atomName[i] == ' ')
        ++i;
    if (i == atomName.size() || !std::isalpha(static_cast<unsigned char>(atomName[i])))
        return nullptr;
    std::string one(1, static_cast<char>(std::toupper(static_cast<unsigned char>(atomName[i]))));
    // Only a lowercase second letter makes a two-letter symbol: "Cl1" gives Cl, while "CL1" and
    // "CA" give C.
    std::string two = one;
    if (i + 1 < atomName.size() && std::islower(static_cast<unsigned char>(atomName[i + 1])))
        two += atomName[i + 1];
    // The longer symbol goes first, or chlorine would be taken for carbon. A pair of letters that
    // is not in the table falls back to the first one, so "Ha" gives H.
    for (const std::string& element : {two, one})
        for (const Radius& r : kRadii)
            if (element == r.element)
                return &r;
    return nullptr;
}

} // namespace

double VanDerWaalsRadius(const std::string& atomName)
{
    const Radius* element = ElementOf(atomName);
    return element ? element->radius : kDefaultRadius;
}

bool IsHydrogen(const std::string& atomName)
{
    // The whole symbol is compared, so "He" does not count as hydrogen.
    return ElementSymbol(atomName) == "H";
}

std::string ElementSymbol(const std::string& atomName)
{
    const Radius* element = ElementOf(atomName);
    return element ? element->element : "";
}

// Steps outwards along the bonds: direct comes from the bond list, bonded adds the neighbours of
// those neighbours, and third goes one bond further and drops what bonded already has. In a chain
// 0-1-2-3-4, atom 0 gets direct {1}, bonded {1, 2} and third {3}.
ChainNeighbours FindNeighbours(const polymer& chain)
{
    // The size of the array, not atomCount, so the tables also cover atoms that are still to be
    // grown.
    const int n = static_cast<int>(chain.atoms.size());
    ChainNeighbours near;
    std::vector<std::vector<int>>& direct = near.direct;
    direct.resize(n);
    for (const molrec::rootbond& bond : chain.bonds) {
        // Bonds number atoms from 1, the tables from 0.
        const int i = bond.first - 1, j = bond.second - 1;
        if (i < 0 || j < 0 || i >= n || j >= n || i == j)
            continue;
        direct[i].push_back(j);
        direct[j].push_back(i);
    }
    auto sortUnique = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    near.bonded.resize(n);
    for (int i = 0; i < n; ++i) {
        for (int j : direct[i]) {
            near.bonded[i].push_back(j);
            for (int k : direct[j])
                if (k != i)
                    near.bonded[i].push_back(k);
        }
        // In a ring an atom can be reached by two ways and would be listed twice. The order
        // matters too: bonded and third are searched with binary_search.
        sortUnique(near.bonded[i]);
    }
    near.third.resize(n);
    for (int i = 0; i < n; ++i) {
        const std::vector<int>& bonded = near.bonded[i];
        // Ring atoms count by their shortest way round: in a five-membered ring every other atom
        // is at most two bonds away, so third stays empty there.
        for (int j : bonded)
            for (int k : direct[j])
                if (k != i && !std::binary_search(bonded.begin(), bonded.end(), k))
                    near.third[i].push_back(k);
        sortUnique(near.third[i]);
    }
    return near;
}

CellContacts::CellContacts(double a, double b, double c, const std::vector<polymer>& templates)
    : m_length {a, b, c}
{
    double largest = 0;
    for (const polymer& chain : templates) {
        std::vector<double> radii;
        for (const molrec::rootatom& atom : chain.atoms) {
            radii.push_back(VanDerWaalsRadius(atom.name));
            largest = std::max(largest, radii.back());
        }
        const int n = static_cast<int>(chain.atoms.size());
        ChainNeighbours near = FindNeighbours(chain);
        // This reference stays good while the other two members are moved out; direct itself is
        // moved last, after the anchors have been read from it.
        std::vector<std::vector<int>>& direct = near.direct;
        m_third.push_back(std::move(near.third));
        m_bonded.push_back(std::move(near.bonded));
        std::vector<int> anchor(n, -1);
        for (int i = 0; i < n; ++i)
            if (direct[i].size() == 1)
                anchor[i] = direct[i].front();
        m_anchor.push_back(std::move(anchor));
        m_direct.push_back(std::move(direct));
        m_radii.push_back(std::move(radii));
    }
    // Twice the largest radius bounds the sum of any two, so a contact partner lies in the same
    // grid cell or a neighbouring one. With 1.70 as the largest radius the reach is 2 * 0.8 * 1.70
    // = 2.72, and an axis of 30 gets 11 cells of 2.73; rounding the count down keeps cells at
    // least that wide. A push fraction above both constants would miss pairs. The floor of 1e-3
    // avoids a division by zero when the templates hold no atoms.
    m_reach = std::max(2 * std::max(kContactFraction, kSpreadFraction) * largest, 1e-3);
    for (int k = 0; k < 3; ++k)
        m_cells[k] = m_length[k] > 0 ? std::max(1, static_cast<int>(m_length[k] / m_reach)) : 1;
}

void CellContacts::Wrap(double& x, double& y, double& z) const
{
    // floor also brings negative values into the box: on an axis of 10, -1 becomes 9, where
    // truncation would leave it at -1.
    double* v[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k)
        if (m_length[k] > 0)
            *v[k] -= m_length[k] * std::floor(*v[k] / m_length[k]);
}

double CellContacts::Image(double d, int axis) const
{
    // The difference to the nearest image: on an axis of 10, a difference of 9 becomes -1.
    const double length = m_length[axis];
    return length > 0 ? d - length * std::round(d / length) : d;
}

// Valid only for two atoms of the same chain, which callers check first. The atom itself is tested
// separately because its own bonded list leaves it out.
bool CellContacts::Excluded(int chain, int atom, int other) const
{
    const std::vector<int>& near = m_bonded[chain][atom];
    return atom == other || std::binary_search(near.begin(), near.end(), other);
}

// Calls visit with the index and squared image distance of every site in the surrounding cells.
// There is no cut-off and the querying site itself is included, so each visitor must reject what
// it does not want.
template <class Visit>
void CellContacts::Near(double x, double y, double z, Visit visit) const
{
    Wrap(x, y, z);
    const double p[3] = {x, y, z};
    // The cells to visit along each axis: the site's and its neighbours,
    // each once however few cells the axis has.
    int cells[3][3];
    int counts[3];
    for (int k = 0; k < 3; ++k) {
        const int n = m_cells[k];
        int own = 0;
        // Rounding in Wrap can give exactly the axis length, which would index one cell too far
        // without the clamp.
        if (m_length[k] > 0)
            own = std::clamp(static_cast<int>(p[k] / m_length[k] * n), 0, n - 1);
        // With two cells, both neighbours of cell 0 are cell 1, and its sites would be visited and
        // scored twice. Adding n before the remainder keeps it from going negative: cell 0 of 5
        // has 4 on its left.
        if (n >= 3) {
            cells[k][0] = (own + n - 1) % n;
            cells[k][1] = own;
            cells[k][2] = (own + 1) % n;
            counts[k] = 3;
        } else {
            for (int i = 0; i < n; ++i)
                cells[k][i] = i;
            counts[k] = n;
        }
    }
    for (int i = 0; i < counts[0]; ++i)
        for (int j = 0; j < counts[1]; ++j)
            for (int l = 0; l < counts[2]; ++l) {
                // Must number the cells exactly as Place does.
                const int cell = (cells[0][i] * m_cells[1] + cells[1][j]) * m_cells[2] + cells[2][l];
                for (int s = m_first[cell]; s >= 0; s = m_next[s]) {
                    const Site& site = m_sites[s];
                    const double dx = Image(x - site.x, 0), dy = Image(y - site.y, 1), dz = Image(z - site.z, 2);
                    visit(s, dx * dx + dy * dy + dz * dz);
                }
            }
}

// Rebuilds the grid from nothing. Only copies of the positions are wrapped into the box; the
// chains' own coordinates stay unwrapped, so bonded atoms can be compared directly.
void CellContacts::Place(const std::vector<polymer>& chains, int skip, const std::vector<char>& skipAtoms)
{
    m_sites.clear();
    m_first.assign(static_cast<std::size_t>(m_cells[0]) * m_cells[1] * m_cells[2], -1);
    m_next.clear();
    for (std::size_t p = 0; p < chains.size(); ++p) {
        const polymer& chain = chains[p];
        const double origin[3] = {chain.X * m_length[0], chain.Y * m_length[1], chain.Z * m_length[2]};
        for (int i = 0; i < chain.atomCount; ++i) {
            // Atoms past the end of skipAtoms are placed, and the default skip of -1 matches no
            // chain.
            if (static_cast<int>(p) == skip && i < static_cast<int>(skipAtoms.size()) && skipAtoms[i])
                continue;
            const molrec::rootatom& atom = chain.atoms[i];
            Site site {atom.x + origin[0], atom.y + origin[1], atom.z + origin[2], m_radii[p][i],
                       static_cast<int>(p), i};
            Wrap(site.x, site.y, site.z);
            int index[3];
            const double v[3] = {site.x, site.y, site.z};
            for (int k = 0; k < 3; ++k)
                index[k] = m_length[k] > 0 ? std::clamp(static_cast<int>(v[k] / m_length[k] * m_cells[k]), 0,
                                                        m_cells[k] - 1)
                                           : 0;
            const int cell = (index[0] * m_cells[1] + index[1]) * m_cells[2] + index[2];
            // Puts the site at the head of its cell's list. m_next and m_sites grow together, so
            // one index serves both. A cell that received sites 4 and then 7 has m_first 7,
            // m_next[7] 4 and m_next[4] -1, which ends the list.
            m_next.push_back(m_first[cell]);
            m_first[cell] = static_cast<int>(m_sites.size());
            m_sites.push_back(site);
        }
    }
}

// Positions come from chain and the tables from p, so a trial copy of chain p can be scored
// against the grid. Two marked atoms that are both in the grid meet from either end and count
// twice, unless Place was told to skip them.
double CellContacts::Repulsion(const polymer& chain, int p, const std::vector<char>& atoms) const
{
    const double origin[3] = {chain.X * m_length[0], chain.Y * m_length[1], chain.Z * m_length[2]};
    double energy = 0;
    for (int i = 0; i < chain.atomCount && i < static_cast<int>(atoms.size()); ++i) {
        if (!atoms[i])
            continue;
        const molrec::rootatom& atom = chain.atoms[i];
        const double radius = m_radii[p][i];
        Near(atom.x + origin[0], atom.y + origin[1], atom.z + origin[2], [&](int s, double r2) {
            const Site& site = m_sites[s];
            const double sigma = kContactFraction * (radius + site.radius);
            if (r2 >= sigma * sigma || (site.chain == p && Excluded(p, i, site.atom)))
                return;
            // The term falls to zero at sigma, so the energy has no jump there. For two carbons
            // sigma is 0.75 * 3.40 = 2.55; at a distance of 2.0, q is 6.5025 / 4 - 1 = 0.626 and
            // the pair adds about 3.9e-20. The floor on r2 keeps coinciding atoms finite.
            const double q = sigma * sigma / std::max(r2, 1e-6) - 1;
            energy += kRepulsion * q * q;
        });
    }
    return energy;
}

ClosestContact CellContacts::Closest() const
{
    ClosestContact closest;
    for (std::size_t s = 0; s < m_sites.size(); ++s) {
        const Site& site = m_sites[s];
        Near(site.x, site.y, site.z, [&](int t, double r2) {
            const Site& other = m_sites[t];
            // Taking only later sites counts each pair once and drops the site itself.
            if (t <= static_cast<int>(s) || (other.chain == site.chain && Excluded(site.chain, site.atom, other.atom)))
                return;
            const double distance = std::sqrt(r2);
            const double ratio = distance / (site.radius + other.radius);
            if (ratio < kOverlapFraction) {
                ++closest.overlaps;
            }
            // The count is carried over because the assignment replaces the whole struct. Two
            // carbons 2.0 apart have a ratio of 2.0 / 3.4 = 0.588, an overlap, with a limit of
            // 2.125.
            if (ratio < closest.ratio)
                closest = {site.chain, site.atom, other.chain, other.atom, distance, ratio, closest.overlaps,
                           kOverlapFraction * (site.radius + other.radius)};
        });
    }
    return closest;
}

// Sums the shifts from all contacts first and applies them together. Returns the widest gap found
// before the move, 0 when there is none, which Spread uses to decide when to stop.
double CellContacts::Push(std::vector<polymer>& chains, double fraction)
{
    Place(chains);
    // Every atom is placed, chain after chain: its shift is kept by chain
    // and atom.
    std::vector<std::size_t> offset(chains.size() + 1, 0);
    // Running totals: chains of 3 and 5 atoms give offsets 0, 3 and 8, hence 24 shift components.
    for (std::size_t p = 0; p < chains.size(); ++p)
        offset[p + 1] = offset[p] + static_cast<std::size_t>(std::max(chains[p].atomCount, 0));
    std::vector<double> shift(3 * offset.back(), 0.0);
    double widest = 0;
    for (std::size_t s = 0; s < m_sites.size(); ++s) {
        const Site& site = m_sites[s];
        Near(site.x, site.y, site.z, [&](int t, double r2) {
            const Site& other = m_sites[t];
            const double sigma = fraction * (site.radius + other.radius);
            if (t <= static_cast<int>(s) || r2 >= sigma * sigma)
                return;
            // Unlike Repulsion and Closest, this also passes over pairs three bonds apart.
            if (other.chain == site.chain) {
                const std::vector<int>& third = m_third[site.chain][site.atom];
                if (Excluded(site.chain, site.atom, other.atom) ||
                    std::binary_search(third.begin(), third.end(), other.atom))
                    return;
            }
            double d[3] = {Image(site.x - other.x, 0), Image(site.y - other.y, 1), Image(site.z - other.z, 2)};
            double r = std::sqrt(r2);
            if (r < 1e-9) {
                // Coinciding atoms part along x.
                d[0] = 1, d[1] = d[2] = 0, r = 1;
            }
            // Taken from r2 because r was set to 1 for coinciding atoms, whose gap is the full
            // sigma.
            const double gap = sigma - std::sqrt(r2);
            widest = std::max(widest, gap);
            // An atom of one bond moves with the atom it hangs on: alone, the
            // held bond and angles would pull it back to where it was.
            const int as = m_anchor[site.chain][site.atom], at = m_anchor[other.chain][other.atom];
            auto groupMass = [&](int chain, int atom, int anchor) {
                const double mass = chains[chain].atoms[atom].mass;
                return std::max(anchor < 0 ? mass : mass + chains[chain].atoms[anchor].mass, 1e-3);
            };
            // Shares go by inverse mass. With a gap of 0.4 and groups of mass 12 and 4, the pair
            // parts by 0.2: the lighter moves 0.15 and the heavier 0.05. The floor in groupMass
            // keeps massless atoms from dividing by zero.
            const double ws = 1 / groupMass(site.chain, site.atom, as);
            const double wt = 1 / groupMass(other.chain, other.atom, at);
            // Half the gap per pass: an atom in several contacts is not
            // thrown past them.
            const double move = 0.5 * gap / r / (ws + wt);
            const std::size_t ss = offset[site.chain] + site.atom, tt = offset[other.chain] + other.atom;
            for (int k = 0; k < 3; ++k) {
                shift[3 * ss + k] += move * ws * d[k];
                shift[3 * tt + k] -= move * wt * d[k];
                if (as >= 0)
                    shift[3 * (offset[site.chain] + as) + k] += move * ws * d[k];
                if (at >= 0)
                    shift[3 * (offset[other.chain] + at) + k] -= move * wt * d[k];
            }
        });
    }
    // Applied only now, so that every pair was measured on the positions Place stored and the
    // result does not depend on the order of pairs.
    for (std::size_t p = 0; p < chains.size(); ++p)
        for (int i = 0; i < chains[p].atomCount; ++i) {
            molrec::rootatom& atom = chains[p].atoms[i];
            const std::size_t s = offset[p] + i;
            atom.x += shift[3 * s];
            atom.y += shift[3 * s + 1];
            atom.z += shift[3 * s + 2];
        }
    return widest;
}

// Records the distances and dihedral ranges to keep before anything moves, then pushes and
// restores in two rounds, first at kSpreadFraction and then at kPartFraction. Each round ends by
// restoring, so bonds and angles take precedence and some contacts may remain.
void CellContacts::Spread(std::vector<polymer>& chains)
{
    // The distances of atoms one and two bonds apart as grown.
    struct Held {
        int chain, i, j;
        double length;
    };
    std::vector<Held> held;
    for (std::size_t p = 0; p < chains.size(); ++p) {
        const polymer& chain = chains[p];
        for (int i = 0; i < chain.atomCount; ++i)
            for (int j : m_bonded[p][i]) {
                // Takes each pair once and leaves out atoms not grown yet. Holding the distance
                // across two bonds fixes the angle: sides of 1.54, 1.54 and 2.51 allow only about
                // 109 degrees.
                if (j <= i || j >= chain.atomCount)
                    continue;
                const molrec::rootatom &a = chain.atoms[i], &b = chain.atoms[j];
                held.push_back({static_cast<int>(p), i, j, std::hypot(a.x - b.x, a.y - b.y, a.z - b.z)});
            }
    }
    // The dihedrals of heavy end atoms about bonds of two sp3 atoms stay
    // within kSpreadTorsion of their grown angle: the distance of the end
    // atoms, d² = C - D cos φ for fixed bonds and angles, is held between
    // its values at the two limits, so that spreading bends no staggered
    // bond into an eclipsed one.
    struct Range {
        int chain, i, j;
        double low, high;
    };
    std::vector<Range> ranges;
    for (std::size_t p = 0; p < chains.size(); ++p) {
        const polymer& chain = chains[p];
        const std::vector<std::vector<int>>& direct = m_direct[p];
        auto at = [&](int i) { return molrec::Vec {chain.atoms[i].x, chain.atoms[i].y, chain.atoms[i].z}; };
        for (int a = 0; a < chain.atomCount; ++a) {
            // Four bonds in the template mark an sp3 atom, even if some of its neighbours are not
            // grown yet.
            if (direct[a].size() != 4)
                continue;
            for (int b : direct[a]) {
                if (b <= a || b >= chain.atomCount || direct[b].size() != 4)
                    continue;
                for (int i : direct[a])
                    for (int j : direct[b]) {
                        if (i == b || j == a || i >= chain.atomCount || j >= chain.atomCount ||
                            IsHydrogen(chain.atoms[i].name) || IsHydrogen(chain.atoms[j].name))
                            continue;
                        const molrec::Vec ai = at(i) - at(a), ab = at(b) - at(a), ba = at(a) - at(b),
                                          bj = at(j) - at(b);
                        const double r1 = molrec::Norm(ai), r2 = molrec::Norm(ab), r3 = molrec::Norm(bj);
                        if (r1 <= 0 || r2 <= 0 || r3 <= 0)
                            continue;
                        const double c1 = molrec::Dot(ai, ab) / (r1 * r2), c2 = molrec::Dot(ba, bj) / (r2 * r3);
                        // This is D of the formula above, 2 r1 r3 sin(angle at a) sin(angle at b);
                        // the max guards the root against a cosine rounded just past 1.
                        const double d = 2 * r1 * r3 * std::sqrt(std::max(0.0, 1 - c1 * c1)) *
                                         std::sqrt(std::max(0.0, 1 - c2 * c2));
                        // The sign can go because the distance depends only on cos φ.
                        const double phi = std::fabs(
                            DihedralAngle(chain.atoms[i], chain.atoms[a], chain.atoms[b], chain.atoms[j]));
                        const molrec::Vec ij = at(j) - at(i);
                        // C follows from the present distance, as d² + D cos φ.
                        const double c = molrec::Dot(ij, ij) + d * std::cos(phi);
                        // Between 0 and π the distance grows with the angle, so the lower limit
                        // gives the shorter distance. A grown 60 degrees may range from 35 to 85,
                        // and 180 from 155 to 180.
                        const double lo = std::max(0.0, phi - kSpreadTorsion), hi = std::min(kPi, phi + kSpreadTorsion);
                        ranges.push_back({static_cast<int>(p), i, j, std::sqrt(std::max(0.0, c - d * std::cos(lo))),
                                          std::sqrt(std::max(0.0, c - d * std::cos(hi)))});
                    }
            }
        }
    }
    // Moves a and b along their line, the lighter more, to distance length.
    auto pull = [&](molrec::rootatom& a, molrec::rootatom& b, double length) {
        // Removes the whole error at once. A bond of 1.20 held at 1.10 between masses 12 and 1
        // moves the heavy atom by 0.008 and the light one by 0.092.
        const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Coinciding atoms give no direction to move along; they are left in place and report no
        // error.
        if (r < 1e-12)
            return 0.0;
        const double wa = 1 / std::max(a.mass, 1e-3), wb = 1 / std::max(b.mass, 1e-3);
        const double f = (r - length) / r / (wa + wb);
        a.x += f * wa * d[0], a.y += f * wa * d[1], a.z += f * wa * d[2];
        b.x -= f * wb * d[0], b.y -= f * wb * d[1], b.z -= f * wb * d[2];
        return std::fabs(r - length);
    };
    // Returns the largest error of a held distance before the sweep.
    auto hold = [&]() {
        // Each pull acts on atoms already moved by earlier ones and can disturb distances just
        // set, so one sweep is not enough and callers repeat it.
        double worst = 0;
        for (const Held& h : held)
            worst = std::max(worst, pull(chains[h.chain].atoms[h.i], chains[h.chain].atoms[h.j], h.length));
        for (const Range& g : ranges) {
            molrec::rootatom &a = chains[g.chain].atoms[g.i], &b = chains[g.chain].atoms[g.j];
            const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            const double r2 = dx * dx + dy * dy + dz * dz;
            // Inside its range a dihedral is free to turn; outside it is pulled only to the nearer
            // limit.
            if (r2 < g.low * g.low)
                worst = std::max(worst, pull(a, b, g.low));
            else if (r2 > g.high * g.high)
                worst = std::max(worst, pull(a, b, g.high));
        }
        return worst;
    };
    for (int pass = 0; pass < kSpreadPasses; ++pass) {
        if (Push(chains, kSpreadFraction) < 1e-3)
            break;
        // Ten sweeps restore the distances only roughly, which is enough between pushes; the loop
        // after this one settles them.
        for (int sweep = 0; sweep < 10; ++sweep)
            hold();
    }
    // The work happens in the condition. hold reports the error before its sweep, so the atoms end
    // closer than the tolerance tested, unless the 1000 sweeps run out first.
    for (int sweep = 0; sweep < 1000 && hold() > 1e-7; ++sweep) {
    }
    for (int pass = 0; pass < kSpreadPasses; ++pass) {
        if (Push(chains, kPartFraction) < 1e-3)
            break;
        for (int sweep = 0; sweep < kHoldSweeps && hold() > 1e-5; ++sweep) {
        }
    }
    // The last push has disturbed the held distances again, even when its gap was small enough to
    // stop.
    for (int sweep = 0; sweep < 1000 && hold() > 1e-7; ++sweep) {
    }
    // Push and hold moved atoms after the last Place, so the grid is rebuilt for a following
    // Closest or Repulsion.
    Place(chains);
}

} // namespace velt::cellpack
