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
// A charged copy tries this many turns on its site; then every charged copy
// is turned again in sweeps of further turns.
constexpr int kChargedTurnsOnSite = 30;
constexpr int kTurnSweeps = 4;
constexpr int kTurnsPerSweep = 30;
constexpr double kEnergyReach = 4.5; // Å
// Placements of the whole cell before it counts as too crowded.
constexpr int kPlacements = 3;

// A uniform fraction of the cell; two draws give 30 bits.
Vertex3D RandomFraction()
{
    const auto draw = [] { return (Calc::Rand() * 32768.0 + Calc::Rand()) / (32768.0 * 32768.0); };
    const double x = draw(), y = draw(), z = draw();
    return Vertex3D(x, y, z);
}

// A molecule row's copy centred at the origin, its radii and charges, and
// a working copy that trials turn.
struct RowShape {
    std::unique_ptr<db::DbMolecule> centred, work;
    std::vector<double> radii, charges;
    bool charged = false;

    // The fractions of the atoms of a copy turned by the Euler angles
    // (degrees) about its centre and set at where.
    std::vector<Vertex3D> Turned(double phi, double theta, double psi, const Vertex3D& where,
                                 double hInverse[3][3]) const
    {
        for (int n = 0; n < work->GetAtomCount(); ++n)
            work->GetAtomAt(n)->position = centred->GetAtomAt(n)->position;
        work->SetEulerAngle(phi, theta, psi);
        std::vector<Vertex3D> at(static_cast<size_t>(work->GetAtomCount()));
        for (int n = 0; n < work->GetAtomCount(); ++n)
            at[static_cast<size_t>(n)] = work->GetAtomAt(n)->position.Transform(hInverse) + where;
        return at;
    }
};

// A charged copy placed: its row, its place in the cell and its atoms'
// fractions.
struct PlacedCopy {
    size_t row;
    int owner; // its molecule index
    Vertex3D where;
    std::vector<Vertex3D> at;
};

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

namespace {

// One placement of every copy; crowded when a copy found no place.
CellFill PlaceCopies(const std::vector<CellComponent>& rows, int sizeIndex, double density, db::KesDbMolCrystal& cell)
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
    // Å: the reach of the pair energy that turns charged copies, within half
    // the cell.
    const double reach = std::min(kEnergyReach, 0.5 * edge);
    std::vector<RowShape> shapes(rows.size());
    std::vector<PlacedCopy> charged;

    size_t next = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CellComponent& row = rows[i];
        if (row.molecule) {
            RowShape& shape = shapes[i];
            shape.centred.reset(static_cast<db::DbMolecule*>(row.molecule->Copy()));
            shape.centred->AtZero();
            shape.centred->UpdateAtomTypeList();
            shape.centred->UpdateBondTypeList();
            shape.radii = VanDerWaalsRadii(*shape.centred);
            for (int n = 0; n < shape.centred->GetAtomCount(); ++n) {
                shape.charges.push_back(shape.centred->GetAtomAt(n)->charge);
                shape.charged = shape.charged || shape.charges.back() != 0.0;
            }
            // Trials turn a working copy back from the centred one; only a
            // copy that fits is made as the wizard makes it.
            shape.work.reset(static_cast<db::DbMolecule*>(shape.centred->Copy()));
            // A charged copy takes, among the turns on its site that fit,
            // the one of least pair energy with what is placed: dipoles
            // turned at random start a run hot.
            const int onSite = shape.charged ? kChargedTurnsOnSite : kTurnsOnSite;
            for (int c = 0; c < counts[i]; ++c) {
                const Vertex3D site = sitePosition(order[next++]);
                bool fits = false;
                Vertex3D where;
                std::vector<Vertex3D> best;
                double lowest = 0.0;
                for (int attempt = 0; attempt < onSite + kFreeTries; ++attempt) {
                    if (fits && (!shape.charged || attempt >= onSite))
                        break;
                    const double phi = Calc::RandomAngle(), theta = Calc::RandomAngle(), psi = Calc::RandomAngle();
                    const Vertex3D trial = attempt < onSite ? site : RandomFraction();
                    std::vector<Vertex3D> at = shape.Turned(phi, theta, psi, trial, hInverse);
                    if (!placed.Fits(at, shape.radii, shape.charges))
                        continue;
                    const double energy =
                        shape.charged ? placed.PairEnergy(at, shape.radii, shape.charges, reach) : 0.0;
                    if (!fits || energy < lowest) {
                        fits = true;
                        lowest = energy;
                        where = trial;
                        best = std::move(at);
                    }
                }
                if (!fits) {
                    fill.outcome = CellFill::kCrowded;
                    return fill;
                }
                const int owner = built.GetMolCount();
                placed.Add(best, shape.radii, shape.charges, owner);
                auto* copy = static_cast<db::DbMolecule*>(shape.centred->Copy());
                for (int n = 0; n < copy->GetAtomCount(); ++n)
                    copy->GetAtomAt(n)->position = best[static_cast<size_t>(n)];
                built.AppendMol(copy);
                if (shape.charged)
                    charged.push_back({i, owner, where, std::move(best)});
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
    // Each charged copy turned again on its place, now among all the others,
    // when a turn that fits lowers its pair energy.
    for (int sweep = 0; sweep < kTurnSweeps; ++sweep)
        for (PlacedCopy& copy : charged) {
            const RowShape& shape = shapes[copy.row];
            double lowest = placed.PairEnergy(copy.at, shape.radii, shape.charges, reach, copy.owner);
            std::vector<Vertex3D> best;
            for (int t = 0; t < kTurnsPerSweep; ++t) {
                const double phi = Calc::RandomAngle(), theta = Calc::RandomAngle(), psi = Calc::RandomAngle();
                std::vector<Vertex3D> at = shape.Turned(phi, theta, psi, copy.where, hInverse);
                if (!placed.Fits(at, shape.radii, shape.charges, copy.owner))
                    continue;
                const double energy = placed.PairEnergy(at, shape.radii, shape.charges, reach, copy.owner);
                if (energy < lowest) {
                    lowest = energy;
                    best = std::move(at);
                }
            }
            if (best.empty())
                continue;
            placed.Remove(copy.at, copy.owner);
            placed.Add(best, shape.radii, shape.charges, copy.owner);
            db::DbMolecule* molecule = built.GetMolAt(copy.owner);
            for (int n = 0; n < molecule->GetAtomCount(); ++n)
                molecule->GetAtomAt(n)->position = best[static_cast<size_t>(n)];
            copy.at = std::move(best);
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

} // namespace

CellFill BuildRandomCell(const std::vector<CellComponent>& rows, int sizeIndex, double density,
                         db::KesDbMolCrystal& cell)
{
    // Copies placed one after the other can leave no room for the last one
    // of a squeezed count that fresh draws fit.
    CellFill fill;
    for (int attempt = 0; attempt < kPlacements; ++attempt) {
        fill = PlaceCopies(rows, sizeIndex, density, cell);
        if (fill.outcome != CellFill::kCrowded)
            break;
    }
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
