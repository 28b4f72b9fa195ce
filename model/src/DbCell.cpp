#include "VeltDB/DbCell.h"

#include <cmath>

#include "VeltBS/Calc.h"
#include "Geometry.h"

using namespace velt::base;

namespace velt::db {

namespace {

constexpr double kToRadian = 0.017453292519943295;
constexpr double kToDegree = 57.29577951308232;

} // namespace

DbCell& DbCell::operator=(const DbCell& other)
{
    a = other.a;
    b = other.b;
    c = other.c;
    alpha = other.alpha;
    beta = other.beta;
    gamma = other.gamma;
    return *this;
}

void DbCell::SetHmatrix(const double h[3][3])
{
    GetLatticeConstants(h, a, b, c, alpha, beta, gamma);
}

int DbCell::GetHmatrix(double h[3][3]) const
{
    const double ca = std::cos(alpha * kToRadian);
    const double cb = std::cos(beta * kToRadian);
    const double cg = std::cos(gamma * kToRadian);
    const double sg = std::sin(gamma * kToRadian);
    // sin(180°) is 1.2e-16 in doubles, not 0: a flat angle is refused by size.
    if (std::fabs(sg) < 1e-12)
        return 0;
    const double root = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // No cell has these angles; a not-a-number matrix would spread into
    // every position it touches.
    if (!(root >= 0.0))
        return 0;
    h[0][0] = a;
    h[0][1] = b * cg;
    h[0][2] = c * cb;
    h[1][0] = 0.0;
    h[1][1] = b * sg;
    h[1][2] = c * (ca - cg * cb) / sg;
    h[2][0] = 0.0;
    h[2][1] = 0.0;
    h[2][2] = c * std::sqrt(root) / sg;
    return 1;
}

int DbCell::GetInverseHmatrix(double h[3][3]) const
{
    double m[3][3];
    if (!GetHmatrix(m))
        return 0;
    return velt_model::Invert(m, h);
}

int DbCell::GetLatticeConstants(const double h[3][3], double& a, double& b, double& c, double& alpha, double& beta,
                                double& gamma)
{
    const Vertex3D va(h[0][0], h[1][0], h[2][0]);
    const Vertex3D vb(h[0][1], h[1][1], h[2][1]);
    const Vertex3D vc(h[0][2], h[1][2], h[2][2]);
    const double la = va.GetAbsolute();
    const double lb = vb.GetAbsolute();
    const double lc = vc.GetAbsolute();
    if (la == 0.0 || lb == 0.0 || lc == 0.0)
        return 0;
    const double cosAlpha = Calc::Within(Vertex3D::CalcScalarProduct(vb, vc) / (lb * lc), -1.0, 1.0);
    const double cosBeta = Calc::Within(Vertex3D::CalcScalarProduct(va, vc) / (la * lc), -1.0, 1.0);
    const double cosGamma = Calc::Within(Vertex3D::CalcScalarProduct(va, vb) / (la * lb), -1.0, 1.0);
    a = la;
    b = lb;
    c = lc;
    alpha = std::acos(cosAlpha) * kToDegree;
    beta = std::acos(cosBeta) * kToDegree;
    gamma = std::acos(cosGamma) * kToDegree;
    return 1;
}

double DbCell::GetVolume() const
{
    const double ca = std::cos(alpha * kToRadian);
    const double cb = std::cos(beta * kToRadian);
    const double cg = std::cos(gamma * kToRadian);
    return a * b * c * std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
}

Vertex3D DbCell::GetCenter() const
{
    double h[3][3];
    if (!GetHmatrix(h))
        return Vertex3D();
    Vertex3D half = upperCorner - lowerCorner;
    half /= 2.0;
    return velt_model::Apply(h, half);
}

void DbCell::GetCoord(Vertex3D corners[8]) const
{
    double h[3][3];
    if (!GetHmatrix(h))
        return;
    const Vertex3D& l = lowerCorner;
    const Vertex3D& u = upperCorner;
    const Vertex3D box[8] = {
        {l.x, l.y, l.z}, {l.x, l.y, u.z}, {u.x, l.y, u.z}, {u.x, l.y, l.z},
        {l.x, u.y, l.z}, {l.x, u.y, u.z}, {u.x, u.y, u.z}, {u.x, u.y, l.z},
    };
    for (int i = 0; i < 8; ++i) {
        const Vertex3D p = velt_model::Apply(h, box[i]);
        corners[i].x = p.x;
        corners[i].y = p.y;
        corners[i].z = p.z;
    }
}

void DbCell::GetCoord(Vertex3D& p1, Vertex3D& p2, Vertex3D& p3, Vertex3D& p4, Vertex3D& p5, Vertex3D& p6, Vertex3D& p7,
                      Vertex3D& p8) const
{
    double h[3][3];
    if (!GetHmatrix(h))
        return;
    const Vertex3D& l = lowerCorner;
    const Vertex3D& u = upperCorner;
    p1 = velt_model::Apply(h, Vertex3D(l.x, l.y, l.z));
    p2 = velt_model::Apply(h, Vertex3D(l.x, l.y, u.z));
    p3 = velt_model::Apply(h, Vertex3D(l.x, u.y, l.z));
    p4 = velt_model::Apply(h, Vertex3D(l.x, u.y, u.z));
    p5 = velt_model::Apply(h, Vertex3D(u.x, l.y, l.z));
    p6 = velt_model::Apply(h, Vertex3D(u.x, l.y, u.z));
    p7 = velt_model::Apply(h, Vertex3D(u.x, u.y, l.z));
    p8 = velt_model::Apply(h, Vertex3D(u.x, u.y, u.z));
}

} // namespace velt::db
