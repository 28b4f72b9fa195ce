#include "VeltBuilding/RandomCell.h"

#include "VeltBuilding/CellSiteOrder.h"

#include "VeltBS/Calc.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"

#include <cmath>
#include <cstdint>
#include <memory>

using velt::base::Calc;
using velt::base::Vertex3D;

namespace velt::building {

namespace {

constexpr int kOfferLimit = 20000; // atoms
constexpr int kMaxReplication = 18;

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

bool BuildRandomCell(const std::vector<CellComponent>& rows, int sizeIndex, double density, db::KesDbMolCrystal& cell)
{
    if (rows.empty() || !(density > 0.0) || sizeIndex < 0 || sizeIndex >= kMaxReplication)
        return false;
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
        return false;
    const double edge = RandomCellEdge(mass, density);
    const db::DbCell cube(edge, edge, edge, 90.0, 90.0, 90.0);
    double h[3][3], hInverse[3][3];
    if (!std::isfinite(edge) || !(edge > 0.0) || !cube.GetHmatrix(h) || Calc::InverseMatrix(h, hInverse) != 0)
        return false;
    cell.ClearMol();
    cell.a = cell.b = cell.c = edge;
    cell.alpha = cell.beta = cell.gamma = 90.0;

    const int k = FccGridSize(static_cast<int>(total));
    const std::vector<int> order = RandomPermutation(4 * k * k * k, WholeDraw::PreviousSite);
    double basis[4][3];
    Calc::FccPos(basis);
    auto sitePosition = [&](int s) {
        const int b = s % 4, q = s / 4;
        const int ix = q % k, iy = (q / k) % k, iz = q / (k * k);
        return Vertex3D((ix + basis[b][0]) / k, (iy + basis[b][1]) / k, (iz + basis[b][2]) / k);
    };

    size_t next = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CellComponent& row = rows[i];
        if (row.molecule) {
            std::unique_ptr<db::DbMolecule> centred(static_cast<db::DbMolecule*>(row.molecule->Copy()));
            centred->AtZero();
            centred->UpdateAtomTypeList();
            centred->UpdateBondTypeList();
            for (int c = 0; c < counts[i]; ++c) {
                auto* copy = static_cast<db::DbMolecule*>(centred->Copy());
                const double phi = Calc::RandomAngle();
                const double theta = Calc::RandomAngle();
                const double psi = Calc::RandomAngle();
                copy->SetEulerAngle(phi, theta, psi);
                copy->Transform(hInverse);
                copy->Transform(sitePosition(order[next++]));
                cell.AppendMol(copy);
            }
        } else if (row.atom) {
            // All the atoms of one row form one component.
            db::KesDbMolecule* molecule = cell.CreateKesDbMolecule(row.atom->GetName());
            for (int c = 0; c < counts[i]; ++c) {
                auto* atom = static_cast<db::DbAtomV*>(row.atom->Copy());
                atom->position = sitePosition(order[next++]);
                molecule->AppendAtom(atom);
            }
            molecule->UpdateAtomTypeList();
            cell.AppendMol(molecule);
        }
    }
    cell.UpdateMolTypeList();
    return true;
}

bool ExecuteRandomCell(CZepDoc& doc, const std::vector<CellComponent>& rows, int sizeIndex, double density)
{
    db::KesDbMolCrystal built;
    if (!BuildRandomCell(rows, sizeIndex, density, built))
        return false;
    InstallBuiltSystem(doc, built);
    return true;
}

} // namespace velt::building
