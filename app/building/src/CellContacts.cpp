#include "VeltBuilding/CellContacts.h"

#include "VeltDB/DbMolecule.h"
#include "VeltDB/TblAtom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

using velt::base::Vertex3D;

namespace velt::building {

namespace {

constexpr double kDefaultRadius = 1.7; // Å, carbon's
constexpr int kMaxBins = 64; // per axis
// Bondi's hydrogen is 1.20 Å, every other element's radius is larger.
constexpr double kHydrogenRadius = 1.25;
// e: a hydrogen this positive is bonded to O, N or F (water's 0.42, an
// alkane's 0.06).
constexpr double kPolarHydrogen = 0.2;

// Bondi's radii (Å) by atomic number; 0 where he gives none.
constexpr double kBondi[] = {
    1.20, 1.40, // H, He
    1.82, 0.00, 0.00, 1.70, 1.55, 1.52, 1.47, 1.54, // Li … Ne
    2.27, 1.73, 0.00, 2.10, 1.80, 1.80, 1.75, 1.88, // Na … Ar
    2.75, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 1.63, 1.40, 1.39, // K … Zn
    1.87, 0.00, 1.85, 1.90, 1.85, 2.02, // Ga … Kr
    0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 1.63, 1.72, 1.58, // Rb … Cd
    1.93, 2.17, 0.00, 2.06, 1.98, 2.16, // In … Xe
    0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, // Cs … Lu
    0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 1.75, 1.66, 1.55, // Hf … Hg
    1.96, 2.02, // Tl, Pb
    0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 1.86, // Bi … U
};
static_assert(std::size(kBondi) == 92);

Vertex3D Wrapped(const Vertex3D& f)
{
    const auto wrap = [](double v) {
        v -= std::floor(v);
        return v >= 1.0 ? 0.0 : v;
    };
    return Vertex3D(wrap(f.x), wrap(f.y), wrap(f.z));
}

// The nearest image of a difference of two wrapped fractions.
inline double Nearest(double d)
{
    return d > 0.5 ? d - 1.0 : d < -0.5 ? d + 1.0 : d;
}

} // namespace

double VanDerWaalsRadius(const char* atomName)
{
    using velt::db::TblAtom;
    int z = TblAtom::GetAtomicNumber(atomName);
    // A force field's name the table does not know, such as HO for a
    // hydroxyl hydrogen, stands for the element of its capital, as the
    // engine reads it.
    if ((z < 1 || z > TblAtom::kFirstUserSlot) && atomName && std::isupper(static_cast<unsigned char>(atomName[0])) &&
        !std::islower(static_cast<unsigned char>(atomName[1])))
        z = TblAtom::GetAtomicNumber(std::string(1, atomName[0]).c_str());
    if (z == 104 || z == 105) // deuterium, tritium
        z = 1;
    if (z >= 1 && z <= static_cast<int>(std::size(kBondi)) && kBondi[z - 1] > 0.0)
        return kBondi[z - 1];
    return kDefaultRadius;
}

std::vector<double> VanDerWaalsRadii(const velt::db::DbMolecule& molecule)
{
    std::vector<double> radii;
    radii.reserve(static_cast<size_t>(molecule.GetAtomCount()));
    for (int i = 0; i < molecule.GetAtomCount(); ++i)
        radii.push_back(VanDerWaalsRadius(molecule.GetAtomAt(i)->GetName()));
    return radii;
}

ContactGrid::ContactGrid(const double h[3][3], double largestRadius)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_h[i][j] = h[i][j];
    m_orthogonal = h[0][1] == 0.0 && h[0][2] == 0.0 && h[1][0] == 0.0 && h[1][2] == 0.0 && h[2][0] == 0.0 &&
                   h[2][1] == 0.0;
    // Bins at least one contact distance wide: the neighbours of an atom lie
    // in its own bin and the adjacent ones.
    const Vertex3D col[3] = {{h[0][0], h[1][0], h[2][0]}, {h[0][1], h[1][1], h[2][1]}, {h[0][2], h[1][2], h[2][2]}};
    const double volume = std::fabs(Vertex3D::CalcScalarProduct(col[0], Vertex3D::CalcVectorProduct(col[1], col[2])));
    const double reach = 2.0 * kContactFraction * largestRadius;
    for (int a = 0; a < 3; ++a) {
        const double area = Vertex3D::CalcVectorProduct(col[(a + 1) % 3], col[(a + 2) % 3]).GetAbsolute();
        const double height = area > 0.0 ? volume / area : 0.0;
        m_height[a] = height;
        const double n = reach > 0.0 ? std::floor(height / reach) : 1.0;
        m_n[a] = std::isfinite(n) ? static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxBins))) : 1;
    }
    m_bins.resize(static_cast<size_t>(m_n[0] * m_n[1] * m_n[2]));
}

