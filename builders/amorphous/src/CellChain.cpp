#include "CellChain.h"

#include "molrec/BuilderFiles.h"
#include "molrec/Geometry.h"
#include "molrec/Vec3.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <locale>

namespace velt::cellpack {

using molrec::Fail;

using molrec::Cross;
using molrec::Dot;
using molrec::Norm;
using molrec::Vec;

void polymer::Orient()
{
    const double f = kDegree;
    const double cf = std::cos(phi * f), sf = std::sin(phi * f);
    const double ct = std::cos(theta * f), st = std::sin(theta * f);
    const double cp = std::cos(psi * f), sp = std::sin(psi * f);
    const double r[3][3] = {
        {cp * cf - ct * sf * sp, cp * sf + ct * cf * sp, sp * st},
        {-sp * cf - ct * sf * cp, -sp * sf + ct * cf * cp, cp * st},
        {st * sf, -st * cf, ct},
    };
    for (int i = 0; i < atomCount; ++i) {
        molrec::rootatom& a = atoms[i];
        const double x = a.x, y = a.y, z = a.z;
        a.x = r[0][0] * x + r[0][1] * y + r[0][2] * z;
        a.y = r[1][0] * x + r[1][1] * y + r[1][2] * z;
        a.z = r[2][0] * x + r[2][1] * y + r[2][2] * z;
    }
}

void polymer::ZmatToCartesian()
{
    switch (molrec::zmatToCartesian(atoms, zmat, atomCount, kDegree)) {
    case 0:
        return;
    case molrec::kCoincidingReferences:
        Fail(kCoincidingReferences);
    default:
        Fail(kIncompleteReferences);
    }
}

void polymer::Rebuild()
{
    ZmatToCartesian();
    Orient();
}

void polymer::NumberAtomKinds()
{
    int kinds = 0;
    for (int i = 0; i < atomCount; ++i) {
        int kind = 0;
        for (int j = 0; j < i && !kind; ++j)
            if (atoms[j].name == atoms[i].name)
                kind = atoms[j].kind;
        atoms[i].kind = kind ? kind : ++kinds;
    }
    kindCount = std::max(kinds, 1);
}

void polymer::ReferToBond(const molrec::rootrb& entry)
{
    const int a = entry.a, b = entry.b;
    const auto begin = bonds.begin(), end = bonds.begin() + bondCount;
    const bool bonded = std::any_of(begin, end, [&](const molrec::rootbond& x) {
        return (x.first == a && x.second == b) || (x.first == b && x.second == a);
    });
    if (!bonded)
        Fail(kNoRotatableBond);
    auto position = [&](int i) { return molrec::Position(atoms, i); };
    for (int j = 1; j <= atomCount; ++j) {
        molrec::rootzmat& line = zmat[j - 1];
        if (line.ref1 != b)
            continue;
        if (std::none_of(begin, end, [&](const molrec::rootbond& x) { return x.first == a && x.second == b; }))
            Fail(kBondStoredReversed);
        int d = 0;
        for (auto it = begin; it != end && !d; ++it) {
            if (it->first == a && it->second != b)
                d = it->second;
            else if (it->second == a && it->first != b)
                d = it->first;
        }
        if (!d)
            Fail(kNoThirdAtom);
        line.ref2 = a;
        line.ref3 = d;
        const Vec pj = position(j), pb = position(b), pa = position(a), pd = position(d);
        const Vec bj = pj - pb, ba = pa - pb;
        const double lengths = Norm(bj) * Norm(ba);
        // Coinciding atoms span no angle and no plane: both are taken as 0.
        line.angle = lengths > 0 ? std::acos(std::clamp(Dot(bj, ba) / lengths, -1.0, 1.0)) / kDegree : 0.0;
        const Vec u1 = pb - pj, u2 = pa - pb, u3 = pd - pa;
        const Vec n1 = Cross(u1, u2), n2 = Cross(u2, u3);
        const double normals = Norm(n1) * Norm(n2);
        double dihedral = 0;
        if (normals > 0) {
            double cosine = Dot(n1, n2) / normals;
            if (cosine > 0.99999999)
                cosine = 1;
            if (cosine < -0.99999999)
                cosine = -1;
            dihedral = std::acos(cosine) / kDegree;
            if (Dot(u1, Cross(u2, u3)) < 0)
                dihedral = -dihedral;
        }
        line.dihedral = dihedral;
    }
}

void polymer::RotateDihedral(double x, const molrec::rootrb& entry)
{
    for (int j = 0; j < atomCount; ++j) {
        molrec::rootzmat& line = zmat[j];
        if (line.ref1 != entry.b)
            continue;
        if (x <= 180) {
            line.dihedral += x;
            if (line.dihedral > 180)
                line.dihedral -= 360;
        } else {
            line.dihedral -= 360 - x;
            if (line.dihedral < -180)
                line.dihedral += 360;
        }
    }
}

void arrblist::Read(std::istream& in)
{
    in.imbue(std::locale::classic());
    int count = 0;
    in >> count;
    if (in.fail() || count < 0)
        Fail(kBadList);
    // Entries are added as they are read, never allocated from the count.
    entries.clear();
    bAtomCounts.clear();
    bBondCounts.clear();
    for (int i = 0; i < count; ++i) {
        molrec::rootrb entry;
        in >> entry.a >> entry.b >> entry.type >> entry.c >> entry.d;
        if (in.fail() || entry.type.size() != 1)
            Fail(kBadList);
        if (entry.type == "B") {
            bAtomCounts.push_back(entry.c);
            bBondCounts.push_back(entry.d);
        }
        entries.push_back(std::move(entry));
    }
    // Growth starts from the counts of the first entry, which must be "B".
    if (entries.empty() || entries.front().type != "B")
        Fail(kBadList);
}

void arrblist::CheckAgainst(int atomCount, int bondCount) const
{
    for (const molrec::rootrb& e : entries)
        if (e.a < 1 || e.a > atomCount || e.b < 1 || e.b > atomCount)
            Fail(kListDoesNotFitChain);
    int atomsBefore = 0, bondsBefore = 0;
    for (std::size_t i = 0; i < bAtomCounts.size(); ++i) {
        if (bAtomCounts[i] < atomsBefore || bAtomCounts[i] > atomCount || bBondCounts[i] < bondsBefore ||
            bBondCounts[i] > bondCount)
            Fail(kListDoesNotFitChain);
        atomsBefore = bAtomCounts[i];
        bondsBefore = bBondCounts[i];
    }
}

std::vector<polymer> LoadPolymers(const InputAccinData& input)
{
    std::vector<polymer> chains;
    chains.reserve(static_cast<std::size_t>(std::max(input.totalChainCount, 0)));
    for (const PolymerKind& kind : input.kinds) {
        std::ifstream in;
        if (!molrec::OpenInput(in, MoleculePath(kind)))
            Fail(kMoleculeCannotLoad);
        // Only a molecule read whole is used: every record, every bond and
        // Z-matrix reference inside it.
        molrec::Molecule molecule(molrec::kChainforgeNameLength);
        if (molrec::ReadMolecule(in, molecule) != molrec::kReadOk)
            Fail(kMoleculeCannotLoad);
        for (int j = 0; j < kind.chainCount; ++j) {
            polymer chain;
            static_cast<molrec::roothead&>(chain) = molecule.header;
            chain.label = kind.name + "_r" + static_cast<char>('a' + j);
            chain.atoms = molecule.atoms.records;
            chain.bonds = molecule.bonds.records;
            chain.zmat = molecule.zmat.records;
            chains.push_back(std::move(chain));
        }
    }
    return chains;
}

void DrawOrientations(std::vector<polymer>& chains, molrec::BuilderRandom& random)
{
    for (polymer& chain : chains) {
        chain.phi = random.Fraction() * 180;
        chain.theta = random.Fraction() * 180;
        chain.psi = random.Fraction() * 180;
    }
}

void SetInitialPositions(std::vector<polymer>& chains, molrec::BuilderRandom& random,
                         const std::function<double(const std::vector<polymer>&)>& overlap)
{
    // Origins range over the whole cell: chains started in its middle
    // half crowd their first monomers into an eighth of it. Every set
    // takes its draws, so the sequence of later draws stays.
    std::vector<double> best;
    double least = 0;
    for (int set = 0; set < kOriginSets; ++set) {
        std::vector<double> origins;
        for (polymer& chain : chains) {
            chain.X = random.Fraction();
            chain.Y = random.Fraction();
            chain.Z = random.Fraction();
            origins.insert(origins.end(), {chain.X, chain.Y, chain.Z});
        }
        const double score = overlap ? overlap(chains) : 0.0;
        if (set == 0 || score < least) {
            least = score;
            best = std::move(origins);
        }
    }
    for (std::size_t p = 0; p < chains.size(); ++p) {
        chains[p].X = best[3 * p];
        chains[p].Y = best[3 * p + 1];
        chains[p].Z = best[3 * p + 2];
    }
}

} // namespace velt::cellpack
