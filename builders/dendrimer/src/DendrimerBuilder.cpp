#include "DendrimerBuilder.h"
#include "DendrimerLog.h"
#include "DendronTurn.h"
#include "PrepolyIn.h"

#include "molrec/BuilderFiles.h"
#include "molrec/BuilderRandom.h"
#include "molrec/Geometry.h"
#include "molrec/MolRecord.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace velt::arborgen {

using namespace molrec;

namespace {

// The generator goes on from build to build in the process (seed modes
// other than 0 and 1 continue it). Each build works on its own copy and
// hands the state back at its end.
std::atomic<std::uint32_t> g_randomState {1};

std::string Text(const char* field)
{
    return HostText(field, ARBORGEN_PATH_SIZE);
}

bool Terminated(const char* field)
{
    std::string text;
    return ReadHostText(field, ARBORGEN_PATH_SIZE, text);
}

int HeavyAtoms(const Molecule& m)
{
    int heavy = 0;
    for (const rootatom& a : m.atoms.records)
        heavy += !IsExactHydrogen(a);
    return heavy;
}

// Reads a whole molecule file for a check: cannotOpen or unreadable, or 0.
int ReadForCheck(const std::string& path, Molecule& m, int cannotOpen, int unreadable)
{
    std::ifstream in;
    if (!OpenInput(in, path))
        return cannotOpen;
    return ReadMolecule(in, m) ? unreadable : 0;
}

int checkHydrogenPair(const Molecule& m, int f, int s)
{
    const int n = m.AtomCount();
    if (f < 3 || f > n)
        return kFirstOutOfRange;
    if (s < 3 || s > n)
        return kSecondOutOfRange;
    if (!IsExactHydrogen(m.atoms.records[f - 1]))
        return kFirstNotHydrogen;
    if (!IsExactHydrogen(m.atoms.records[s - 1]))
        return kSecondNotHydrogen;
    auto carrier = [&](int h) {
        const int c = CarrierOf(m.bonds.records, h);
        return c ? c : h;
    };
    if (carrier(f) == carrier(s))
        return kSameCarrier;
    if (HeavyAtoms(m) < 3)
        return kTooFewHeavyAtoms;
    return kPairOk;
}

class DendrimerBuild {
public:
    DendrimerBuild(CDenInput& input, std::time_t (*now)())
        : m_in(input)
        , m_now(now)
        , m_random(g_randomState.load())
    {
    }
    ~DendrimerBuild() { g_randomState.store(m_random.State()); }

    int Run();

private:
    void CheckRecord();
    void checkInputFiles();
    void Grow();
    int ChooseKind(const std::vector<double>& probabilities);
    void ChooseNext(int generation, std::vector<int>& current, std::vector<int>& pending,
                    std::vector<double>& pendingWeights, const std::vector<int>& fresh,
                    const std::vector<double>& freshWeights);
    void CheckGrowth(const Molecule& core, const std::vector<int>& dendronAtoms, const std::vector<int>& surfaceAtoms);
    Molecule LoadBranch(const std::string& path);
    void JoinBranch(int hydrogen, const std::string& path, const Molecule& branch, int first, int second,
                    bool keepFiles);
    void RenumberAfterPass();
    void Retag(const prepolyIn& prep, int newJoin);
    void TurnBranchesClear();

