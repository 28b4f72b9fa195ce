#include "VeltBuilding/RandomCell.h"

#include "VeltBuilding/CellSiteOrder.h"

#include "VeltBS/Calc.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

using velt::base::Calc;
using velt::base::Vertex3D;

namespace velt::building {

namespace {

constexpr int kOfferLimit = 20000; // atoms
constexpr int kMaxReplication = 18;
// Orientations tried on a copy's own grid site, then random places and
// orientations before the cell counts as too crowded.
constexpr int kTurnsOnSite = 20;
constexpr int kFreeTries = 20000;

// A uniform fraction of the cell; two draws give 30 bits.
Vertex3D RandomFraction()
{
    const auto draw = [] { return (Calc::Rand() * 32768.0 + Calc::Rand()) / (32768.0 * 32768.0); };
    const double x = draw(), y = draw(), z = draw();
    return Vertex3D(x, y, z);
}

} // namespace

double RandomCellEdge(double mass, double density)
{
    return std::pow(mass / 6.022e23 / (density * 1e-24), 0.3333333333333333);
}

int ComponentsAtomCount(const std::vector<CellComponent>& rows)
{
    std::int64_t total = 0;
    for (const CellComponent& row : rows) {
        if (row.count < 1)
            continue;
        total += static_cast<std::int64_t>(row.count) * (row.molecule ? row.molecule->GetAtomCount() : 1);
    }
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

std::vector<CString> RandomCellSizeOffers(int atoms)
{
    std::vector<CString> offers;
    for (int n = 1; n <= kMaxReplication; ++n) {
        const std::int64_t total = static_cast<std::int64_t>(atoms) * n * n * n;
        if (n > 1 && total > kOfferLimit)
            break;
        CString text;
        text.Format("%lld (%d X %d X %d)", static_cast<long long>(total), n, n, n);
        offers.push_back(text);
    }
    return offers;
}

CellFill BuildRandomCell(const std::vector<CellComponent>& rows, int sizeIndex, double density,
                         db::KesDbMolCrystal& cell)
{
    CellFill fill;
    if (rows.empty() || !(density > 0.0) || sizeIndex < 0 || sizeIndex >= kMaxReplication)
        return fill;
    const int n3 = (sizeIndex + 1) * (sizeIndex + 1) * (sizeIndex + 1);
    std::vector<int> counts;
    std::int64_t total = 0;
    double mass = 0.0;
    for (const CellComponent& row : rows) {
        const std::int64_t count = static_cast<std::int64_t>(BuiltCount(row)) * n3;
        counts.push_back(static_cast<int>(count));
        total += count;
        mass += count * (row.molecule ? row.molecule->GetMass() : row.atom ? row.atom->mass : 0.0);
    }
    // Sites are ints, and 4k³ must stay one.
    if (total > 500000000)
        return fill;
    const double edge = RandomCellEdge(mass, density);
    const db::DbCell cube(edge, edge, edge, 90.0, 90.0, 90.0);
    double h[3][3], hInverse[3][3];
    if (!std::isfinite(edge) || !(edge > 0.0) || !cube.GetHmatrix(h) || Calc::InverseMatrix(h, hInverse) != 0)
        return fill;
    db::KesDbMolCrystal built;
    built.a = built.b = built.c = edge;
    built.alpha = built.beta = built.gamma = 90.0;

    const int k = FccGridSize(static_cast<int>(total));
    const std::vector<int> order = RandomPermutation(4 * k * k * k, WholeDraw::PreviousSite);
    double basis[4][3];
    Calc::FccPos(basis);
    auto sitePosition = [&](int s) {
        const int b = s % 4, q = s / 4;
        const int ix = q % k, iy = (q / k) % k, iz = q / (k * k);
        return Vertex3D((ix + basis[b][0]) / k, (iy + basis[b][1]) / k, (iz + basis[b][2]) / k);
    };

    double largest = 0.0;
    for (const CellComponent& row : rows) {
        if (row.molecule)
            for (double r : VanDerWaalsRadii(*row.molecule))
                largest = std::max(largest, r);
        else if (row.atom)
            largest = std::max(largest, VanDerWaalsRadius(row.atom->GetName()));
    }
    ContactGrid placed(h, largest);

    size_t next = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CellComponent& row = rows[i];
        if (row.molecule) {
            std::unique_ptr<db::DbMolecule> centred(static_cast<db::DbMolecule*>(row.molecule->Copy()));
            centred->AtZero();
            centred->UpdateAtomTypeList();
            centred->UpdateBondTypeList();
            const std::vector<double> radii = VanDerWaalsRadii(*centred);
            // Trials turn a working copy back from the centred one; only a
            // copy that fits is made as the wizard makes it.
            std::unique_ptr<db::DbMolecule> work(static_cast<db::DbMolecule*>(centred->Copy()));
            std::vector<Vertex3D> at(static_cast<size_t>(centred->GetAtomCount()));
            for (int c = 0; c < counts[i]; ++c) {
                const Vertex3D site = sitePosition(order[next++]);
                bool fits = false;
                double phi = 0.0, theta = 0.0, psi = 0.0;
                Vertex3D where;
                for (int attempt = 0; attempt < kTurnsOnSite + kFreeTries && !fits; ++attempt) {
                    phi = Calc::RandomAngle();
                    theta = Calc::RandomAngle();
                    psi = Calc::RandomAngle();
                    where = attempt < kTurnsOnSite ? site : RandomFraction();
                    for (int n = 0; n < work->GetAtomCount(); ++n)
                        work->GetAtomAt(n)->position = centred->GetAtomAt(n)->position;
                    work->SetEulerAngle(phi, theta, psi);
                    for (int n = 0; n < work->GetAtomCount(); ++n)
                        at[static_cast<size_t>(n)] = work->GetAtomAt(n)->position.Transform(hInverse) + where;
                    fits = placed.Fits(at, radii);
                }
                if (!fits) {
                    fill.outcome = CellFill::kCrowded;
                    return fill;
                }
                placed.Add(at, radii);
                auto* copy = static_cast<db::DbMolecule*>(centred->Copy());
                copy->SetEulerAngle(phi, theta, psi);
                copy->Transform(hInverse);
                copy->Transform(where);
                built.AppendMol(copy);
            }
        } else if (row.atom) {
            // All the atoms of one row form one component.
            const std::vector<double> radius = {VanDerWaalsRadius(row.atom->GetName())};
            db::KesDbMolecule* molecule = built.CreateKesDbMolecule(row.atom->GetName());
            built.AppendMol(molecule);
            for (int c = 0; c < counts[i]; ++c) {
                std::vector<Vertex3D> at = {sitePosition(order[next++])};
                for (int attempt = 0; !placed.Fits(at, radius); ++attempt) {
                    if (attempt == kFreeTries) {
                        fill.outcome = CellFill::kCrowded;
                        return fill;
                    }
                    at[0] = RandomFraction();
                }
                placed.Add(at, radius);
                auto* atom = static_cast<db::DbAtomV*>(row.atom->Copy());
                atom->position = at[0];
                molecule->AppendAtom(atom);
            }
            molecule->UpdateAtomTypeList();
        }
    }
    built.UpdateMolTypeList();
    cell.ClearMol();
    static_cast<db::DbCell&>(cell) = static_cast<const db::DbCell&>(built);
    while (built.GetMolCount() > 0)
        cell.AppendMol(built.RemoveMol(0));
    cell.UpdateMolTypeList();
    fill.outcome = CellFill::kBuilt;
    return fill;
}

CellFill ExecuteRandomCell(CZepDoc& doc, const std::vector<CellComponent>& rows, int sizeIndex, double density)
{
    db::KesDbMolCrystal built;
    const CellFill fill = BuildRandomCell(rows, sizeIndex, density, built);
    if (fill)
        InstallBuiltSystem(doc, built);
    return fill;
}

} // namespace velt::building
