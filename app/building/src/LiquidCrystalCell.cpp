#include "VeltBuilding/LiquidCrystalCell.h"

#include "VeltBuilding/CellSiteOrder.h"

#include "VeltBS/Calc.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"

#include <algorithm>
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
    std::vector<double> radii;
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

// Every copy takes the first site of the drawn order that is still free and
// where none of its atoms (in any of the layers it stands in) touches an
// atom placed before; when all fit, copy k takes the k-th site of the order.
class LcBuilder {
public:
    LcBuilder(std::vector<LcKind>& kinds, const LcCellSettings& s, const double h[3][3], const double hInverse[3][3],
              double largestRadius, db::KesDbMolCrystal& cell)
        : m_kinds(kinds), m_s(s), m_cell(cell), m_placed(h, largestRadius)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_hInverse[i][j] = hInverse[i][j];
        for (const LcKind& kind : kinds)
            m_count += kind.copies;
    }

    bool Lattice()
    {
        const SiteOrder sites = RandomSiteOrder(3, 4, m_count);
        std::vector<char> used(sites.order.size(), 0);
        for (LcKind& kind : m_kinds) {
            const Shapes shapes = ShapesOf(kind, 1, [](db::DbMolecule&, int) {});
            for (int n = 0; n < kind.copies; ++n) {
                const int site = FirstFit(sites.order, used, kind, shapes,
                                          [&](int s, int) { return LatticeSite(s, sites.repeat); });
                if (site < 0)
                    return false;
                auto* copy = static_cast<db::DbMolecule*>(kind.molecule->Copy());
                Place(*copy, LatticeSite(site, sites.repeat));
            }
        }
        return true;
    }

    bool TwistedLayers()
    {
        const SiteOrder sites = RandomSiteOrder(3, 4, m_count);
        std::vector<char> used(sites.order.size(), 0);
        const int layers = m_s.layers;
        auto translation = [&](int s, int l) {
            const Vertex3D p = LatticeSite(s, sites.repeat);
            return Vertex3D(p.z, p.y, (l + 1 - p.x) / layers);
        };
        // The site of every copy is chosen for all layers before the layers
        // are filled one after the other.
        std::vector<int> chosen;
        for (LcKind& kind : m_kinds) {
            const Shapes shapes = ShapesOf(kind, layers, [&](db::DbMolecule& m, int l) { Twist(m, l); });
            for (int n = 0; n < kind.copies; ++n) {
                const int site = FirstFit(sites.order, used, kind, shapes, translation);
                if (site < 0)
                    return false;
                chosen.push_back(site);
            }
        }
        for (int l = 0; l < layers; ++l) {
            size_t k = 0;
            for (LcKind& kind : m_kinds)
                for (int n = 0; n < kind.copies; ++n) {
                    auto* copy = static_cast<db::DbMolecule*>(kind.molecule->Copy());
                    Twist(*copy, l);
                    Place(*copy, translation(chosen[k++], l));
                }
        }
        return true;
    }

    bool Layers()
    {
        const int layers = m_s.layers;
        auto height = [&](int l) { return l / static_cast<double>(layers) + 0.5 / layers; };
        auto gridSite = [](int s, int m, double z) {
            return Vertex3D(static_cast<double>(s % m) / m, static_cast<double>(s / m) / m, z);
        };
        if (m_s.independentLayers) {
            for (int l = 0; l < layers; ++l) {
                const SiteOrder sites = RandomSiteOrder(2, 1, m_count);
                std::vector<char> used(sites.order.size(), 0);
                for (LcKind& kind : m_kinds) {
                    const Shapes shapes = ShapesOf(kind, 1, [&](db::DbMolecule& m, int) { FlipFor(m, l); });
                    for (int n = 0; n < kind.copies; ++n) {
                        const int site = FirstFit(sites.order, used, kind, shapes,
                                                  [&](int s, int) { return gridSite(s, sites.repeat, height(l)); });
                        if (site < 0)
                            return false;
                        auto* copy = static_cast<db::DbMolecule*>(kind.molecule->Copy());
                        FlipFor(*copy, l);
                        Place(*copy, gridSite(site, sites.repeat, height(l)));
                    }
                }
            }
            return true;
        }
        // One arrangement for all layers: each copy is followed by its images
        // in the higher layers.
        const SiteOrder sites = RandomSiteOrder(2, 1, m_count);
        std::vector<char> used(sites.order.size(), 0);
        for (LcKind& kind : m_kinds) {
            const Shapes shapes = ShapesOf(kind, layers, [&](db::DbMolecule& m, int l) { FlipFor(m, l); });
            for (int n = 0; n < kind.copies; ++n) {
                const int site = FirstFit(sites.order, used, kind, shapes,
                                          [&](int s, int l) { return gridSite(s, sites.repeat, height(l)); });
                if (site < 0)
                    return false;
                for (int l = 0; l < layers; ++l) {
                    auto* copy = static_cast<db::DbMolecule*>(kind.molecule->Copy());
                    FlipFor(*copy, l);
                    Place(*copy, gridSite(site, sites.repeat, height(l)));
                }
            }
        }
        return true;
    }

