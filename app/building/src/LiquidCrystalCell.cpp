#include "VeltBuilding/LiquidCrystalCell.h"

#include "VeltBuilding/CellSiteOrder.h"

#include "VeltBS/Calc.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"

#include <cmath>
#include <memory>

using velt::base::Calc;
using velt::base::Vertex3D;

namespace velt::building {

namespace {

constexpr double kToRadian = 0.017453292519943295;

// A molecule row ready for copying: centred, and how many copies it gives.
struct LcKind {
    std::unique_ptr<db::DbMolecule> molecule;
    int copies = 1;
};

// The position of face-centred site s in a block of m × m × m cubes, in
// fractions of the block.
Vertex3D LatticeSite(int s, int m)
{
    double basis[4][3];
    Calc::FccPos(basis);
    const int b = s % 4, c = s / 4;
    const int x = c % m, y = (c / m) % m, z = (c / m) / m;
    return Vertex3D((x + basis[b][0]) / m, (y + basis[b][1]) / m, (z + basis[b][2]) / m);
}

class LcBuilder {
public:
    LcBuilder(std::vector<LcKind>& kinds, const LcCellSettings& s, const double hInverse[3][3],
              db::KesDbMolCrystal& cell)
        : m_kinds(kinds), m_s(s), m_cell(cell)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_hInverse[i][j] = hInverse[i][j];
        for (const LcKind& kind : kinds)
            m_count += kind.copies;
    }

    void Lattice()
    {
        const SiteOrder sites = RandomSiteOrder(3, 4, m_count);
        int k = 0;
        ForEachCopy([&](db::DbMolecule& copy) { Place(copy, LatticeSite(sites.order[k++], sites.repeat)); });
    }

    void TwistedLayers()
    {
        const SiteOrder sites = RandomSiteOrder(3, 4, m_count);
        const double r0[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
        const int layers = m_s.layers;
        for (int l = 0; l < layers; ++l) {
            const double theta = l * m_s.twist * kToRadian;
            const double r1[3][3] = {{std::cos(theta), std::sin(theta), 0},
                                     {-std::sin(theta), std::cos(theta), 0},
                                     {0, 0, 1}};
            int k = 0;
            ForEachCopy([&](db::DbMolecule& copy) {
                copy.Transform(r0);
                copy.Transform(r1);
                const Vertex3D p = LatticeSite(sites.order[k++], sites.repeat);
                Place(copy, Vertex3D(p.z, p.y, (l + 1 - p.x) / layers));
            });
        }
    }

    void Layers()
    {
        const int layers = m_s.layers;
        auto height = [&](int l) { return l / static_cast<double>(layers) + 0.5 / layers; };
        auto gridSite = [](int s, int m, double z) {
            return Vertex3D(static_cast<double>(s % m) / m, static_cast<double>(s / m) / m, z);
        };
        if (m_s.independentLayers) {
            for (int l = 0; l < layers; ++l) {
                const SiteOrder sites = RandomSiteOrder(2, 1, m_count);
                int k = 0;
                ForEachCopy([&](db::DbMolecule& copy) {
                    FlipFor(copy, l);
                    Place(copy, gridSite(sites.order[k++], sites.repeat, height(l)));
                });
            }
            return;
        }
        // One arrangement for all layers: each copy is followed by its images
        // in the higher layers.
        const SiteOrder sites = RandomSiteOrder(2, 1, m_count);
        int k = 0;
        for (LcKind& kind : m_kinds)
            for (int n = 0; n < kind.copies; ++n, ++k)
                for (int l = 0; l < layers; ++l) {
                    auto* copy = static_cast<db::DbMolecule*>(kind.molecule->Copy());
                    FlipFor(*copy, l);
                    Place(*copy, gridSite(sites.order[k], sites.repeat, height(l)));
                }
    }

private:
    template <class F>
    void ForEachCopy(F place)
    {
        for (LcKind& kind : m_kinds)
            for (int n = 0; n < kind.copies; ++n)
                place(*static_cast<db::DbMolecule*>(kind.molecule->Copy()));
    }

    void FlipFor(db::DbMolecule& copy, int layer) const
    {
        static const double flip[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
        if (m_s.alternateFlip && layer % 2 == 1)
            copy.Transform(flip);
    }

    // Takes the Cartesian copy into the cell at the fractional site.
    void Place(db::DbMolecule& copy, const Vertex3D& site)
    {
        copy.Transform(m_hInverse);
        copy.Transform(site);
        m_cell.AppendMol(&copy);
    }

    std::vector<LcKind>& m_kinds;
    const LcCellSettings& m_s;
    db::KesDbMolCrystal& m_cell;
    double m_hInverse[3][3] = {};
    int m_count = 0;
};

} // namespace

bool BuildLiquidCrystalCell(const std::vector<CellComponent>& rows, const LcCellSettings& settings,
                            db::KesDbMolCrystal& cell)
{
    LcCellSettings s = settings;
    if (s.arrangement == LcArrangement::Lattice)
        s.layers = 1;
    if (s.layers < 1)
        return false;
    std::vector<LcKind> kinds;
    for (const CellComponent& row : rows) {
        if (!row.molecule)
            continue;
        LcKind kind;
        kind.molecule.reset(static_cast<db::DbMolecule*>(row.molecule->Copy()));
        kind.molecule->AtZero();
        kind.molecule->UpdateAtomTypeList();
        kind.molecule->UpdateBondTypeList();
        kind.copies = BuiltCount(row);
        kinds.push_back(std::move(kind));
    }
    if (kinds.empty())
        return false;

    // The cell matrix and its inverse come first: a cell without them
    // changes nothing.
    const double c = s.arrangement == LcArrangement::Lattice ? s.c : s.layers * s.c;
    const db::DbCell shape(s.a, s.b, c, s.alpha, s.beta, s.gamma);
    double h[3][3], hInverse[3][3];
    if (!shape.GetHmatrix(h) || Calc::InverseMatrix(h, hInverse) != 0)
        return false;

    cell.ClearMol();
    cell.a = s.a, cell.b = s.b, cell.c = c;
    cell.alpha = s.alpha, cell.beta = s.beta, cell.gamma = s.gamma;
    LcBuilder builder(kinds, s, hInverse, cell);
    switch (s.arrangement) {
    case LcArrangement::Layers: builder.Layers(); break;
    case LcArrangement::Lattice: builder.Lattice(); break;
    case LcArrangement::TwistedLayers: builder.TwistedLayers(); break;
    }
    cell.UpdateMolTypeList();
    return true;
}

bool ExecuteLiquidCrystalCell(CZepDoc& doc, const std::vector<CellComponent>& rows, const LcCellSettings& settings)
{
    db::KesDbMolCrystal built;
    if (!BuildLiquidCrystalCell(rows, settings, built))
        return false;
    InstallBuiltSystem(doc, built);
    return true;
}

} // namespace velt::building