    CDenInput& m_in;
    std::time_t (*m_now)();
    BuilderRandom m_random;
    std::string m_output, m_base, m_dendrimer;
    CLogOut* m_log = nullptr;
    // The growing molecule, and the layout its file takes when written:
    // that of the step that made it last.
    Molecule m_molecule {kArborgenNameLength};
    Layout m_layout = Layout::Array;
    // The join that placed each atom of the growing molecule (0: the
    // core), and the number of joins made.
    std::vector<int> m_joinOf;
    int m_joins = 0;
};

bool UsableFraction(double p)
{
    return p >= 0 && p <= 1;
}

void DendrimerBuild::CheckRecord()
{
    if (!Terminated(m_in.spareFolder) || !Terminated(m_in.outputFolder) || !Terminated(m_in.baseFolder) ||
        !Terminated(m_in.core.filePath))
        Fail(kBadTextField);
    // An empty folder would put the files into the process's current one.
    if (Text(m_in.outputFolder).empty() || Text(m_in.baseFolder).empty())
        Fail(kEmptyFolder);
    if (m_in.generations < 0 || m_in.dendronKinds < 0 || m_in.surfaceKinds < 0 || m_in.core.connectionCount < 0 ||
        (m_in.core.connectionCount > 0 && !m_in.core.connectionIds) || (m_in.dendronKinds > 0 && !m_in.dendrons) ||
        (m_in.surfaceKinds > 0 && !m_in.surfaces))
        Fail(kBadRecordCount);
    if (m_in.generations > 0 && m_in.dendronKinds < 1)
        Fail(kNoDendronKind);
    if (m_in.surfaceKinds < 1)
        Fail(kNoSurfaceKind);
    if (m_in.dendronKinds > kMaxKinds || m_in.surfaceKinds > kMaxKinds || m_in.core.connectionCount > kMaxPoints)
        Fail(kCountAboveBound);
    if (!(m_in.nextGenerationProbability >= 0 && std::isfinite(m_in.nextGenerationProbability)))
        Fail(kBadProbability);
    for (int k = 0; k < m_in.dendronKinds; ++k) {
        const CDenDendron& d = m_in.dendrons[k];
        if (!Terminated(d.filePath))
            Fail(kBadTextField);
        if (d.weightCount < 0 || d.connectionCount < 0 || (d.weightCount > 0 && !d.weights) ||
            (d.connectionCount > 0 && !d.connectionIds))
            Fail(kBadRecordCount);
        if (d.connectionCount > kMaxPoints)
            Fail(kCountAboveBound);
        if (d.weightCount != d.connectionCount)
            Fail(kWeightCountMismatch);
        if (!UsableFraction(d.probability))
            Fail(kBadProbability);
        for (int j = 0; j < d.weightCount; ++j)
            if (d.weights[j] < 0)
                Fail(kNegativeWeight);
    }
    for (int k = 0; k < m_in.surfaceKinds; ++k) {
        if (!Terminated(m_in.surfaces[k].filePath))
            Fail(kBadTextField);
        if (!UsableFraction(m_in.surfaces[k].probability))
            Fail(kBadProbability);
    }
}

// The most atoms the dendrimer can reach: every open point carried on in
// every generation, each join adding its branch less the two hydrogens
// that give way. Counted in doubles, so no count can overflow.
void DendrimerBuild::CheckGrowth(const Molecule& core, const std::vector<int>& dendronAtoms,
                                 const std::vector<int>& surfaceAtoms)
{
    int points = 0, dendronMost = 0, surfaceMost = 0;
    for (int k = 0; k < m_in.dendronKinds; ++k)
        points = std::max(points, static_cast<int>(m_in.dendrons[k].connectionCount));
    for (int atoms : dendronAtoms)
        dendronMost = std::max(dendronMost, atoms - 2);
    for (int atoms : surfaceAtoms)
        surfaceMost = std::max(surfaceMost, atoms - 2);
    double open = m_in.core.connectionCount, total = core.AtomCount();
    for (int f = 0; f < m_in.generations && total <= kMaxAtoms; ++f) {
        total += open * dendronMost;
        open *= std::max(points, 1);
    }
    total += open * surfaceMost;
    if (!(total <= kMaxAtoms))
        Fail(kTooManyAtoms);
}

void DendrimerBuild::checkInputFiles()
{
    std::vector<int> dendronAtoms, surfaceAtoms;
    Molecule core(kArborgenNameLength);
    if (const int code = ReadForCheck(Text(m_in.core.filePath), core, kCheckCoreCannotOpen, kCheckCoreUnreadable))
        Fail(code);
    for (int i = 0; i < m_in.core.connectionCount; ++i) {
        const int c = m_in.core.connectionIds[i];
        int last = kPairOk;
        bool accepted = false;
        for (int p = 1; p <= core.AtomCount() && !accepted; ++p) {
            if (!IsExactHydrogen(core.atoms.records[p - 1]))
                continue;
            switch (last = checkHydrogenPair(core, p, c)) {
            case kPairOk:
                accepted = true;
                break;
            case kSecondOutOfRange:
                Fail(kCoreIdOutOfRange);
            case kSecondNotHydrogen:
                Fail(kCoreIdNotHydrogen);
            case kTooFewHeavyAtoms:
                Fail(kCoreTooFewHeavyAtoms);
            default:
                break;
            }
        }
        // A core whose hydrogens all share c's carbon still takes c.
        if (!accepted && last != kSameCarrier)
            Fail(kCoreNoPartner);
    }

    for (int k = 0; k < m_in.dendronKinds; ++k) {
        const CDenDendron& d = m_in.dendrons[k];
        for (int i = 0; i < d.connectionCount; ++i)
            if (d.connectionIds[i] == d.headHydrogen)
                Fail(kDendronHeadIsConnection);
        Molecule dendron(kArborgenNameLength);
        if (const int code = ReadForCheck(Text(d.filePath), dendron, kDendronCannotOpen, kDendronUnreadable))
            Fail(code);
        for (int i = 0; i < d.connectionCount; ++i) {
            switch (checkHydrogenPair(dendron, d.headHydrogen, d.connectionIds[i])) {
            case kFirstOutOfRange:
                Fail(kDendronHeadOutOfRange);
            case kSecondOutOfRange:
                Fail(kDendronIdOutOfRange);
            case kFirstNotHydrogen:
                Fail(kDendronHeadNotHydrogen);
            case kSecondNotHydrogen:
                Fail(kDendronIdNotHydrogen);
            case kSameCarrier:
                Fail(kDendronSameCarrier);
            case kTooFewHeavyAtoms:
                Fail(kDendronTooFewHeavyAtoms);
            default:
                break;
            }
        }
        dendronAtoms.push_back(dendron.AtomCount());
    }

    for (int k = 0; k < m_in.surfaceKinds; ++k) {
        CDenSurface& s = m_in.surfaces[k];
        Molecule surface(kArborgenNameLength);
        if (const int code = ReadForCheck(Text(s.filePath), surface, kSurfaceCannotOpen, kSurfaceUnreadable))
            Fail(code);
        bool accepted = false;
        for (int p = 1; p <= surface.AtomCount() && !accepted; ++p) {
            if (!IsExactHydrogen(surface.atoms.records[p - 1]))
                continue;
            switch (checkHydrogenPair(surface, s.headHydrogen, p)) {
            case kPairOk:
                s.connectionHydrogen = p;
                accepted = true;
                break;
            case kFirstOutOfRange:
                Fail(kSurfaceHeadOutOfRange);
            case kFirstNotHydrogen:
                Fail(kSurfaceHeadNotHydrogen);
            case kTooFewHeavyAtoms:
                Fail(kSurfaceTooFewHeavyAtoms);
            default:
                break;
            }
        }
        if (!accepted)
            Fail(kSurfaceNoSecondHydrogen);
        surfaceAtoms.push_back(surface.AtomCount());
    }
    CheckGrowth(core, dendronAtoms, surfaceAtoms);
}

int DendrimerBuild::Run()
{
    CheckRecord();
    m_output = Text(m_in.outputFolder);
    m_base = Text(m_in.baseFolder);
    m_dendrimer = JoinPath(m_output, "dendrimer.mol");
    checkInputFiles();

    CLogOut log(m_output, m_now);
    m_log = &log;
    log.writeInputSummary(m_in);

    {
        std::ifstream in;
        if (!OpenInput(in, Text(m_in.core.filePath)))
            Fail(kCoreCannotOpen);
        if (const int code = ReadMolecule(in, m_molecule))
            Fail(code);
        m_joinOf.assign(m_molecule.AtomCount(), 0);
    }
    // The dendrimer grows in memory and is written once at the end; a
    // folder that cannot take it is found before the build.
    AtomicFile out(m_dendrimer);
    if (!out.Open())
        Fail(kCannotReopen);

    if (m_in.seedMode == 0)
        m_random.Seed(0);
    else if (m_in.seedMode == 1)
        m_random.Seed(static_cast<std::uint32_t>(m_now()));

    Grow();
    // A dendrimer with atoms inside each other would fail any run of it.
    if (!CrowdedPairs(m_molecule.atoms.records, BondGraph(m_molecule.AtomCount(), m_molecule.bonds.records), kLeastApart)
             .empty())
        Fail(kBranchesCrowded);
    WriteMolecule(out.Stream(), m_molecule, m_layout);
    if (!out.Commit())
        Fail(kCannotReopen);
    log.writeEndBlock();
    return kDone;
}

// The first entry whose running sum reaches the draw; entries of
// probability 0 are never chosen, and a draw beyond the sum takes the
// first entry.
int DendrimerBuild::ChooseKind(const std::vector<double>& probabilities)
{
    const double x = m_random.Fraction();
    double sum = 0;
    for (std::size_t k = 0; k < probabilities.size(); ++k) {
        if (probabilities[k] == 0)
            continue;
        sum += probabilities[k];
        if (sum >= x)
            return static_cast<int>(k);
    }
    return 0;
}

void DendrimerBuild::ChooseNext(int generation, std::vector<int>& current, std::vector<int>& pending,
                                std::vector<double>& pendingWeights, const std::vector<int>& fresh,
                                const std::vector<double>& freshWeights)
{
    std::vector<int> candidates = fresh;
    candidates.insert(candidates.end(), pending.begin(), pending.end());
    std::vector<double> weights = freshWeights;
    weights.insert(weights.end(), pendingWeights.begin(), pendingWeights.end());
    const int count = static_cast<int>(candidates.size());

    // What is still open before the surface pass is taken whole.
    const double p = generation + 1 == m_in.generations ? 1.0 : m_in.nextGenerationProbability;
    const double wanted = p * count;
    const int n = !(wanted > 0) ? 0 : wanted >= count ? count : static_cast<int>(wanted);
    if (n <= 0)
        Fail(kNoPointCarriesOn);
    m_log->logConnectionCount(n);

    current.clear();
    if (p == 1.0) {
        for (int j = 0; j < count; ++j) {
            current.push_back(candidates[j]);
            m_log->logConnectionPoint(j, weights[j]);
        }
        pending.clear();
        pendingWeights.clear();
        return;
    }

    std::vector<char> taken(count, 0);
    for (int t = 0; t < n; ++t) {
        double total = 0;
        for (double w : weights)
            total += w;
        int chosen = -1;
        if (total > 0 && std::isfinite(total)) {
            for (double& w : weights)
                w /= total;
            const double x = m_random.Fraction();
            double sum = 0;
            for (int j = 0; j < count && chosen < 0; ++j) {
                if (weights[j] == 0)
                    continue;
                sum += weights[j];
                if (sum >= x)
                    chosen = j;
            }
            // Rounding left the sum below the draw: the last weighted one.
            for (int j = count - 1; j >= 0 && chosen < 0; --j)
                if (weights[j] != 0)
                    chosen = j;
        } else {
            // No weight left: the remaining candidates in their order.
            for (int j = 0; j < count && chosen < 0; ++j)
                if (!taken[j])
                    chosen = j;
        }
        current.push_back(candidates[chosen]);
        m_log->logConnectionPoint(chosen, weights[chosen]);
        weights[chosen] = 0;
        taken[chosen] = 1;
    }
    pending.clear();
    pendingWeights.clear();
    for (int j = 0; j < count; ++j) {
        if (!taken[j]) {
            pending.push_back(candidates[j]);
            pendingWeights.push_back(weights[j]);
        }
    }
}

Molecule DendrimerBuild::LoadBranch(const std::string& path)
{
    std::ifstream in;
    if (!OpenInput(in, path))
        Fail(kBranchCannotOpen);
    Molecule m(kArborgenNameLength);
    if (const int code = ReadMolecule(in, m))
        Fail(code);
    return m;
}

void DendrimerBuild::JoinBranch(int hydrogen, const std::string& path, const Molecule& branch, int first, int second,
                                bool keepFiles)
{
    prepolyIn prep(2, m_output, m_base);
    prep.setMolecule(m_dendrimer, 0);
    prep.slots[0].secondHydrogen = hydrogen;
    prep.setMolecule(path, 1);
    prep.slots[1].firstHydrogen = first;
    prep.slots[1].secondHydrogen = second;
    // Only the last join's head and tail units stay in the monomer folders.
    if (prep.prepare(m_molecule, branch, keepFiles))
        Fail(kPrepareFailed);
    if (joinMonomers(prep, m_molecule))
        Fail(kJoinFailed);
    m_layout = Layout::Single;
    Retag(prep, ++m_joins);
}

// Carries the join of every atom through the renumbering of the last step;
// atoms appended after the renumbered ones belong to newJoin.
void DendrimerBuild::Retag(const prepolyIn& prep, int newJoin)
{
    std::vector<int> joinOf;
    joinOf.reserve(m_molecule.atoms.records.size());
    for (std::size_t k = 0; k < prep.headOrder.size(); ++k) {
        const int former = prep.headOrder[k];
        if (static_cast<int>(k) + 1 != prep.headRemoved)
            joinOf.push_back(former >= 1 && former <= static_cast<int>(m_joinOf.size()) ? m_joinOf[former - 1] : 0);
    }
    joinOf.resize(m_molecule.atoms.records.size(), newJoin);
    m_joinOf.swap(joinOf);
}

// Once every branch is in place, each one small enough (the outer ones) is
// turned again about its joining bond, now against all the others, twice
// over: branches joined early could not see those joined after them. The
// Z-matrix then follows the positions.
void DendrimerBuild::TurnBranchesClear()
{
    std::vector<rootatom>& atoms = m_molecule.atoms.records;
    const int n = m_molecule.AtomCount();
    if (static_cast<int>(m_joinOf.size()) != n)
        return;
    const BondGraph graph(n, m_molecule.bonds.records);
    bool turned = false;
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (const rootbond& bond : m_molecule.bonds.records) {
            const int a = bond.first, b = bond.second;
            if (m_joinOf[a - 1] == m_joinOf[b - 1])
                continue;
            // The joining bond of the later join: its atom starts the branch.
            const int pivot = m_joinOf[a - 1] > m_joinOf[b - 1] ? a : b;
            const int carrier = pivot == a ? b : a;
            std::vector<char> inBranch(n + 1, 0);
            std::vector<int> branch {pivot}, stack {pivot};
            inBranch[pivot] = 1;
            bool closes = false;
            while (!stack.empty() && !closes && static_cast<int>(branch.size()) <= kTurnBranchMost) {
                const int at = stack.back();
                stack.pop_back();
                for (int v : graph.Neighbours(at)) {
                    if (at == pivot && v == carrier)
                        continue;
                    closes |= v == carrier;
                    if (!inBranch[v]) {
                        inBranch[v] = 1;
                        branch.push_back(v);
                        stack.push_back(v);
                    }
                }
            }
            if (closes || static_cast<int>(branch.size()) > kTurnBranchMost)
                continue;
            std::vector<int> moved, placed;
            for (int i = 1; i <= n; ++i) {
                if (i == pivot || i == carrier)
                    continue;
                (inBranch[i] ? moved : placed).push_back(i - 1);
            }
            turned |= TurnAbout(atoms, moved, placed, pivot - 1, carrier - 1) != 0;
        }
    }
    // Pairs still crowded are pulled apart about the bonds between them.
    turned |= UntangleCrowdedPairs(atoms, m_molecule.bonds.records);
    if (!turned)
        return;
    for (int i = 1; i <= n; ++i) {
        rootzmat& line = m_molecule.zmat.records[i - 1];
        if (line.ref1 < 1)
            continue;
        const InternalCoordinates ic = internalCoordinates(atoms, i, line.ref1, line.ref2, line.ref3);
        line.length = ic.length;
        if (line.ref2 >= 1)
            line.angle = ic.angle;
        if (line.ref3 >= 1)
            line.dihedral = ic.dihedral;
    }
}

