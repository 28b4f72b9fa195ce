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
            const std::vector<Vertex3D> shape = Shape(kind, [](db::DbMolecule&) {});
            for (int n = 0; n < kind.copies; ++n) {
                const int site = FirstFit(sites.order, used, kind, [&](int s, std::vector<Image>& images) {
                    images.push_back({&shape, LatticeSite(s, sites.repeat)});
                });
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
            std::vector<std::vector<Vertex3D>> shapes;
            for (int l = 0; l < layers; ++l)
                shapes.push_back(Shape(kind, [&](db::DbMolecule& m) { Twist(m, l); }));
            for (int n = 0; n < kind.copies; ++n) {
                const int site = FirstFit(sites.order, used, kind, [&](int s, std::vector<Image>& images) {
                    for (int l = 0; l < layers; ++l)
                        images.push_back({&shapes[static_cast<size_t>(l)], translation(s, l)});
                });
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
                    const std::vector<Vertex3D> shape = Shape(kind, [&](db::DbMolecule& m) { FlipFor(m, l); });
                    for (int n = 0; n < kind.copies; ++n) {
                        const int site = FirstFit(sites.order, used, kind, [&](int s, std::vector<Image>& images) {
                            images.push_back({&shape, gridSite(s, sites.repeat, height(l))});
                        });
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
            std::vector<std::vector<Vertex3D>> shapes;
            for (int l = 0; l < layers; ++l)
                shapes.push_back(Shape(kind, [&](db::DbMolecule& m) { FlipFor(m, l); }));
            for (int n = 0; n < kind.copies; ++n) {
                const int site = FirstFit(sites.order, used, kind, [&](int s, std::vector<Image>& images) {
                    for (int l = 0; l < layers; ++l)
                        images.push_back({&shapes[static_cast<size_t>(l)], gridSite(s, sites.repeat, height(l))});
                });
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
    // A copy's atoms as cell fractions about its site, and where it goes.
    struct Image {
        const std::vector<Vertex3D>* shape;
        Vertex3D site;
    };

    // The fractions of a copy of kind turned by turn, before its translation.
    template <class F>
    std::vector<Vertex3D> Shape(const LcKind& kind, F turn) const
    {
        std::unique_ptr<db::DbMolecule> copy(static_cast<db::DbMolecule*>(kind.molecule->Copy()));
        turn(*copy);
        copy->Transform(m_hInverse);
        std::vector<Vertex3D> at;
        for (int i = 0; i < copy->GetAtomCount(); ++i)
            at.push_back(copy->GetAtomAt(i)->position);
        return at;
    }

    // The first free site of order whose images all fit; it is marked used
    // and its images stay in the contact grid. −1 when none fits.
    template <class F>
    int FirstFit(const std::vector<int>& order, std::vector<char>& used, const LcKind& kind, F imagesAt)
    {
        std::vector<Image> images;
        std::vector<Vertex3D> at;
        for (size_t j = 0; j < order.size(); ++j) {
            if (used[j])
                continue;
            images.clear();
            imagesAt(order[j], images);
            size_t added = 0;
            bool fits = true;
            for (const Image& image : images) {
                at.clear();
                for (const Vertex3D& p : *image.shape)
                    at.push_back(p + image.site);
                if (!m_placed.TryAdd(at, kind.radii)) {
                    fits = false;
                    break;
                }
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
