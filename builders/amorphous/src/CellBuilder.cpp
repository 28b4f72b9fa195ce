#include "CellBuilder.h"
#include "CellContacts.h"
#include "CellGrowth.h"
#include "CellRelaxation.h"

#include "molrec/BuilderFiles.h"
#include "molrec/TextFormat.h"

#include <fstream>
#include <locale>
#include <ostream>

namespace velt::cellpack {

using molrec::AppendFixed;
using molrec::AppendInt;
using molrec::AppendRight;
using molrec::Fail;
using molrec::FormatReal;

namespace {

const std::string kEqualsLine = " " + std::string(74, '=');

std::string Numbered(int line)
{
    std::string text = std::to_string(line);
    if (text.size() < 6)
        text.insert(0, 6 - text.size(), '0');
    return text + ' ';
}

void WriteCoordinateBlock(std::ostream& spool, const std::vector<polymer>& chains, const char* title,
                          const char* const (&heads)[3], int decimals, bool angles)
{
    WriteSpoolLine(spool, title);
    WriteSpoolLine(spool, kEqualsLine);
    std::string line;
    AppendRight(line, "Polymer Name", 30);
    AppendRight(line, heads[0], 19);
    AppendRight(line, heads[1], 12);
    AppendRight(line, heads[2], 12);
    WriteSpoolLine(spool, line);
    WriteSpoolLine(spool, kEqualsLine);
    for (const polymer& chain : chains) {
        line.clear();
        line.push_back(' ');
        AppendRight(line, chain.label, 28);
        line += ':';
        AppendFixed(line, angles ? chain.phi : chain.X, 19, decimals);
        line += ',';
        AppendFixed(line, angles ? chain.theta : chain.Y, 11, decimals);
        line += ',';
        AppendFixed(line, angles ? chain.psi : chain.Z, 11, decimals);
        WriteSpoolLine(spool, line);
    }
    WriteSpoolLine(spool, kEqualsLine);
}

std::string CellLine(int cell, const char* what)
{
    std::string line = " ************************ Bdl Cell(";
    AppendInt(line, cell + 1, 0);
    return line + ") modeling " + what + " **********************";
}

// The overlap of the chains' first monomers, placed as the chains stand.
double StartOverlap(const std::vector<polymer>& chains, std::vector<polymer>& starts, CellContacts& contacts)
{
    for (std::size_t p = 0; p < chains.size(); ++p) {
        starts[p].X = chains[p].X;
        starts[p].Y = chains[p].Y;
        starts[p].Z = chains[p].Z;
    }
    contacts.Place(starts);
    double overlap = 0;
    for (std::size_t p = 0; p < starts.size(); ++p)
        overlap += contacts.Repulsion(starts[p], static_cast<int>(p),
                                      std::vector<char>(static_cast<std::size_t>(starts[p].atomCount), 1));
    return overlap;
}

void WriteOverlapWarning(std::ostream& spool, const std::vector<polymer>& chains, const ClosestContact& closest)
{
    WriteSpoolLine(spool, " ******************************** WARNING *********************************");
    std::string line = "  Chains could not be grown apart: ";
    AppendInt(line, closest.overlaps, 0);
    line += " pairs of atoms overlap; the closest, ";
    line += chains[closest.chainA].label + " atom ";
    AppendInt(line, closest.atomA + 1, 0);
    line += " and " + chains[closest.chainB].label + " atom ";
    AppendInt(line, closest.atomB + 1, 0);
    line += ", lie ";
    AppendFixed(line, closest.distance, 0, 3);
    line += " A apart, where ";
    AppendFixed(line, closest.limit, 0, 3);
    WriteSpoolLine(spool, line + " A is the least allowed.");
    WriteSpoolLine(spool, " **************************************************************************");
}

// How often atoms that still overlap are relaxed further.
constexpr int kFurtherRounds = 3;

std::string Kcal(double value)
{
    std::string text;
    AppendFixed(text, value, 0, 3);
    return text;
}

// A minimisation's line: its steps, its largest force and tolerance, and
// whether it converged.
std::string Minimisation(const char* what, const RelaxOutcome& outcome, double tolerance)
{
    std::string line = std::string("  ") + what + (outcome.converged ? " in " : " did not converge in ");
    AppendInt(line, outcome.iterations, 0);
    return line + " steps: largest force " + Kcal(outcome.largestForce) + " kcal/mol/A, tolerance " + Kcal(tolerance) +
        ".";
}

// GPa: a relaxed cell above this pressure is refused. Molecular matter
// has bulk moduli of a few GPa: 5 GPa squeezes it by a quarter and more,
// beyond any density it has at rest. The engine's check run warns by the
// same limit.
constexpr double kMostPressure = 5.0;

// The spool's framed block: its heading line, its lines, a closing rule.
void WriteFramed(std::ostream& spool, const char* heading, const std::vector<std::string>& lines)
{
    WriteSpoolLine(spool, heading);
    for (const auto& line : lines)
        WriteSpoolLine(spool, line);
    WriteSpoolLine(spool, " **************************************************************************");
}

void WritePressureRefusal(std::ostream& spool, double pressure, double density, double nearRest)
{
    std::vector<std::string> lines(1, "  The relaxed cell stays at ");
    AppendFixed(lines[0], pressure, 0, 3);
    lines[0] += " GPa without its velocities' share, above the ";
    AppendFixed(lines[0], kMostPressure, 0, 1);
    lines[0] += " GPa molecular matter takes: a density of ";
    AppendFixed(lines[0], density, 0, 4);
    lines[0] += " g/cm3 is beyond these chains.";
    if (nearRest > 0) {
        lines.emplace_back("  The cell would start near rest at a density of about ");
        AppendFixed(lines[1], nearRest, 0, 2);
        lines[1] += " g/cm3.";
    }
    WriteFramed(spool, " ******************************** WARNING *********************************", lines);
}

// A cell whose velocities alone bring it above what molecular matter
// takes: the temperature sets that pressure, not the density.
void WriteHotPressureNote(std::ostream& spool, double pressure, double packing, double temperature)
{
    std::string line = "  At ";
    AppendFixed(line, temperature, 0, 1);
    line += " K the cell starts an MD run at ";
    AppendFixed(line, pressure, 0, 3);
    line += " GPa, of which its packing gives ";
    AppendFixed(line, packing, 0, 3);
    WriteFramed(spool, " ********************************** NOTE **********************************",
                {line + " GPa: the temperature, not the density, sets that pressure."});
}

void WriteRelaxation(std::ostream& spool, const RelaxationReport& report, const RelaxOutcome& further,
                     const CellState& state, double temperature)
{
    WriteSpoolLine(spool, "\n [4] Relaxation");
    WriteSpoolLine(spool,
                   Minimisation("Atoms parted by their repulsion", report.parting, CellRelaxation::kPartingTolerance));
    std::string line = "  Dynamics: ";
    AppendInt(line, report.hotSteps, 0);
    line += " steps at ";
    AppendFixed(line, report.hotTemperature, 0, 1);
    line += " K with the repulsion alone, ";
    AppendInt(line, report.settleSteps, 0);
    line += " at ";
    AppendFixed(line, temperature, 0, 1);
    WriteSpoolLine(spool, line + " K with the whole model.");
    WriteSpoolLine(
        spool, Minimisation("Minimised with the whole model", report.minimisation, CellRelaxation::kForceTolerance));
    if (further.iterations > 0)
        WriteSpoolLine(spool,
                       Minimisation("Overlapping atoms relaxed further", further, CellRelaxation::kForceTolerance));
    line = "  Energy ";
    AppendFixed(line, state.energy, 0, 2);
    line += " kcal/mol; pressure with velocities of ";
    AppendFixed(line, temperature, 0, 1);
    WriteSpoolLine(spool, line + " K: " + Kcal(state.Pressure(temperature)) + " GPa.");
}

// Builds one cell; false when atoms of it overlap.
bool BuildCell(const InputAccinData& input, int cell, const std::string& tmpFolder, std::ostream& spool,
               molrec::BuilderRandom& random)
{
    WriteSpoolLine(spool, "");
    WriteSpoolLine(spool, CellLine(cell, "Start"));
    // Every list is seen to exist before any is read.
    for (const PolymerKind& kind : input.kinds) {
        std::ifstream probe;
        if (!molrec::OpenInput(probe, RotatableBondListPath(kind)))
            Fail(kListCannotOpen);
    }
    std::vector<arrblist> lists(input.kinds.size());
    for (std::size_t k = 0; k < lists.size(); ++k) {
        std::ifstream in;
        if (!molrec::OpenInput(in, RotatableBondListPath(input.kinds[k])))
            Fail(kListCannotOpen);
        lists[k].Read(in);
    }
    std::vector<polymer> templates = LoadPolymers(input);
    std::vector<polymer> chains = LoadPolymers(input);
    for (std::size_t p = 0, k = 0; k < input.kinds.size(); p += input.kinds[k].chainCount, ++k)
        lists[k].CheckAgainst(chains[p].atomCount, chains[p].bondCount);
    CellContacts contacts(input.a, input.b, input.c, templates);
    try {
        if (!input.SingleChain()) {
            DrawOrientations(chains, random);
            // The origins are judged by the chains' first monomers, where
            // their growth starts.
            std::vector<polymer> starts = chains;
            for (std::size_t p = 0, k = 0; k < input.kinds.size(); ++k)
                for (int j = 0; j < input.kinds[k].chainCount; ++j, ++p) {
                    starts[p].atomCount = lists[k].bAtomCounts.front();
                    starts[p].Rebuild();
                }
            SetInitialPositions(chains, random, [&](const std::vector<polymer>& placed) {
                return StartOverlap(placed, starts, contacts);
            });
        }
        WriteInitialCoordinates(spool, chains);
        RotationalOperation(lists, input, templates, chains, spool, random);
    } catch (const molrec::BuildFailure& failure) {
        Fail(failure.code + kGrowthOffset);
    }
    contacts.Spread(chains);
    const CellRelaxation relaxation(input.a, input.b, input.c, templates);
    const RelaxationReport report = relaxation.Settle(chains, input.temperature);
    contacts.Place(chains);
    ClosestContact closest = contacts.Closest();
    // Atoms left closer than the limit are relaxed further, with the whole
    // model, before the cell is given up.
    RelaxOutcome further;
    for (int round = 0; closest.overlaps > 0 && round < kFurtherRounds; ++round) {
        const RelaxOutcome more =
            relaxation.Relax(chains, CellRelaxation::kRelaxSteps, CellRelaxation::kForceTolerance);
        further.iterations += more.iterations;
        further.converged = more.converged;
        further.energy = more.energy;
        further.largestForce = more.largestForce;
        contacts.Place(chains);
        closest = contacts.Closest();
        if (more.converged && closest.overlaps > 0)
            break;
    }
    const CellState state = relaxation.State(chains);
    WriteRelaxation(spool, report, further, state, input.temperature);
    if (closest.overlaps > 0)
        WriteOverlapWarning(spool, chains, closest);
    // Relaxed as far as it goes, a cell whose packing alone (its pressure
    // without the velocities' share) stays above gigapascals is packed beyond
    // its chains' density. The velocities' share is the temperature's doing,
    // whatever the density: the cell is built, and the spool says so.
    const double packing = state.Pressure(0.0);
    if (closest.overlaps == 0 && packing > kMostPressure) {
        WritePressureRefusal(spool, packing, input.density, state.DensityNearRest(input.density));
        Fail(kCellUnderPressure);
    }
    if (const double pressure = state.Pressure(input.temperature); pressure > kMostPressure)
        WriteHotPressureNote(spool, pressure, packing, input.temperature);
    bdl cellFile(chains, input);
    cellFile.WriteBdl(chains, cell, tmpFolder);
    WriteSpoolLine(spool, CellLine(cell, "End  "));
    return closest.overlaps == 0;
}

} // namespace

bdl::bdl(const std::vector<polymer>& chains, const InputAccinData& input)
    : outputName(input.outputName)
{
    a = input.a;
    b = input.b;
    c = input.c;
    alpha = input.alpha;
    beta = input.beta;
    gamma = input.gamma;
    kindCount = input.kindCount;
    totalChainCount = input.totalChainCount;
    for (const PolymerKind& kind : input.kinds)
        kinds.push_back({std::string(), kind.name, kind.chainCount});
    for (const polymer& chain : chains) {
        originX.push_back(chain.X);
        originY.push_back(chain.Y);
        originZ.push_back(chain.Z);
    }
}

std::string bdl::Text(const std::vector<polymer>& chains) const
{
    std::string text;
    int lineNumber = 0;
    auto line = [&]() -> std::string& {
        text += Numbered(++lineNumber);
        return text;
    };
    line() += FormatReal(a) + ' ' + FormatReal(b) + ' ' + FormatReal(c) + '\n';
    line() += FormatReal(alpha) + ' ' + FormatReal(beta) + ' ' + FormatReal(gamma) + '\n';
    line() += std::to_string(kindCount) + " 2\n";
    std::size_t p = 0;
    for (const PolymerKind& kind : kinds) {
        const polymer& first = chains[p];
        line() += first.name + ' ' + std::to_string(kind.chainCount) + ' ' + std::to_string(first.atomCount) + ' ' +
                  std::to_string(first.bondCount) + '\n';
        for (int j = 0; j < kind.chainCount; ++j, ++p) {
            const polymer& chain = chains[p];
            for (int i = 0; i < chain.atomCount; ++i) {
                const molrec::rootatom& atom = chain.atoms[i];
                std::string& out = line();
                AppendRight(out, atom.name, 6);
                out += ' ';
                AppendFixed(out, atom.charge, 10);
                // Fractional coordinates, not wrapped into the cell. Their
                // digits must hold the chain's shape in Å however long the
                // cell is: 8 decimals keep 1e-5 Å in a cell of 1000 Å.
                for (double v : {atom.x / a + originX[p], atom.y / b + originY[p], atom.z / c + originZ[p]}) {
                    out += ' ';
                    AppendFixed(out, v, 10, 8);
                }
                out += ' ';
                AppendFixed(out, atom.mass, 10);
                out += '\n';
            }
        }
        // The bonds of the kind's last chain, numbered within one chain.
        const polymer& last = chains[p - 1];
        for (int i = 0; i < last.bondCount; ++i) {
            molrec::AppendBondLine(line(), last.bonds[i]);
            text += '\n';
        }
    }
    return text;
}

void bdl::WriteBdl(const std::vector<polymer>& chains, int cell, const std::string& tmpFolder)
{
    if (kindCount == 1 && totalChainCount == 1 && !chains.empty()) {
        // A single chain is centred: its atoms' mean lies at the cell centre.
        const polymer& chain = chains.front();
        double x = 0, y = 0, z = 0;
        for (int i = 0; i < chain.atomCount; ++i) {
            x += chain.atoms[i].x / a;
            y += chain.atoms[i].y / b;
            z += chain.atoms[i].z / c;
        }
        const double n = chain.atomCount > 0 ? chain.atomCount : 1;
        originX[0] = 0.5 - x / n;
        originY[0] = 0.5 - y / n;
        originZ[0] = 0.5 - z / n;
    }
    const std::string path = CellPath(tmpFolder, outputName + '_' + static_cast<char>('a' + cell) + ".bdl");
    const std::string text = Text(chains);
    molrec::AtomicFile file(path);
    if (!file.Open())
        Fail(kCellCannotWrite);
    file.Stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file.Commit())
        Fail(kCellCannotWrite);
}