void DendrimerBuild::RenumberAfterPass()
{
    for (int i = 1; i < m_molecule.AtomCount(); ++i) {
        if (IsExactHydrogen(m_molecule.atoms.records[i - 1])) {
            prepolyIn prep(1, m_output, m_base);
            prep.setMolecule(m_dendrimer, 0);
            prep.slots[0].secondHydrogen = i;
            if (prep.renumberInPlace(m_molecule))
                Fail(kRenumberFailed);
            m_layout = Layout::Array;
            Retag(prep, 0);
            return;
        }
    }
}

// After a join onto hydrogen W: W is used (1); the hydrogens numbered
// above it move down by one, and all move up by the heavy atoms of the
// branch joined before, which the next renumbering puts in front of them.
void UpdateAfterJoin(std::vector<int>& current, std::size_t used, int w, int previousHeavy)
{
    current[used] = 1;
    for (std::size_t k = 0; k < current.size(); ++k) {
        if (k == used || current[k] == 1)
            continue;
        if (current[k] > w)
            --current[k];
        current[k] += previousHeavy;
    }
}

void DendrimerBuild::Grow()
{
    std::vector<int> current(m_in.core.connectionIds, m_in.core.connectionIds + m_in.core.connectionCount);
    std::vector<int> pending;
    std::vector<double> pendingWeights;
    std::vector<double> dendronProbabilities, surfaceProbabilities;
    for (int k = 0; k < m_in.dendronKinds; ++k)
        dendronProbabilities.push_back(m_in.dendrons[k].probability);
    for (int k = 0; k < m_in.surfaceKinds; ++k)
        surfaceProbabilities.push_back(m_in.surfaces[k].probability);

    const int generations = m_in.generations;
    for (int f = 0; f <= generations; ++f) {
        int previousHeavy = 0;
        if (f < generations) {
            const int kind = ChooseKind(dendronProbabilities);
            m_log->logDendronChoice(m_in, f, kind);
            const CDenDendron& d = m_in.dendrons[kind];
            const std::string path = Text(d.filePath);
            const Molecule branch = LoadBranch(path);
            const int heavy = HeavyAtoms(branch);
            std::vector<int> fresh, offsets;
            std::vector<double> freshWeights;
            for (std::size_t e = 0; e < current.size(); ++e) {
                const int w = current[e];
                const int atoms = m_molecule.AtomCount();
                JoinBranch(w, path, branch, d.headHydrogen, d.connectionCount > 0 ? d.connectionIds[0] : 0, false);
                UpdateAfterJoin(current, e, w, previousHeavy);
                for (int& p : pending) {
                    if (p > w)
                        --p;
                    p += previousHeavy;
                }
                previousHeavy = heavy;
                const std::size_t earlier = offsets.size();
                for (int j = 0; j < d.connectionCount; ++j) {
                    fresh.push_back(d.connectionIds[j]);
                    freshWeights.push_back(d.weights[j]);
                    offsets.push_back(atoms - 1 - (d.connectionIds[j] > d.headHydrogen ? 1 : 0));
                }
                for (std::size_t k = 0; k < earlier; ++k)
                    offsets[k] += heavy - 1;
            }
            for (int& p : pending)
                p += previousHeavy;
            for (std::size_t j = 0; j < fresh.size(); ++j)
                fresh[j] += offsets[j];
            ChooseNext(f, current, pending, pendingWeights, fresh, freshWeights);
        } else {
            m_log->logSurfaceStart();
            for (std::size_t e = 0; e < current.size(); ++e) {
                const int w = current[e];
                const int kind = ChooseKind(surfaceProbabilities);
                m_log->logSurfaceMolecule(m_in, static_cast<int>(e), kind);
                const CDenSurface& s = m_in.surfaces[kind];
                const std::string path = Text(s.filePath);
                const Molecule branch = LoadBranch(path);
                JoinBranch(w, path, branch, s.headHydrogen, s.connectionHydrogen, e + 1 == current.size());
                const int heavy = HeavyAtoms(branch);
                UpdateAfterJoin(current, e, w, previousHeavy);
                previousHeavy = heavy;
            }
            m_log->logSurfaceEnd();
            TurnBranchesClear();
        }
        RenumberAfterPass();
    }
}

} // namespace

int BuildDendrimer(CDenInput& input, std::time_t (*now)())
{
    try {
        DendrimerBuild build(input, now);
        return build.Run();
    } catch (const BuildFailure& failure) {
        return failure.code;
    } catch (...) {
        // Memory ran out (or the standard library failed otherwise): the
        // host gets a code, never an exception across its C boundary.
        return kOutOfMemory;
    }
}

} // namespace velt::arborgen
