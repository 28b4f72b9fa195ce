/*
 * Grows one polymer chain in memory and writes it out at the end. GrowChain reads the head, then
 * for each middle position picks a monomer, adds its stereo digit, reads the unit, joins it and
 * collects its rotatable bonds; the tail follows. A Chain object carries the molecule, the bond
 * list and the last unit's key and offset from join to join. Coordinates, atom kinds and joined
 * lines are worked out once, after the last join, and both output files come after that. Errors
 * leave through Fail with the code of the step that failed.
 */
#include "ChainGrowth.h"

#include "molrec/BuilderFiles.h"
#include "molrec/Geometry.h"
#include "molrec/MolRecord.h"
#include "molrec/RotatableBonds.h"
#include "molrec/TextFormat.h"
#include "molrec/UnitJoin.h"

#include <vector>

namespace velt::chainforge {

using namespace molrec;

namespace {

// Each calling thread draws from its own generator, so chains built at
// once on several threads neither race nor disturb each other's draws.
thread_local BuilderRandom t_random;

// Flushes after each line, so the lines written before a failed step are already in the file.
void LogLine(std::ostream* log, const std::string& text)
{
    if (!log)
        return;
    *log << text << '\n';
    log->flush();
}

std::string UnitLine(long long number, const char* suffix, const std::string& key)
{
    std::string line = "** ";
    AppendInt(line, number, 4);
    line += suffix;
    line += " Monomer File Name : ";
    AppendRight(line, key, 32);
    line += " **";
    return line;
}

// Reads a whole unit file: cannotOpen, unreadable, or the molecule.
Molecule ReadUnit(const std::string& path, int cannotOpen, int unreadable, std::ostream* log, const std::string& line)
{
    // OpenInput returns true on success, while ReadMolecule returns nonzero on failure, so the two
    // tests read opposite ways.
    std::ifstream in;
    if (!OpenInput(in, path))
        Fail(cannotOpen);
    LogLine(log, line);
    Molecule unit(kChainforgeNameLength);
    if (ReadMolecule(in, unit))
        Fail(unreadable);
    return unit;
}

// The growing chain and what the next join needs from the last one. rotatable keeps chain order: a
// unit's joining bond first, then the unit's own bonds.
struct Chain {
    explicit Chain(Molecule head)
        : molecule(std::move(head))
    {
    }
    Molecule molecule;
    std::vector<rootrb> rotatable;
    int previousOffset = 0; // P: atoms before the unit joined last
    std::string previousKey;
};

// Joins a unit after the previous one and appends the "B" entry of its
// joining bond: its atoms, the chain's atom count and bond count with it.
void Join(Chain& chain, const Molecule& unit, const std::string& key, const arcl& connections, int noRecord,
          int outside, int tooSmall)
{
    // The size is tested before the lookup, so a small unit without a record reports tooSmall and
    // not noRecord.
    if (unit.AtomCount() < 3)
        Fail(tooSmall);
    rootcl record;
    // The lookup is by the ordered pair of previous and new key; a nonzero result means that no
    // record matches.
    if (connections.Find(chain.previousKey, key, record))
        Fail(noRecord);
    // Both counts must be taken before joinUnit, which enlarges the molecule.
    const int before = chain.molecule.AtomCount();
    const int bondsBefore = static_cast<int>(chain.molecule.bonds.records.size());
    switch (joinUnit(chain.molecule, unit, record, chain.previousOffset)) {
    case 0:
        break;
    case kUnitTooSmall:
        Fail(tooSmall);
    default:
        Fail(outside);
    }
    rootrb joining;
    // headAtom counts within the previous unit and tailAtom within the new one, so each gets its
    // own unit's offset. With 11-atom units at the second join, previousOffset is 11 and before is
    // 22: headAtom 3 becomes 14 and tailAtom 1 becomes 23.
    joining.a = chain.previousOffset + record.headAtom;
    joining.b = before + record.tailAtom;
    joining.type = "B";
    joining.c = chain.molecule.AtomCount();
    // The extra one is the joining bond itself: two units of 10 bonds give 10 + 10 + 1 = 21.
    joining.d = bondsBefore + static_cast<int>(unit.bonds.records.size()) + 1;
    chain.rotatable.push_back(joining);
    chain.previousOffset = before;
    chain.previousKey = key;
}

// Picks the monomer of the next middle unit, without its stereo digit. block and counter carry the
// block position between calls; the random case also changes the rates and remaining counts in
// set.
std::string ChooseMiddleName(chainforgeset& set, ChainKind kind, int rateDefinition, int& block, int& counter)
{
    switch (kind) {
    case ChainKind::Homopolymer:
        return set.homoMonomer;
    case ChainKind::Block:
        // Without records the modulo below would divide by zero.
        if (set.recordCount <= 0)
            return {};
        // counter is one more than the units already placed in the block. Blocks A of 2 and B of 1
        // give A A B A A B: the third call finds 2 < 3 and moves to B. It restarts at 2 because
        // this call already places the new block's first unit.
        if (set.records[block].unitCount < counter) {
            block = (block + 1) % set.recordCount;
            counter = 2;
        } else {
            ++counter;
        }
        return set.records[block].name;
    case ChainKind::Random: {
        const double x = t_random.Fraction();
        double sum = 0;
        // Rates that add up to a little less than one after truncation
        // leave a draw beyond every sum: it takes the last kind.
        int chosen = set.recordCount - 1;
        // Walks the running sum: with rates 0.3 and 0.7, a draw of 0.5 passes 0.3 and stops at the
        // second kind.
        for (int k = 0; k < set.recordCount; ++k) {
            sum += set.records[k].rate;
            if (x < sum) {
                chosen = k;
                break;
            }
        }
        // Existence rates draw without replacement. From 3 and 7 units left, drawing the first
        // kind leaves 2 and 7, so the next rates are 2/9 and 7/9, and a kind used up falls to 0.
        if (rateDefinition == 2) {
            --set.records[chosen].remaining;
            long long left = 0;
            for (int k = 0; k < set.recordCount; ++k)
                left += set.records[k].remaining;
            // After the last middle unit nothing is left, and the division must be skipped.
            if (left > 0)
                for (int k = 0; k < set.recordCount; ++k)
                    set.records[k].rate = static_cast<double>(set.records[k].remaining) / static_cast<double>(left);
        } else if (rateDefinition != 1) {
            return {};
        }
        return set.records[chosen].name;
    }
    }
    return {};
}

// The chain file is committed before the list is opened, so kListCannotWrite is raised with the
// chain file already done.
void WriteOutputs(const chainforgeset& set, const GrowthInput& input, const Chain& chain)
{
    {
        AtomicFile file(JoinPath(input.baseFolder, "polymer/" + set.polymerName + ".mol"));
        if (!file.Open())
            Fail(kChainCannotWrite);
        WriteMolecule(file.Stream(), chain.molecule, Layout::Single);
        if (!file.Commit())
            Fail(kChainCannotWrite);
    }
    AtomicFile list(JoinPath(input.baseFolder, "rblist/rblist_" + set.polymerName + ".dat"));
    if (!list.Open())
        Fail(kListCannotWrite);
    WriteRotatableBondList(list.Stream(), chain.rotatable);
    if (!list.Commit())
        Fail(kListCannotWrite);
}

} // namespace

// Isotactic and syndiotactic digits follow from the position alone; only the atactic case draws,
// once per unit, and depends on state.
void appendStereoSuffix(std::string& name, const chainforgeset& set, std::string& key, int position, int& state,
                        BuilderRandom& random)
{
    if (position == 0)
        state = 1;
    const bool even = position % 2 == 0;
    const bool headHead = set.connectionStyle == kHeadHead;
    int digit = 1;
    if (set.tacticity == kIsotactic) {
        digit = headHead && even ? 2 : 1;
    } else if (set.tacticity == kSyndiotactic) {
        digit = even ? (headHead ? 4 : 3) : 1;
    } else {
        // A racemo step changes the configuration (digits 1, 2 against 3,
        // 4); a meso step keeps it. Head-head chains take 2 or 4 at even
        // positions and 1 or 3 at odd ones.
        const bool racemo = random.Fraction() < set.racemoRate;
        // Head-tail draws of meso, racemo, meso from state 1 give 1, 3, 3; the same draws
        // head-head give 2, 3, 4.
        if (!headHead)
            digit = state == 3 ? (racemo ? 1 : 3) : (racemo ? 3 : 1);
        else if (even)
            digit = state == 3 ? (racemo ? 2 : 4) : (racemo ? 4 : 2);
        else
            digit = state == 4 ? (racemo ? 1 : 3) : (racemo ? 3 : 1);
    }
    state = digit;
    name += static_cast<char>('0' + digit);
    key += name;
}

// Relies on the readers' limit of at least three units. For n = 5, p runs from 0 to 2, giving
// units 2 to 4 between head and tail.
void GrowChain(chainforgeset& set, const arcl& connections, const GrowthInput& input)
{
    const int n = set.monomerCount;
    // Only these chains draw numbers. Reseeding per build makes seed mode 0 repeatable; a mode
    // other than 0 and 1 continues from the thread's last state.
    if (set.tacticity == kAtactic || input.kind == ChainKind::Random) {
        if (input.seedMode == 0)
            t_random.Seed(0);
        else if (input.seedMode == 1)
            t_random.Seed(static_cast<std::uint32_t>(input.now()));
    }
    const std::string base = input.baseFolder;

    const std::string headName = input.kind == ChainKind::Homopolymer ? set.homoMonomer : set.headMonomer;
    // The head has no stereo choice: it is variant 1, as in "head_M1.mol".
    const std::string headKey = "head_" + headName + "1.mol";
    std::string headLine = "------------------- Monomer File Name List ----------------------\n"
                           "**    1st Monomer File Name : ";
    AppendRight(headLine, headKey, 32);
    Molecule head = ReadUnit(JoinPath(base, "monomer/head/" + headKey), kHeadCannotOpen, kHeadUnreadable, input.log,
                             headLine + " **");
    // Taken before the move below empties head.
    const int headAtoms = head.AtomCount();
    Chain chain(std::move(head));
    chain.molecule.header.name = set.polymerName;
    chain.previousKey = headKey;

    int stereo = 1;
    int block = 0, counter = 1;
    for (int p = 0; p <= n - 3; ++p) {
        std::string unitName = ChooseMiddleName(set, input.kind, input.rateDefinition, block, counter);
        std::string key = "middle_";
        appendStereoSuffix(unitName, set, key, p, stereo, t_random);
        key += ".mol";
        // A middle unit's line comes before its file is opened, so the log
        // of a failed build ends with the unit that failed.
        LogLine(input.log, UnitLine(p + 2, p == 0 ? "nd" : p == 1 ? "rd" : "th", key));
        const Molecule unit = ReadUnit(JoinPath(base, "monomer/middle/middle_" + unitName + ".mol"),
                                       kMiddleCannotOpen, kMiddleUnreadable, nullptr, {});
        // The set numbers atoms within its unit, so the offset is the chain's size before Join
        // adds the unit.
        const int offset = chain.molecule.AtomCount();
        Join(chain, unit, key, connections, kNoMiddleRecord, kMiddleRecordOutside, kMiddleTooSmall);

        std::ifstream setIn;
        if (!OpenInput(setIn, JoinPath(base, "rbset/middle_" + unitName + ".rbs")))
            Fail(kRotatableSetCannotOpen);
        arrb rotatable;
        if (!rotatable.ReadCount(setIn))
            Fail(kRotatableSetUnreadable);
        // The order is fixed: the count sizes the entries, and Read then fills them.
        rotatable.Allocate();
        if (!rotatable.Read(setIn))
            Fail(kRotatableSetUnreadable);
        // Each entry is a copy that is renumbered: bond 1-2 of the first middle unit behind an
        // 11-atom head becomes 12-13. The zeros in c and d contrast with the counts held by "B"
        // entries.
        for (rootrb entry : rotatable.entries) {
            entry.a += offset;
            entry.b += offset;
            entry.c = 0;
            entry.d = 0;
            chain.rotatable.push_back(entry);
        }
    }

    std::string tailName, tailKey = "tail_";
    // A homopolymer's tail continues the stereo sequence at position n - 2; a copolymer's tail is
    // variant 1.
    if (input.kind == ChainKind::Homopolymer) {
        tailName = set.homoMonomer;
        appendStereoSuffix(tailName, set, tailKey, n - 2, stereo, t_random);
    } else {
        tailName = set.tailMonomer + "1";
        tailKey += tailName;
    }
    tailKey += ".mol";
    const Molecule tail = ReadUnit(JoinPath(base, "monomer/tail/tail_" + tailName + ".mol"), kTailCannotOpen,
                                   kTailUnreadable, input.log, UnitLine(n, "th", tailKey));
    Join(chain, tail, tailKey, connections, kNoTailRecord, kTailRecordOutside, kTailTooSmall);

    Molecule& m = chain.molecule;
    // Runs on the whole chain, since joined units are placed through Z-matrix references.
    if (const int code = zmatToCartesian(m.atoms.records, m.zmat.records))
        Fail(code);
    numberAtomKinds(m.header, m.atoms.records);
    // headAtoms + 1 is the first atom behind the head, where the joined part starts.
    if (const int code = renewJoinedLines(m, headAtoms + 1))
        Fail(code);
    WriteOutputs(set, input, chain);
}

} // namespace velt::chainforge
