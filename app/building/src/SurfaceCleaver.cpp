#include "VeltBuilding/SurfaceCleaver.h"

#include "VeltBS/Calc.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbZep.h"
#include "VeltDocument/CZepDoc.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using velt::base::Calc;
using velt::base::Vertex3D;
using velt::db::DbAtomV;
using velt::db::DbCell;
using velt::db::DbMolCrystal;
using velt::db::DbMolecule;
using velt::db::KesDbMolCrystal;
using velt::db::POSITION;

namespace velt::building {

namespace {

constexpr const char* kIndexChars = "+-0123456789";
// Beyond this many lattice shifts along an axis the search box is refused:
// its bounds would not fit an int.
constexpr double kMaxShift = 1e8;

bool Equal(double a, double b)
{
    return Calc::Neighbor(a, b) != 0;
}

// One index at text: the longest run of index characters read as an integer.
bool ReadIndex(const char*& text, int& value)
{
    const std::size_t n = std::strspn(text, kIndexChars);
    if (n == 0)
        return false;
    const std::string run(text, n);
    text += n;
    errno = 0;
    // What strtol does not take ("+-1", "1-2" after "1") is ignored, as atol would.
    const long v = std::strtol(run.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < -INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool SkipSeparator(const char*& text)
{
    const std::size_t n = std::strcspn(text, kIndexChars);
    text += n;
    return n > 0;
}

Vertex3D Mul(const double m[3][3], const Vertex3D& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The right-handed rotation by degrees about axis (not necessarily unit).
void Rotation(Vertex3D axis, double degrees, double r[3][3])
{
    axis.Normalize();
    const double t = degrees * M_PI / 180.0;
    const double c = std::cos(t), s = std::sin(t), u = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    const double m[3][3] = {{c + x * x * u, x * y * u - z * s, x * z * u + y * s},
                            {y * x * u + z * s, c + y * y * u, y * z * u - x * s},
                            {z * x * u - y * s, z * y * u + x * s, c + z * z * u}};
    std::memcpy(r, m, sizeof m);
}

void Identity(double r[3][3])
{
    const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(r, m, sizeof m);
}

// The lattice shifts whose images can fall into the slab: the floors of the
// eight corners of Q and Q + T along each axis.
bool SearchBox(const Vertex3D Q[4], const Vertex3D& T, int lo[3], int hi[3])
{
    double mins[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, maxs[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 8; ++i) {
        const Vertex3D p = i < 4 ? Q[i] : Q[i - 4] + T;
        const double c[3] = {std::floor(p.x), std::floor(p.y), std::floor(p.z)};
        for (int a = 0; a < 3; ++a) {
            mins[a] = std::fmin(mins[a], c[a]);
            maxs[a] = std::fmax(maxs[a], c[a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        if (!(std::fabs(mins[a]) <= kMaxShift && std::fabs(maxs[a]) <= kMaxShift))
            return false;
        lo[a] = static_cast<int>(mins[a]);
        hi[a] = static_cast<int>(maxs[a]);
    }
    return true;
}

// The search box for one stored position p: the box holds the shifts for a
// position inside the cell, so a position stored whole cells away (unwrapped)
// has the box moved back by those cells. A position within round-off of a
// cell face (−1e-18 for 0) may belong to the cell on either side, so the box
// covers the shifts of both. False for a position beyond any box.
bool BoxFor(const Vertex3D& p, const int lo[3], const int hi[3], int from[3], int to[3])
{
    constexpr double kRoundOff = 1e-6;
    const double v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
        const double below = std::floor(v[a] - kRoundOff), above = std::floor(v[a] + kRoundOff);
        if (!(std::fabs(below) <= kMaxShift && std::fabs(above) <= kMaxShift))
            return false;
        from[a] = lo[a] - static_cast<int>(above);
        to[a] = hi[a] - static_cast<int>(below);
    }
    return true;
}

// The shifts k of [lo, hi] for which base + k·step can lie in the closed
// unit cube (with room for the tolerance): a superset of those the
// membership test takes, so the search along one line stays short.
bool LineRange(const Vertex3D& base, const Vertex3D& step, int lo, int hi, int& from, int& to)
{
    constexpr double kRoom = 1e-5;
    double kMin = lo, kMax = hi;
    const double b[3] = {base.x, base.y, base.z}, d[3] = {step.x, step.y, step.z};
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(d[c]) < 1e-12) {
            if (b[c] < -kRoom || b[c] > 1.0 + kRoom)
                return false;
            continue;
        }
        double t0 = (-kRoom - b[c]) / d[c], t1 = (1.0 + kRoom - b[c]) / d[c];
        if (t0 > t1)
            std::swap(t0, t1);
        kMin = std::fmax(kMin, std::floor(t0) - 1.0);
        kMax = std::fmin(kMax, std::ceil(t1) + 1.0);
    }
    if (!(kMin <= kMax))
        return false;
    from = static_cast<int>(kMin);
    to = static_cast<int>(kMax);
    return true;
}

// x, y with a·x + b·y = gcd(a, b) ≥ 0.
long long ExtendedGcd(long long a, long long b, long long& x, long long& y)
{
    if (b == 0) {
        x = a < 0 ? -1 : 1, y = 0;
        return std::llabs(a);
    }
    long long x1, y1;
    const long long g = ExtendedGcd(b, a % b, x1, y1);
    x = y1, y = x1 - (a / b) * y1;
    return g;
}

// The two shortest lattice translations u, v of the plane (h k l), with an
// angle of at most 90° between them: a basis of the plane's lattice,
// Gauss-reduced in the metric of H.
void PlaneTranslations(int h, int k, int l, const double (*H)[3], Vertex3D& u, Vertex3D& v)
{
    if (const int common = Calc::Gcd(Calc::Gcd(h, k), l); common > 1)
        h /= common, k /= common, l /= common;
    // (g, −h·p, −h·q) and (0, l, −k)/g, with p·k + q·l = g = gcd(k, l),
    // span the integer solutions of h·x + k·y + l·z = 0: their cross
    // product is (h, k, l) itself.
    if (k == 0 && l == 0) {
        u = {0, 1, 0}, v = {0, 0, 1};
    } else {
        long long p, q;
        const long long g = ExtendedGcd(k, l, p, q);
        u = Vertex3D(static_cast<double>(g), static_cast<double>(-h * p), static_cast<double>(-h * q));
        v = Vertex3D(0.0, static_cast<double>(l / g), static_cast<double>(-k / g));
    }
    const auto cartesian = [H](const Vertex3D& f) { return H ? Mul(H, f) : f; };
    const auto dot = [&](const Vertex3D& x, const Vertex3D& y) {
        return Vertex3D::CalcScalarProduct(cartesian(x), cartesian(y));
    };
    for (int round = 0; round < 200; ++round) {
        if (dot(u, u) > dot(v, v))
            std::swap(u, v);
        const double m = std::round(dot(u, v) / dot(u, u));
        if (m == 0.0 || !std::isfinite(m))
            break;
        Vertex3D mu = u;
        mu *= m;
        v = v - mu;
    }
    if (dot(u, v) < 0.0)
        v *= -1.0;
}

} // namespace

bool SurfaceCleaver::ParseMiller(const char* text, int& h, int& k, int& l)
{
    if (!text || std::strlen(text) < 5)
        return false;
    int v[3];
    if (!ReadIndex(text, v[0]) || !SkipSeparator(text) || !ReadIndex(text, v[1]) || !SkipSeparator(text) ||
        !ReadIndex(text, v[2]))
        return false;
    if (v[0] == 0 && v[1] == 0 && v[2] == 0)
        return false;
    if (v[0] != 1 && v[1] != 1 && v[2] != 1) {
        const int g = Calc::Gcd(Calc::Gcd(v[0], v[1]), v[2]);
        for (int& x : v)
            x /= g;
    }
    h = v[0], k = v[1], l = v[2];
    return true;
}

int SurfaceCleaver::CalcPlane(int h, int k, int l, double a, double b, Vertex3D P[4], Vertex3D Q[4],
                              const double (*H)[3])
{
    for (int i = 0; i < 4; ++i)
        P[i].Zero(), Q[i].Zero();
    if (h == 0 && k == 0 && l == 0)
        return 0;
    const double rh = h ? 1.0 / h : 0.0, rk = k ? 1.0 / k : 0.0, rl = l ? 1.0 / l : 0.0;
    Vertex3D p0, A, B;
    const bool unitIndices = std::abs(h) <= 1 && std::abs(k) <= 1 && std::abs(l) <= 1;
    if (h && k && l)
        p0 = {0, 0, rl}, A = {rh, 0, -rl}, B = {0, rk, -rl};
    else if (h && k)
        p0 = {rh, 0, 0}, A = {-rh, rk, 0}, B = {0, 0, 1};
    else if (h && l)
        p0 = {0, 0, rl}, A = {rh, 0, -rl}, B = {0, 1, 0};
    else if (h)
        p0 = {rh, 0, 0}, A = {0, 1, 0}, B = {0, 0, 1};
    else if (k && l)
        p0 = {0, rk, 0}, A = {0, -rk, rl}, B = {1, 0, 0};
    else if (k)
        p0 = {0, rk, 0}, A = {0, 0, 1}, B = {1, 0, 0};
    else
        p0 = {0, 0, rl}, A = {1, 0, 0}, B = {0, 1, 0};
    if (!unitIndices)
        PlaneTranslations(h, k, l, H, A, B);
    Vertex3D aA = A, bB = B;
    aA *= a;
    bB *= b;
    P[0] = p0, P[1] = p0 + A, P[2] = p0 + A + B, P[3] = p0 + B;
    Q[0] = p0, Q[1] = p0 + aA, Q[2] = p0 + aA + bB, Q[3] = p0 + bB;
    return 4;
}

int SurfaceCleaver::CalcPlaneAt(int h, int k, int l, double a, double b, Vertex3D P[4], Vertex3D Q[4],
                                Vertex3D origin, const double (*H)[3])
{
    if (!CalcPlane(h, k, l, a, b, P, Q, H))
        return 0;
    const Vertex3D d = origin - Q[0];
    for (int i = 0; i < 4; ++i)
        Q[i] += d;
    return 4;
}

bool SurfaceCleaver::CalcSlab(const double H[3][3], const double Hinv[3][3], Vertex3D Q[4], Vertex3D P[4],
                              Vertex3D& T)
{
    int h, k, l;
    if (!ParseMiller(m_miller, h, k, l))
        return false;
    if (m_aMult == 0.0 || m_bMult == 0.0 || m_layers == 0.0)
        return false;
    if (!std::isfinite(m_aMult) || !std::isfinite(m_bMult) || !std::isfinite(m_layers))
        return false;
    if (m_originMode == 0) {
        if (!CalcPlane(h, k, l, m_aMult, m_bMult, P, Q, H))
            return false;
        m_origin = Q[0];
        m_layerShift = 0.0;
    } else if (!CalcPlaneAt(h, k, l, m_aMult, m_bMult, P, Q, m_origin, H)) {
        return false;
    }

    // The vector from the coordinate origin's side to the plane, reversed and
    // scaled by the layer count: its length is c·d(hkl).
    Vertex3D t[3] = {Mul(H, P[0]), Mul(H, P[1]), Mul(H, P[3])};
    Vertex3D n;
    n.NormalVector(t);
    Vertex3D w = t[0];
    w *= m_layers;
    Vertex3D cart;
    const double n2 = n.GetAbsolute2();
    if (n2 != 0.0) {
        cart = n;
        cart *= -Vertex3D::CalcScalarProduct(w, n) / n2;
    }
    T = Mul(Hinv, cart);

    // (Q1 − Q0, Q3 − Q0, −T) right-handed.
    const Vertex3D e = Vertex3D::CalcVectorProduct(Q[1] - Q[0], Q[3] - Q[0]);
    if (Vertex3D::CalcScalarProduct(e, T) > 0.0) {
        std::swap(P[1], P[3]);
        std::swap(Q[1], Q[3]);
    }
    if (m_originMode != 0 && m_layerShift != 0.0) {
        Vertex3D y = T;
        y *= -m_layerShift / m_layers;
        for (int i = 0; i < 4; ++i)
            Q[i] += y;
    }
    return true;
}

bool SurfaceCleaver::CalcNewCell(const Vertex3D Q[4], Vertex3D T, const double H[3][3], DbCell& cell,
                                 double M[3][3]) const
{
    const Vertex3D cu = Mul(H, Q[1] - Q[0]), cv = Mul(H, Q[3] - Q[0]);
    Vertex3D w = T;
    w *= -1.0;
    const Vertex3D cw = Mul(H, w);
    const DbCell result(cu.GetAbsolute(), cv.GetAbsolute(), cw.GetAbsolute(), 90.0, 90.0,
                        Vertex3D::CalcAngle(cu, cv));
    double hNew[3][3], hNewInv[3][3];
    if (!result.GetHmatrix(hNew) || Calc::InverseMatrix(hNew, hNewInv) != 0)
        return false;

    // R1 turns Cu onto +x, R2 then turns Cw onto +z (about x, since Cw ⟂ Cu).
    double r1[3][3], r2[3][3], r[3][3];
    const Vertex3D xAxis(cu.GetAbsolute(), 0.0, 0.0);
    if (Equal(cu.y, 0.0) && Equal(cu.z, 0.0))
        Identity(r1);
    else
        Rotation(Vertex3D::CalcVectorProduct(cu, xAxis), Vertex3D::CalcAngle(cu, xAxis), r1);
    const Vertex3D v = Mul(r1, cw);
    const Vertex3D zAxis(0.0, 0.0, cw.GetAbsolute());
    if (Equal(v.x, 0.0) && Equal(v.y, 0.0))
        Identity(r2);
    else
        Rotation(Vertex3D::CalcVectorProduct(v, zAxis), Vertex3D::CalcAngle(v, zAxis), r2);
    Calc::MultMatrix(r2, r1, r);
    Calc::MultMatrix(hNewInv, r, M);
    cell = result;
    return true;
}

bool SurfaceCleaver::IsInsideNewCell(const Vertex3D& f) const
{
    const double lower = m_boundary ? 1.0 : 0.0, upper = m_boundary ? 0.0 : 1.0;
    if (Equal(f.x, 1.0) || Equal(f.y, 1.0) || Equal(f.z, upper))
        return false;
    const auto open = [](double v) { return v > 0.0 && v < 1.0; };
    return (Equal(f.x, 0.0) || open(f.x)) && (Equal(f.y, 0.0) || open(f.y)) && (Equal(f.z, lower) || open(f.z));
}

std::unique_ptr<KesDbMolCrystal> SurfaceCleaver::BuildSlab(const DbMolCrystal& source)
{
    double H[3][3], Hinv[3][3];
    if (!source.GetHmatrix(H) || !source.GetInverseHmatrix(Hinv))
        return nullptr;
    Vertex3D Q[4], P[4], T;
    if (!CalcSlab(H, Hinv, Q, P, T))
        return nullptr;
    const Vertex3D O = Mul(H, Q[0] + T);
    DbCell cell;
    double M[3][3];
    if (!CalcNewCell(Q, T, H, cell, M))
        return nullptr;
    int lo[3], hi[3];
    if (!SearchBox(Q, T, lo, hi))
        return nullptr;

    auto slab = std::make_unique<KesDbMolCrystal>();
    static_cast<DbCell&>(*slab) = DbCell(cell.a, cell.b, cell.c, 90.0, 90.0, cell.gamma);

    // New fractions of an old fraction p shifted by L: A·(p + L) + c.
    double A[3][3];
    Calc::MultMatrix(M, H, A);
    Vertex3D c = Mul(M, O);
    c *= -1.0;
    const auto place = [&](const Vertex3D& p, int i, int j, int k) {
        return Mul(A, Vertex3D(p.x + i, p.y + j, p.z + k)) + c;
    };
    // The shifts along the third axis move an image along one line.
    const Vertex3D step(A[0][2], A[1][2], A[2][2]);
    const auto along = [&](const Vertex3D& base, int k) {
        return Vertex3D(base.x + k * step.x, base.y + k * step.y, base.z + k * step.z);
    };

    // Free atoms join the first unbonded molecule of their element's name.
    std::map<std::string, DbMolecule*> groups;
    const auto groupOf = [&](const DbAtomV& atom) {
        CString name = atom.GetName();
        name.TrimRight();
        DbMolecule*& g = groups[std::string(name.GetString())];
        if (!g) {
            g = slab->CreateDbMolecule(name);
            slab->AppendMol(g);
        }
        return g;
    };

    POSITION pos = source.GetMolHeadPosition();
    while (pos) {
        const DbMolecule* mol = source.GetMolNext(pos);
        if (mol->GetBondCount() > 0) {
            const Vertex3D c0 = mol->GetCenterOfMass();
            int first[3], last[3];
            if (!BoxFor(c0, lo, hi, first, last))
                continue;
            for (int i = first[0]; i <= last[0]; ++i)
                for (int j = first[1]; j <= last[1]; ++j) {
                    const Vertex3D base = place(c0, i, j, 0);
                    int from, to;
                    if (!LineRange(base, step, first[2], last[2], from, to))
                        continue;
                    for (int k = from; k <= to; ++k) {
                        if (!IsInsideNewCell(along(base, k)))
                            continue;
                        auto* copy = static_cast<DbMolecule*>(mol->Copy());
                        POSITION at = copy->GetAtomHeadPosition();
                        while (at) {
                            DbAtomV* atom = copy->GetAtomNext(at);
                            atom->position = place(atom->position, i, j, k);
                        }
                        slab->AppendMol(copy);
                    }
                }
            continue;
        }
        POSITION at = mol->GetAtomHeadPosition();
        while (at) {
            const DbAtomV* atom = mol->GetAtomNext(at);
            DbMolecule* group = nullptr;
            int first[3], last[3];
            if (!BoxFor(atom->position, lo, hi, first, last))
                continue;
            for (int i = first[0]; i <= last[0]; ++i)
                for (int j = first[1]; j <= last[1]; ++j) {
                    const Vertex3D base = place(atom->position, i, j, 0);
                    int from, to;
                    if (!LineRange(base, step, first[2], last[2], from, to))
                        continue;
                    for (int k = from; k <= to; ++k) {
                        const Vertex3D f = along(base, k);
                        if (!IsInsideNewCell(f))
                            continue;
                        auto* copy = static_cast<DbAtomV*>(atom->Copy());
                        copy->position = f;
                        if (!group)
                            group = groupOf(*atom);
                        group->AppendAtom(copy);
                    }
                }
        }
    }
    for (const auto& [name, group] : groups)
        group->UpdateAtomTypeList();
    slab->UpdateMolTypeList();
    return slab;
}

bool SurfaceCleaver::Execute(velt::doc::CZepDoc& doc)
{
    std::unique_ptr<KesDbMolCrystal> slab = BuildSlab(doc.GetSystem());
    if (!slab)
        return false;
    velt::db::KesDbZep& system = doc.GetSystem();
    system.ClearMol();
    // The lengths and angles only: the shown box of the system stays.
    static_cast<DbCell&>(system) = static_cast<const DbCell&>(*slab);
    POSITION pos = slab->GetMolHeadPosition();
    while (pos)
        system.AppendMol(static_cast<DbMolecule*>(slab->GetMolNext(pos)->Copy()));
    system.UpdateMolTypeList();
    doc.SetModifiedFlag(TRUE);
    doc.RebuildMolTypes(TRUE);
    return true;
}

} // namespace velt::building