void WriteInitialCoordinates(std::ostream& spool, const std::vector<polymer>& chains)
{
    WriteCoordinateBlock(spool, chains, "\n [2] (1)Initial Coordinate List", {"X", "Y", "Z"}, 8, false);
    WriteCoordinateBlock(spool, chains, "\n [2] (2)Initial Coordinate List", {"phi", "theta", "psi"}, 5, true);
}

int BuildCells(const char* /*programFolder*/, const char* workFolder)
{
    try {
        const std::string work = workFolder ? workFolder : "";
        InputAccinData input;
        input.outputName = "acell";
        input.ReadAci("ql.aci", work);
        input.CheckInput();
        input.CalcCellSize();
        const std::string tmpFolder = CellPath(work, "tmp/");
        std::ofstream spool;
        spool.imbue(std::locale::classic());
        spool.open(CellPath(work, "spool.txt"), std::ios::binary | std::ios::trunc);
        if (!spool.is_open())
            return kSpoolCannotOpen;
        input.WriteInputList(spool);
        // The generator lives in the call: every call draws the same numbers.
        molrec::BuilderRandom random(0);
        bool apart = true;
        for (int cell = 0; cell < input.cellCount; ++cell)
            apart = BuildCell(input, cell, tmpFolder, spool, random) && apart;
        return apart ? 0 : kChainsOverlap;
    } catch (const molrec::BuildFailure& failure) {
        return failure.code;
    } catch (...) {
        // Memory ran out, or another failure of the runtime: a C caller
        // must never see an exception.
        return kOutOfMemory;
    }
}

} // namespace velt::cellpack