int ContactGrid::BinOf(const Vertex3D& wrapped, int axis) const
{
    const double v = axis == 0 ? wrapped.x : axis == 1 ? wrapped.y : wrapped.z;
    return std::min(static_cast<int>(v * m_n[axis]), m_n[axis] - 1);
}

double ContactGrid::Intrusion(const Vertex3D& f, double radius, double charge, int skip, bool stop) const
{
    const double(&h)[3][3] = m_h;
    double sum = 0.0;
    const Vertex3D w = Wrapped(f);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const int b = BinOf(w, a);
        if (m_n[a] < 3)
            lo[a] = 0, hi[a] = m_n[a] - 1;
        else
            lo[a] = b - 1, hi[a] = b + 1;
    }
    for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int k = lo[2]; k <= hi[2]; ++k) {
                const int bi = (i + m_n[0]) % m_n[0], bj = (j + m_n[1]) % m_n[1], bk = (k + m_n[2]) % m_n[2];
                const std::vector<Entry>& bin = m_bins[static_cast<size_t>((bi * m_n[1] + bj) * m_n[2] + bk)];
                // Plain pointers and arithmetic: this is the builders' inner loop.
                for (const Entry *e = bin.data(), *end = e + bin.size(); e != end; ++e) {
                    if (skip >= 0 && e->owner == skip)
                        continue;
                    const bool bond = (radius < kHydrogenRadius && charge >= kPolarHydrogen && e->charge < 0.0) ||
                                      (e->radius < kHydrogenRadius && e->charge >= kPolarHydrogen && charge < 0.0);
                    const double limit = (bond ? kHydrogenBondFraction : kContactFraction) * (radius + e->radius);
                    const double dx = Nearest(w.x - e->fx), dy = Nearest(w.y - e->fy), dz = Nearest(w.z - e->fz);
                    if (m_orthogonal) {
                        const double cx = h[0][0] * dx, cy = h[1][1] * dy, cz = h[2][2] * dz;
                        const double d2 = cx * cx + cy * cy + cz * cz;
                        if (d2 < limit * limit) {
                            const double gap = limit - std::sqrt(d2);
                            sum += std::max(gap * gap, 1e-300);
                            if (stop)
                                return sum;
                        }
                        continue;
                    }
                    // A skewed cell can hide the nearest image one cell further.
                    const int reach = 1;
                    for (int x = -reach; x <= reach; ++x)
                        for (int y = -reach; y <= reach; ++y)
                            for (int z = -reach; z <= reach; ++z) {
                                const double sx = dx + x, sy = dy + y, sz = dz + z;
                                const double cx = h[0][0] * sx + h[0][1] * sy + h[0][2] * sz;
                                const double cy = h[1][0] * sx + h[1][1] * sy + h[1][2] * sz;
                                const double cz = h[2][0] * sx + h[2][1] * sy + h[2][2] * sz;
                                const double d2 = cx * cx + cy * cy + cz * cz;
                                if (d2 < limit * limit) {
                                    const double gap = limit - std::sqrt(d2);
                                    // A gap of 0 left by rounding still counts.
                                    sum += std::max(gap * gap, 1e-300);
                                    if (stop)
                                        return sum;
                                }
                            }
                }
            }
    return sum;
}

bool ContactGrid::Fits(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
                       const std::vector<double>& charges, int skip) const
{
    for (size_t i = 0; i < fractions.size(); ++i)
        if (Intrusion(fractions[i], radii[i], i < charges.size() ? charges[i] : 0.0, skip, true) > 0.0)
            return false;
    return true;
}

double ContactGrid::Overlap(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
                            const std::vector<double>& charges, int skip) const
{
    double sum = 0.0;
    for (size_t i = 0; i < fractions.size(); ++i)
        sum += Intrusion(fractions[i], radii[i], i < charges.size() ? charges[i] : 0.0, skip, false);
    return sum;
}

