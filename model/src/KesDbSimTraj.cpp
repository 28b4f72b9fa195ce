// Trajectory lines: the paths of atoms and molecular mass centres over a
// range of stored steps.
#include <algorithm>
#include <cmath>

#include "VeltBS/Calc.h"
#include "VeltDB/KesDbSim.h"

using namespace velt::base;

namespace velt::db {

void KesDbSim::CreateTraj(CFile64* file, int step1, int step2, int points, int wrapA, int wrapB, int wrapC)
{
    if (storedSteps < 2 || step1 < 0 || step1 > storedSteps || step2 < 0 || step2 > storedSteps || points < 2 ||
        points > storedSteps || step1 == step2)
        return;
    const int first = std::min(step1, step2);
    const int last = std::max(step1, step2);
    DbTrajSet::Clear();
    const int span = last - first;
    double increment = 1.0;
    if (span + 1 <= points)
        points = span + 1;
    else
        increment = static_cast<double>(span) / (points - 1);

    // The molecules of the range's last step decide which lines exist.
    ReadStep(file, last);
    UpdateMcr(wrapA, wrapB, wrapC);
    const auto nk = static_cast<std::size_t>(kindCount);
    const std::vector<int> lineMolecules(curMoleculeCount.begin(), curMoleculeCount.begin() + std::ptrdiff_t(nk));
    std::vector<DbTrajLine*> lines;
    std::vector<std::size_t> firstLine(nk);
    for (std::size_t k = 0; k < nk; ++k) {
        firstLine[k] = lines.size();
        for (int m = 0; m < lineMolecules[k]; ++m) {
            if (bondsPerMolecule[k] > 0) {
                lines.push_back(new DbTrajLine(kindName[k], points));
                AppendTraj(lines.back());
            } else {
                for (int a = 0; a < atomsPerMolecule[k]; ++a) {
                    CString lineName;
                    lineName.Format("%s(%s)", static_cast<const char*>(atomName[k][std::size_t(a)]),
                                    static_cast<const char*>(kindName[k]));
                    lines.push_back(new DbTrajLine(lineName, points));
                    AppendTraj(lines.back());
                }
            }
        }
    }
    groupPresentKindWork = groupPresentKind;
    CreateHmatrix(points);

    for (int p = 0; p < points; ++p) {
        const int step = p == points - 1 ? last : first + static_cast<int>(increment * p);
        ReadStep(file, step);
        // Only the per-step arrays are needed for the points; the snapshot
        // is rebuilt once, for the last step, which is the final point.
        if (p == points - 1)
            UpdateMcr(wrapA, wrapB, wrapC);
        double h[3][3];
        GetHmatrix(h);
        DbTrajectory::SetHmatrix(p, h);

        auto place = [&](DbTrajLine* line, Vertex3D u) {
            for (double* c : {&u.x, &u.y, &u.z}) {
                // A damaged file can hold any float: keep the image numbers
                // within int and the point inside the cell.
                if (!std::isfinite(*c) || std::fabs(*c) > 1e9)
                    *c = 0.0;
                const int nearest = Calc::RoundToNear(*c);
                if (Calc::Neighbor(*c, nearest))
                    *c = nearest;
            }
            DbTrajLine::Point& point = line->points[p];
            point.imageX = static_cast<int>(std::floor(u.x));
            point.imageY = static_cast<int>(std::floor(u.y));
            point.imageZ = static_cast<int>(std::floor(u.z));
            point.position = u.PeriodicBoundary(wrapA, wrapB, wrapC) - Vertex3D(0.5, 0.5, 0.5);
            line->SetLineFlag(p - 1, wrapA, wrapB, wrapC);
        };

        std::size_t i = 0;
        for (std::size_t k = 0; k < nk && k < curMoleculeCount.size(); ++k) {
            const int perMolecule = atomsPerMolecule[k];
            for (int m = 0; m < curMoleculeCount[k]; ++m, i += std::size_t(perMolecule)) {
                // Molecules beyond those of the last step have no line.
                if (m >= lineMolecules[k])
                    continue;
                if (bondsPerMolecule[k] > 0) {
                    Vertex3D sum(0, 0, 0);
                    double mass = 0.0;
                    for (int a = 0; a < perMolecule; ++a) {
                        const std::size_t j = i + std::size_t(a);
                        const double w = atomMass[k][std::size_t(a)];
                        Vertex3D r(double(x[j]) + 0.5, double(y[j]) + 0.5, double(z[j]) + 0.5);
                        r *= w;
                        sum += r;
                        mass += w;
                    }
                    if (mass != 0.0)
                        sum /= mass;
                    place(lines[firstLine[k] + std::size_t(m)], sum);
                } else {
                    for (int a = 0; a < perMolecule; ++a) {
                        const std::size_t j = i + std::size_t(a);
                        place(lines[firstLine[k] + std::size_t(m) * std::size_t(perMolecule) + std::size_t(a)],
                              Vertex3D(double(x[j]) + 0.5, double(y[j]) + 0.5, double(z[j]) + 0.5));
                    }
                }
            }
        }
    }
    DbTrajSet::UpdateTypeList();
}

} // namespace velt::db