private:
    // A copy's atoms as cell fractions about its site, one set per layer
    // it stands in.
    using Shapes = std::vector<std::vector<Vertex3D>>;

    // The fractions of copies of kind turned by turn(copy, layer) for
    // layers 0 … count − 1, before their translation.
    template <class F>
    Shapes ShapesOf(const LcKind& kind, int count, F turn) const
    {
        Shapes shapes(static_cast<size_t>(count));
        for (int l = 0; l < count; ++l) {
            std::unique_ptr<db::DbMolecule> copy(static_cast<db::DbMolecule*>(kind.molecule->Copy()));
            turn(*copy, l);
            copy->Transform(m_hInverse);
            for (int i = 0; i < copy->GetAtomCount(); ++i)
                shapes[static_cast<size_t>(l)].push_back(copy->GetAtomAt(i)->position);
        }
        return shapes;
    }

    // The first free site of order where the copy's shape of every layer l,
    // moved to where(site, l), fits; it is marked used and its atoms stay in
    // the contact grid. −1 when none fits.
    template <class F>
    int FirstFit(const std::vector<int>& order, std::vector<char>& used, const LcKind& kind, const Shapes& shapes,
                 F where)
    {
        std::vector<Vertex3D> at;
        for (size_t j = 0; j < order.size(); ++j) {
            if (used[j])
                continue;
            size_t added = 0;
            bool fits = true;
            for (size_t l = 0; l < shapes.size() && fits; ++l) {
                const Vertex3D site = where(order[j], static_cast<int>(l));
                at.clear();
                for (const Vertex3D& p : shapes[l])
                    at.push_back(p + site);
                fits = m_placed.TryAdd(at, kind.radii);
                if (fits)
                    added += at.size();
            }
            if (fits) {
                used[j] = 1;
                return order[j];
            }
            m_placed.Undo(added);
        }
        return -1;
    }

    void Twist(db::DbMolecule& copy, int layer) const
    {
        static const double r0[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
        const double theta = layer * m_s.twist * kToRadian;
        const double r1[3][3] = {{std::cos(theta), std::sin(theta), 0}, {-std::sin(theta), std::cos(theta), 0}, {0, 0, 1}};
        copy.Transform(r0);
        copy.Transform(r1);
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
    ContactGrid m_placed;
    double m_hInverse[3][3] = {};
    int m_count = 0;
};

} // namespace

CellFill BuildLiquidCrystalCell(const std::vector<CellComponent>& rows, const LcCellSettings& settings,
                                db::KesDbMolCrystal& cell)
{
    CellFill fill;
    LcCellSettings s = settings;
    if (s.arrangement == LcArrangement::Lattice)
        s.layers = 1;
    if (s.layers < 1)
        return fill;
    std::vector<LcKind> kinds;
    double largest = 0.0;
    for (const CellComponent& row : rows) {
        if (!row.molecule)
            continue;
        LcKind kind;
        kind.molecule.reset(static_cast<db::DbMolecule*>(row.molecule->Copy()));
        kind.molecule->AtZero();
        kind.molecule->UpdateAtomTypeList();
        kind.molecule->UpdateBondTypeList();
        kind.radii = VanDerWaalsRadii(*kind.molecule);
        for (double r : kind.radii)
            largest = std::max(largest, r);
        kind.copies = BuiltCount(row);
        kinds.push_back(std::move(kind));
    }
    if (kinds.empty())
        return fill;

    // The cell matrix and its inverse come first: a cell without them
    // changes nothing.
    const double c = s.arrangement == LcArrangement::Lattice ? s.c : s.layers * s.c;
    const db::DbCell shape(s.a, s.b, c, s.alpha, s.beta, s.gamma);
    double h[3][3], hInverse[3][3];
    if (!shape.GetHmatrix(h) || Calc::InverseMatrix(h, hInverse) != 0)
        return fill;

    db::KesDbMolCrystal built;
    LcBuilder builder(kinds, s, h, hInverse, largest, built);
    bool placed = false;
    switch (s.arrangement) {
    case LcArrangement::Layers: placed = builder.Layers(); break;
    case LcArrangement::Lattice: placed = builder.Lattice(); break;
    case LcArrangement::TwistedLayers: placed = builder.TwistedLayers(); break;
    }
    if (!placed) {
        fill.outcome = CellFill::kCrowded;
        return fill;
    }
    cell.ClearMol();
    cell.a = s.a, cell.b = s.b, cell.c = c;
    cell.alpha = s.alpha, cell.beta = s.beta, cell.gamma = s.gamma;
    while (built.GetMolCount() > 0)
        cell.AppendMol(built.RemoveMol(0));
    cell.UpdateMolTypeList();
    fill.outcome = CellFill::kBuilt;
    return fill;
}

CellFill ExecuteLiquidCrystalCell(CZepDoc& doc, const std::vector<CellComponent>& rows, const LcCellSettings& settings)
{
    db::KesDbMolCrystal built;
    const CellFill fill = BuildLiquidCrystalCell(rows, settings, built);
    if (fill)
        InstallBuiltSystem(doc, built);
    return fill;
}

} // namespace velt::building