size_t ContactGrid::BinIndex(const Vertex3D& wrapped) const
{
    return static_cast<size_t>((BinOf(wrapped, 0) * m_n[1] + BinOf(wrapped, 1)) * m_n[2] + BinOf(wrapped, 2));
}

void ContactGrid::Add(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
                      const std::vector<double>& charges, int owner)
{
    for (size_t i = 0; i < fractions.size(); ++i) {
        const Vertex3D w = Wrapped(fractions[i]);
        const size_t bin = BinIndex(w);
        m_bins[bin].push_back({w.x, w.y, w.z, radii[i], i < charges.size() ? charges[i] : 0.0, owner});
        m_added.push_back(bin);
    }
}

void ContactGrid::Remove(const std::vector<Vertex3D>& fractions, int owner)
{
    for (const Vertex3D& f : fractions) {
        std::vector<Entry>& bin = m_bins[BinIndex(Wrapped(f))];
        bin.erase(std::remove_if(bin.begin(), bin.end(), [&](const Entry& e) { return e.owner == owner; }), bin.end());
    }
    m_added.clear();
}

double ContactGrid::PairEnergy(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
                               const std::vector<double>& charges, double cutoff, int skip) const
{
    // kcal/mol Å per e².
    constexpr double kCoulomb = 332.06371;
    // kcal/mol: four times a small atom's well depth.
    constexpr double kWall = 0.6;
    constexpr double kDamping = 0.25; // 1/Å
    const double shift = std::erfc(kDamping * cutoff) / cutoff;
    const double cutoff2 = cutoff * cutoff;
    const double(&h)[3][3] = m_h;
    int span[3];
    for (int a = 0; a < 3; ++a)
        span[a] = m_height[a] > 0.0 ? static_cast<int>(std::ceil(cutoff / (m_height[a] / m_n[a]))) : 0;
    double energy = 0.0;
    for (size_t n = 0; n < fractions.size(); ++n) {
        const double charge = n < charges.size() ? charges[n] : 0.0;
        const bool heavy = radii[n] >= kHydrogenRadius;
        const Vertex3D w = Wrapped(fractions[n]);
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            const int b = BinOf(w, a);
            // Every bin once, however few the axis has.
            if (2 * span[a] + 1 >= m_n[a])
                lo[a] = 0, hi[a] = m_n[a] - 1;
            else
                lo[a] = b - span[a], hi[a] = b + span[a];
        }
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    const int bi = (i + m_n[0]) % m_n[0], bj = (j + m_n[1]) % m_n[1], bk = (k + m_n[2]) % m_n[2];
                    const std::vector<Entry>& bin = m_bins[static_cast<size_t>((bi * m_n[1] + bj) * m_n[2] + bk)];
                    for (const Entry *e = bin.data(), *end = e + bin.size(); e != end; ++e) {
                        const bool heavyPair = heavy && e->radius >= kHydrogenRadius;
                        if ((skip >= 0 && e->owner == skip) || (charge * e->charge == 0.0 && !heavyPair))
                            continue;
                        const double dx = Nearest(w.x - e->fx), dy = Nearest(w.y - e->fy),
                                     dz = Nearest(w.z - e->fz);
                        const double cx = h[0][0] * dx + h[0][1] * dy + h[0][2] * dz;
                        const double cy = h[1][0] * dx + h[1][1] * dy + h[1][2] * dz;
                        const double cz = h[2][0] * dx + h[2][1] * dy + h[2][2] * dz;
                        const double r2 = cx * cx + cy * cy + cz * cz;
                        if (!(r2 < cutoff2 && r2 > 0.0))
                            continue;
                        const double r = std::sqrt(r2);
                        // Damped and shifted to 0 at the cut-off, so that
                        // a molecule cut through by it adds no spurious term.
                        energy += kCoulomb * charge * e->charge * (std::erfc(kDamping * r) / r - shift);
                        if (heavyPair) {
                            const double q = (radii[n] + e->radius) / r;
                            const double q6 = q * q * q * q * q * q;
                            energy += kWall * q6 * q6;
                        }
                    }
                }
    }
    return energy;
}

void ContactGrid::Undo(size_t count)
{
    for (; count > 0 && !m_added.empty(); --count) {
        m_bins[m_added.back()].pop_back();
        m_added.pop_back();
    }
}

bool ContactGrid::TryAdd(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii)
{
    if (!Fits(fractions, radii))
        return false;
    Add(fractions, radii);
    return true;
}

} // namespace velt::building
