#include "VeltDocument/SpeciesTuples.h"

#include <cmath>
#include <cstdint>

namespace velt::doc {

int CountMultisets(int n, int k)
{
    if (n < 1 || k < 1)
        return 0;
    // n (n + 1) … (n + k − 1) / k!, exact at every step when divided as we go.
    std::int64_t c = 1;
    for (int i = 0; i < k; ++i)
        c = c * (n + i) / (i + 1);
    return static_cast<int>(c);
}

namespace {

void Fill(int n, int k, const int* ids, int* out, int& written, int* chosen, int pos, int from, bool nondecreasing)
{
    if (pos == k) {
        for (int i = 0; i < k; ++i)
            out[written * k + i] = ids[chosen[i]];
        ++written;
        return;
    }
    for (int i = nondecreasing ? from : 0; i < n; ++i) {
        chosen[pos] = i;
        Fill(n, k, ids, out, written, chosen, pos + 1, i, nondecreasing);
    }
}

int List(int n, int k, const int* ids, int** out, int count, bool nondecreasing)
{
    *out = nullptr;
    if (count <= 0 || k < 1)
        return count < 0 ? 0 : count;
    *out = new int[static_cast<size_t>(count) * static_cast<size_t>(k)];
    int* chosen = new int[static_cast<size_t>(k)];
    int written = 0;
    Fill(n, k, ids, *out, written, chosen, 0, 0, nondecreasing);
    delete[] chosen;
    return count;
}

} // namespace

int ListMultisets(int n, int k, const int* ids, int** out)
{
    return List(n, k, ids, out, CountMultisets(n, k), true);
}

int ListTuples(int n, int k, const int* ids, int** out)
{
    int count = (n < 1 || k < 1) ? 0 : static_cast<int>(std::pow(static_cast<double>(n), k));
    return List(n, k, ids, out, count, false);
}

namespace {

// Half the cell's heights across its faces: across b and c (along a),
// across c and a, across a and b.
void HalfHeights(const double H[9], double& ha, double& hb, double& hc)
{
    const double a[3] = {H[0], H[3], H[6]};
    const double b[3] = {H[1], H[4], H[7]};
    const double c[3] = {H[2], H[5], H[8]};
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    double ab[3], bc[3], ca[3];
    cross(a, b, ab);
    cross(b, c, bc);
    cross(c, a, ca);
    ha = dot(a, bc) / std::sqrt(dot(bc, bc)) / 2.0;
    hb = dot(b, ca) / std::sqrt(dot(ca, ca)) / 2.0;
    hc = dot(c, ab) / std::sqrt(dot(ab, ab)) / 2.0;
}

} // namespace

double CellHalfWidth(const double H[9])
{
    double ha = 0, hb = 0, hc = 0;
    HalfHeights(H, ha, hb, hc);
    return std::fmin(hc, std::fmin(ha, hb));
}

double CellHalfWidthAcrossAB(const double H[9])
{
    double ha = 0, hb = 0, hc = 0;
    HalfHeights(H, ha, hb, hc);
    return std::fmin(ha, hb);
}

CString StripSuffixNoCase(CString s, CString suffix)
{
    int n = suffix.GetLength();
    if (s.GetLength() >= n && s.Right(n).CompareNoCase(suffix) == 0)
        return s.Left(s.GetLength() - n);
    return s;
}

} // namespace velt::doc
