#include "LammpsRun.h"

#include "Dynacore/FunctionForms.h"
#include "StartCheck.h"
#include "platform/NumericLocale.h"
#include "platform/File.h"
#include "VeltDB/RestartFile.h"
#include "VeltBS/Units.h"

#include <lammps/library.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace velt::engine {

namespace {

std::string Num(double v)
{
    return platform::FormatC("%.17g", v);
}
using velt::base::units::kAtmPerGPa;

std::string Quote(const std::string& path)
{
    return std::string("\"") + path + "\"";
}

// Å beyond the cut-off that LAMMPS's neighbour lists reach.
constexpr double kSkin = 2.0;

// LAMMPS's real units: force × time² / (mass × length) for Å/fs².
constexpr double kForceToAcceleration = 1.0 / (48.88821291 * 48.88821291);

// The step callback of LAMMPS's external fix, whatever integer types this
// LAMMPS build uses for steps and atom ids.
template <class Fn>
struct StepCallback;
template <class Step, class Tag>
struct StepCallback<void (*)(void*, Step, int, Tag*, double**, double**)> {
    static void Call(void* run, Step step, int, Tag*, double**, double**)
    {
        static_cast<LammpsRun*>(run)->OnStep(static_cast<long long>(step));
    }
};

// The same for a fix that works on the rank's own atoms: the slab's walls
// and correction, the pair tail.
using AtomsMember = void (LammpsRun::*)(int atoms, double** x, double** force);
template <class Fn, AtomsMember Member>
struct AtomsCallback;
template <class Step, class Tag, AtomsMember Member>
struct AtomsCallback<void (*)(void*, Step, int, Tag*, double**, double**), Member> {
    static void Call(void* run, Step, int atoms, Tag*, double** x, double** force)
    {
        (static_cast<LammpsRun*>(run)->*Member)(atoms, x, force);
    }
};

// The Bonds, Angles, Dihedrals and Impropers sections of a data or
// molecule file; empty lists give none.
void TopologySections(std::string& s, const std::vector<ModelTopology>& bonds,
                      const std::vector<ModelTopology>& angles, const std::vector<ModelTopology>& dihedrals,
                      const std::vector<ModelTopology>& impropers)
{
    auto section = [&](const char* title, const std::vector<ModelTopology>& list, int n) {
        if (list.empty())
            return;
        s += std::string("\n") + title + "\n\n";
        for (std::size_t i = 0; i < list.size(); ++i) {
            s += std::to_string(i + 1);
            s += ' ';
            s += std::to_string(list[i].type);
            for (int k = 0; k < n; ++k) {
                s += ' ';
                s += std::to_string(list[i].atom[static_cast<std::size_t>(k)]);
            }
            s += '\n';
        }
    };
    section("Bonds", bonds, 2);
    section("Angles", angles, 3);
    section("Dihedrals", dihedrals, 4);
    section("Impropers", impropers, 4);
}

} // namespace

double EwaldSplitting(double cutoff, double atoms, double chargeSquares, double volume, double relativeAccuracy)
{
    // The real-space error estimate (Kolafa and Perram) that LAMMPS's PPPM
    // starts from: 2 q2 exp(-(g rc)^2) / sqrt(N rc V) equal to the accuracy,
    // with q2 in force units (Coulomb's constant times the sum of q^2).
    const double accuracy = relativeAccuracy * kCoulombConstant;
    const double q2 = chargeSquares * kCoulombConstant;
    if (!(q2 > 0.0) || !(cutoff > 0.0) || !(atoms > 0.0) || !(volume > 0.0))
        return 0.0;
    const double x = accuracy * std::sqrt(atoms * cutoff * volume) / (2.0 * q2);
    return x >= 1.0 ? (1.35 - 0.15 * std::log(accuracy)) / cutoff : std::sqrt(-std::log(x)) / cutoff;
}

double FloorBelowCell(const SystemModel& m)
{
    double lowest = m.h[8];
    for (const auto& a : m.atoms)
        lowest = std::min(lowest, a.r[2]);
    return std::max(0.0, kFloorGap - lowest);
}

std::array<double, 3> SupplyMeshWidths(const SystemModel& m)
{
    // a along x, b in the xy plane, c along z.
    return {m.h[0] * m.h[4] / std::hypot(m.h[1], m.h[4]), m.h[4], kSlabVolumeFactor * (m.h[8] + FloorBelowCell(m))};
}

SupplyCharges ChargesOnceSupplied(const SystemModel& m)
{
    SupplyCharges q;
    for (const auto& a : m.atoms)
        if (a.charge != 0.0) {
            q.atoms += 1.0;
            q.squares += a.charge * a.charge;
        }
    for (const auto& t : m.supplies)
        for (const auto& a : t.atoms)
            if (a.charge != 0.0) {
                q.atoms += t.count;
                q.squares += t.count * a.charge * a.charge;
            }
    return q;
}

double SupplyEwaldSplitting(const SystemModel& m, double cutoff, double relativeAccuracy)
{
    // The real-space error comes from the charges just beyond the cut-off.
    // Charges gathered into a film (a slab, the molecules on it) lie around
    // each other more densely than the whole cell's count says: at most as
    // densely as in a layer two cut-offs high.
    const SupplyCharges q = ChargesOnceSupplied(m);
    const double area = m.h[0] * m.h[4], height = m.h[8] + FloorBelowCell(m);
    return EwaldSplitting(cutoff, q.atoms, q.squares, area * std::min(height, 2.0 * cutoff), relativeAccuracy);
}

namespace {

// The charges of the placed atoms as the model holds them.
ChargeSpread PlacedSpread(const SystemModel& m, double g)
{
    ChargeSpread s;
    std::vector<double> r, q;
    for (const auto& a : m.atoms) {
        r.insert(r.end(), a.r.begin(), a.r.end());
        q.push_back(a.charge);
        if (a.charge != 0.0) {
            s.charged += 1.0;
            s.squares += a.charge * a.charge;
        }
    }
    s.near = NearChargeSquares(r, q, m.h, g);
    return s;
}

} // namespace

MeshChoice SupplyMeshAtMost(const SystemModel& m, double g)
{
    const auto widths = SupplyMeshWidths(m);
    const ChargeSpread start = PlacedSpread(m, g);
    ChargeSpread end = start;
    for (const auto& t : m.supplies) {
        std::vector<double> r, q;
        for (const auto& a : t.atoms) {
            r.insert(r.end(), a.r.begin(), a.r.end());
            q.push_back(a.charge);
            if (a.charge != 0.0) {
                end.charged += t.count;
                end.squares += t.count * a.charge * a.charge;
            }
        }
        // A molecule alone in a cell far wider than itself: its own charges.
        std::array<double, 9> wide {};
        wide[0] = wide[4] = wide[8] = 1e6;
        end.near += 2.0 * t.count * NearChargeSquares(r, q, wide, g);
    }
    const MeshChoice first = ChooseMesh(g, widths, start, kSupplyPartAccuracy);
    const MeshChoice last = ChooseMesh(g, widths, end, kSupplyPartAccuracy);
    return first.Points() > last.Points() ? first : last;
}

std::vector<bool> ChargedTypes(const SystemModel& m)
{
    std::vector<bool> charged(static_cast<std::size_t>(m.TypeCount()) + 1, false);
    auto mark = [&](int type, double q) {
        if (q != 0.0 && type >= 1 && type <= m.TypeCount())
            charged[static_cast<std::size_t>(type)] = true;
    };
    for (const auto& a : m.atoms)
        mark(a.type, a.charge);
    for (const auto& t : m.supplies)
        for (const auto& a : t.atoms)
            mark(a.type, a.charge);
    return charged;
}

SupplyCoulomb ChooseSupplyCoulomb(const SystemModel& m)
{
    // The pairs a step visits, taken with every supplied molecule present and
    // the atoms spread evenly over the cell: LAMMPS lists them out to the
    // pair cut-off and its skin, and the pairs of charged atoms out to the
    // real-space cut-off and its skin (DefinePairs).
    double atoms = static_cast<double>(m.atoms.size());
    for (const auto& t : m.supplies)
        atoms += double(t.count) * double(t.atoms.size());
    const double volume = m.h[0] * m.h[4] * (m.h[8] + FloorBelowCell(m));
    const double charged = ChargesOnceSupplied(m).atoms;
    auto pairs = [&](double among, double reach) {
        return 0.5 * among * among / volume * 4.0 / 3.0 * std::numbers::pi * std::pow(reach, 3);
    };
    SupplyCoulomb best;
    double bestCost = std::numeric_limits<double>::infinity();
    for (double rc = m.cutoff; rc <= m.cutoff + kLongestCoulombReach + 1e-9; rc += kCoulombCutoffStep) {
        SupplyCoulomb c;
        c.cutoff = rc;
        c.splitting = SupplyEwaldSplitting(m, rc);
        c.mesh = SupplyMeshAtMost(m, c.splitting);
        // A mesh beyond what a run can hold costs more than any other.
        const double cost = c.mesh.Points() > kMaxMeshPoints
            ? std::numeric_limits<double>::max()
            : kPairWork * (pairs(atoms, m.cutoff + kSkin) + (rc > m.cutoff ? pairs(charged, rc + kSkin) : 0.0)) +
                MeshWork(c.mesh, charged);
        if (cost < bestCost || best.cutoff == 0.0) {
            best = c;
            bestCost = cost;
        }
        // Without charges the mesh costs nothing, and a longer cut-off only more.
        if (!(c.splitting > 0.0))
            break;
    }
    return best;
}

LammpsRun::LammpsRun(std::string dir) : workDir(std::move(dir)), logPath(workDir + "/log.lammps")
{
    std::string log = logPath;
    const char* args[] = {"Dynacore", "-log", log.c_str(), "-screen", "none", "-nocite"};
    lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    if (!lmp)
        throw std::runtime_error("LAMMPS could not be started.");
    rank = lammps_extract_setting(lmp, "world_rank");
    if (rank == 0)
        stepMark = std::make_unique<StepMark>(workDir);
}

LammpsRun::~LammpsRun()
{
    if (lmp)
        lammps_close(lmp);
}

void LammpsRun::Command(const std::string& command)
{
    lammps_command(lmp, command.c_str());
}

void LammpsRun::WriteDataFile(const SystemModel& m, const std::string& path)
{
    std::string s = "Engine input system\n\n";
    s += platform::FormatC("%zu atoms\n%zu bonds\n%zu angles\n%zu dihedrals\n%zu impropers\n", m.atoms.size(),
                           m.bonds.size(), m.angles.size(), m.dihedrals.size(), m.impropers.size());
    if (m.supplyRun) {
        // Room for the topology of the molecules that arrive during the run.
        std::array<std::size_t, 4> most {};
        for (const auto& t : m.supplies) {
            const std::vector<ModelTopology>* lists[] = {&t.bonds, &t.angles, &t.dihedrals, &t.impropers};
            // LAMMPS keeps a term with one of its atoms: as many as any atom has is enough.
            const std::size_t width[] = {2, 3, 4, 4};
            for (std::size_t l = 0; l < 4; ++l) {
                std::vector<std::size_t> per(t.atoms.size() + 1);
                for (const auto& e : *lists[l])
                    for (std::size_t k = 0; k < width[l]; ++k)
                        most[l] = std::max(most[l], ++per[static_cast<std::size_t>(e.atom[k])]);
            }
        }
        s += platform::FormatC("%zu extra bond per atom\n%zu extra angle per atom\n%zu extra dihedral per atom\n"
                               "%zu extra improper per atom\n%d extra special per atom\n",
                               most[0], most[1], most[2], most[3], most[0] > 0 ? 24 : 0);
    }
    s += platform::FormatC("%d atom types\n%zu bond types\n%zu angle types\n%zu dihedral types\n%zu improper types\n\n",
                           m.TypeCount(), m.bondCoeffs.size(), m.angleCoeffs.size(), m.dihedralCoeffs.size(),
                           m.improperCoeffs.size());
    const auto& h = m.h;
    const double zlo = -belowCell - boxBelow, zhi = boxHeight > 0.0 ? zlo + boxHeight : h[8];
    s += std::string("0 ") + Num(h[0]) + std::string(" xlo xhi\n0 ") + Num(h[4]) + std::string(" ylo yhi\n") +
        Num(zlo) + " " + Num(zhi) + " zlo zhi\n";
    if (m.triclinic)
        s += Num(h[1]) + std::string(" ") + Num(h[2]) + std::string(" ") + Num(h[5]) + " xy xz yz\n";
    s += "\nMasses\n\n";
    for (int t = 0; t < m.TypeCount(); ++t)
        s += std::to_string(t + 1) + std::string(" ") + Num(m.typeMass[static_cast<std::size_t>(t)]) + "\n";
    s += "\nAtoms # full\n\n";
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        const auto& a = m.atoms[i];
        s += platform::FormatC("%zu %d %d %.17g %.17g %.17g %.17g\n", i + 1, a.molecule, a.type, a.charge, a.r[0],
                               a.r[1], a.r[2]);
    }
    TopologySections(s, m.bonds, m.angles, m.dihedrals, m.impropers);
    std::string error;
    if (!platform::WriteFileAtomically(path, s, &error))
        throw std::runtime_error(std::string("Cannot write the LAMMPS data file: ") + error);
}

void LammpsRun::WriteMoleculeFile(const SupplyTemplate& t, const std::string& path)
{
    std::string s = "Supply molecule\n\n";
    s += platform::FormatC("%zu atoms\n%zu bonds\n%zu angles\n%zu dihedrals\n%zu impropers\n", t.atoms.size(),
                           t.bonds.size(), t.angles.size(), t.dihedrals.size(), t.impropers.size());
    s += "\nCoords\n\n";
    for (std::size_t i = 0; i < t.atoms.size(); ++i)
        s += std::to_string(i + 1) + " " + Num(t.atoms[i].r[0]) + " " + Num(t.atoms[i].r[1]) + " " +
            Num(t.atoms[i].r[2]) + "\n";
    s += "\nTypes\n\n";
    for (std::size_t i = 0; i < t.atoms.size(); ++i)
        s += std::to_string(i + 1) + " " + std::to_string(t.atoms[i].type) + "\n";
    s += "\nCharges\n\n";
    for (std::size_t i = 0; i < t.atoms.size(); ++i)
        s += std::to_string(i + 1) + " " + Num(t.atoms[i].charge) + "\n";
    TopologySections(s, t.bonds, t.angles, t.dihedrals, t.impropers);
    std::string error;
    if (!platform::WriteFileAtomically(path, s, &error))
        throw std::runtime_error(std::string("Cannot write the LAMMPS molecule file: ") + error);
}

const char* LammpsRun::StyleOf(FormRole role)
{
    for (const auto& f : FunctionForms())
        if (f.role == role)
            return f.lammpsStyle;
    throw std::logic_error("No function form has this role.");
}

// The optimised variant of a pair style where LAMMPS has one: the same
// forces and energies, computed faster.
std::string LammpsRun::Fastest(const std::string& style)
{
    const std::string opt = style + "/opt";
    return lammps_has_style(lmp, "pair", opt.c_str()) ? opt : style;
}

// Pair forms: one plain style when one form serves (with Coulomb built in
// where LAMMPS has that style), else an overlay of the forms.
void LammpsRun::DefinePairs(const SystemModel& m, bool longRange)
{
    const std::string rc = Num(m.cutoff);
    // Coulomb's real-space cut-off, given beside the pairs' where it differs.
    const std::string rcCoul = Num(coulombCutoff);
    const std::string both = coulombCutoff != m.cutoff ? rc + " " + rcCoul : rc;
    const std::string coul = longRange ? "coul/long" : "coul/cut";
    const int types = m.TypeCount();
    auto termFor = [&](int form, int i, int j) -> const ModelPairTerm* {
        for (const auto& t : m.pairTerms)
            if (t.form == form && t.typeI == i && t.typeJ == j)
                return &t;
        return nullptr;
    };
    auto pair = [](int i, int j) { return "pair_coeff " + std::to_string(i) + " " + std::to_string(j) + " "; };
    if (m.pairForms.empty()) {
        Command(m.coulomb ? "pair_style " + Fastest(coul) + " " + rcCoul : "pair_style zero " + rc);
        Command("pair_coeff * *");
        return;
    }
    // A real-space Coulomb part longer than the pairs' (a supply run's) is
    // listed only between types that carry charges: an uncharged slab's
    // atoms then keep their pairs to the pair cut-off and its skin.
    const std::vector<bool> charged = ChargedTypes(m);
    const bool split = m.coulomb && coulombCutoff > m.cutoff &&
        std::find(charged.begin() + 1, charged.end(), false) != charged.end();
    const FunctionForm* only = m.pairForms.size() == 1 ? FindFunctionForm(m.pairForms[0]) : nullptr;
    if (only && !split && (!m.coulomb || (longRange ? only->withCoulombLong : only->withCoulombCut))) {
        const std::string style = m.coulomb ? std::string(only->lammpsStyle) + "/" + coul : only->lammpsStyle;
        Command("pair_style " + Fastest(style) + " " + (m.coulomb ? both : rc));
        for (int i = 1; i <= types; ++i)
            for (int j = i; j <= types; ++j) {
                const ModelPairTerm* t = termFor(only->id, i, j);
                Command(pair(i, j) + (t ? t->coeffs : only->zeroCoeffs));
            }
        return;
    }
    std::string style = "pair_style hybrid/overlay";
    for (int form : m.pairForms)
        style.append(" ").append(FindFunctionForm(form)->lammpsStyle).append(" ").append(rc);
    if (m.coulomb)
        style.append(" ").append(coul).append(" ").append(rcCoul);
    Command(style);
    for (int i = 1; i <= types; ++i)
        for (int j = i; j <= types; ++j) {
            bool any = false;
            for (int id : m.pairForms)
                if (const ModelPairTerm* t = termFor(id, i, j)) {
                    Command(pair(i, j) + FindFunctionForm(id)->lammpsStyle + " " + t->coeffs);
                    any = true;
                }
            if (!any && !(m.coulomb && (!split || (charged[i] && charged[j])))) {
                const FunctionForm* first = FindFunctionForm(m.pairForms[0]);
                Command(pair(i, j) + first->lammpsStyle + " " + first->zeroCoeffs);
            }
        }
    if (m.coulomb && !split)
        Command("pair_coeff * * " + coul);
    for (int i = 1; i <= types && split; ++i)
        for (int j = i; j <= types; ++j)
            if (charged[i] && charged[j])
                Command(pair(i, j) + coul);
}

void LammpsRun::Setup(const SystemModel& m, double dt, double startTemperature,
                      const std::vector<unsigned char>* restartState, double shakeTolerance, int shakeIterations)
{
    timeStep = dt;
    atomCount = m.atoms.size();
    createdVelocities = !restartState;
    // A supply run's long-range Coulomb chooses its real-space cut-off with
    // its mesh; the box and the pair style follow it.
    coulombCutoff = m.cutoff;
    if (m.supplyRun && m.coulombLong) {
        supplyCoulomb = ChooseSupplyCoulomb(m);
        coulombCutoff = supplyCoulomb.cutoff;
    }
    DefineBox(m);
    ReadAtoms(m, restartState);
    DefineInteractions(m);
    DefineNeighbours(m);
    Command(std::string("timestep ") + Num(dt));
    DefineConstraints(m, shakeTolerance, shakeIterations);
    if (m.supplyRun)
        DefineSupply(m);
    DefineAddedForces(m);
    if (!restartState && startTemperature > 0.0)
        Command(std::string("velocity all create ") + Num(startTemperature) +
                " 4928459 mom yes rot no dist gaussian loop geom");
    DefineOutput();
}

void LammpsRun::DefineBox(const SystemModel& m)
{
    Command("units real");
    Command("atom_style full");
    // A supply run is a slab open at the top, where molecules arrive, and
    // at the bottom; walls there reflect atoms back into the cell. In a
    // leaning cell with long-range Coulomb the box repeats along c as well,
    // with the slab correction's vacuum above the cell (and a little room
    // below its floor).
    openSlab = m.supplyRun && m.coulombLong && m.triclinic;
    cellTop = m.h[8];
    belowCell = m.supplyRun ? FloorBelowCell(m) : 0.0;
    if (openSlab) {
        const double height = m.h[8] + belowCell;
        boxBelow = kSkin;
        boxHeight = std::max(kSlabVolumeFactor * height, height + boxBelow + coulombCutoff + kSkin);
    }
    Command(m.supplyRun && !openSlab ? "boundary p p f" : "boundary p p p");
    Command("atom_modify map array");
}

void LammpsRun::ReadAtoms(const SystemModel& m, const std::vector<unsigned char>* restartState)
{
    if (restartState) {
        const std::string path = workDir + "/state.restart";
        std::string bytes(restartState->begin(), restartState->end());
        std::string error;
        // LAMMPS's rank 0 reads the file and hands the state to the others.
        if (rank == 0 && !platform::WriteFileAtomically(path, bytes, &error))
            throw std::runtime_error(std::string("Cannot write the saved state: ") + error);
        Command(std::string("read_restart ") + Quote(path));
        Command("reset_timestep 0");
    } else {
        const std::string path = workDir + "/system.data";
        if (rank == 0)
            WriteDataFile(m, path);
        Command(std::string("read_data ") + Quote(path));
    }
    // A barostat free to shear the cell needs LAMMPS's tilted box, made
    // before the long-range solver is set up for the box it will run in.
    const bool barostat = m.ensemble == Ensemble::NPH || m.ensemble == Ensemble::NPT;
    if (barostat && m.cellShape == CellShape::Any && !m.triclinic)
        Command("change_box all triclinic");
}

void LammpsRun::DefineInteractions(const SystemModel& m)
{
    DefinePairs(m, m.coulombLong);
    // Shifted energies keep the total energy continuous at the cut-off.
    Command("pair_modify shift yes");
    // A cell filled throughout also takes the attraction beyond the cut-off
    // into its energy and pressure, without which a barostat finds the
    // density of the cut potential, well below the model's. LAMMPS takes no
    // tail beside shifted energies, so the engine's own fix adds it. A
    // supply run's slab, open above, is not filled evenly and takes none.
    tail = PairTailOf(m);
    if (m.coulombLong && !m.supplyRun)
        Command("kspace_style pppm " + Num(kEwaldAccuracy));
    if (m.coulombLong && m.supplyRun)
        DefineSupplyLongRange(m);

    auto styles = [&](const char* kind, const char* style, const std::vector<std::string>& coeffs) {
        if (coeffs.empty())
            return;
        Command(std::string(kind) + std::string("_style ") + style);
        for (std::size_t t = 0; t < coeffs.size(); ++t)
            Command(std::string(kind) + std::string("_coeff ") + std::to_string(t + 1) + std::string(" ") + coeffs[t]);
    };
    styles("bond", StyleOf(FormRole::Bond), m.bondCoeffs);
    styles("angle", StyleOf(FormRole::Angle), m.angleCoeffs);
    styles("dihedral", StyleOf(FormRole::Dihedral), m.dihedralCoeffs);
    styles("improper", StyleOf(FormRole::Improper), m.improperCoeffs);
    Command("special_bonds lj 0.0 0.0 " + Num(m.special14Lj) + " coul 0.0 0.0 " + Num(m.special14Coul));
}

void LammpsRun::DefineNeighbours(const SystemModel& m)
{
    Command("neighbor " + Num(kSkin) + " bin");
    Command("neigh_modify every 1 delay 0 check yes");
    // LAMMPS copies atoms across a periodic face only as far as the pair
    // cut-off and its skin reach; a bonded term that spans more would miss
    // its atoms there, however short the cut-off.
    double span = LongestBondedSpan(m).length;
    for (const auto& t : m.supplies)
        for (std::size_t i = 0; i < t.atoms.size(); ++i)
            for (std::size_t j = i + 1; j < t.atoms.size(); ++j) {
                const auto& a = t.atoms[i].r;
                const auto& b = t.atoms[j].r;
                span = std::max(span, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
            }
    if (span > m.cutoff)
        Command("comm_modify cutoff " + Num(span + kSkin));
}

void LammpsRun::DefineConstraints(const SystemModel& m, double tolerance, int iterations)
{
    if (m.shakeBondTypes.empty() && m.shakeAngleTypes.empty())
        return;
    // Defined with the first integrator (SetStretch).
    std::string clusters;
    if (!m.shakeBondTypes.empty()) {
        clusters += " b";
        for (int t : m.shakeBondTypes)
            clusters += std::string(" ") + std::to_string(t);
    }
    if (!m.shakeAngleTypes.empty()) {
        clusters += " a";
        for (int t : m.shakeAngleTypes)
            clusters += std::string(" ") + std::to_string(t);
    }
    const std::string settings = Num(tolerance) + std::string(" ") + std::to_string(iterations) + " 0" + clusters;
    constraintFix = "fix constraints all rattle " + settings;
    rattle = constraintFix;
    shakeFix = "fix constraints all shake " + settings;
}

void LammpsRun::DefineSupply(const SystemModel& m)
{
    for (std::size_t t = 0; t < m.supplies.size(); ++t) {
        const std::string path = workDir + "/supply" + std::to_string(t + 1) + ".mol";
        // LAMMPS's rank 0 reads the file and hands the template to the others.
        if (rank == 0)
            WriteMoleculeFile(m.supplies[t], path);
        Command("molecule supply" + std::to_string(t + 1) + " " + Quote(path));
    }
    if (openSlab) {
        // Before the constraints, which then take its forces and the
        // reflected atoms in.
        Command("fix slab all external pf/callback 1 1");
        Command("fix_modify slab energy yes virial no");
        lammps_set_fix_external_callback(lmp, "slab", &AtomsCallback<FixExternalFnPtr, &LammpsRun::OpenSlab>::Call,
                                         this);
    } else {
        Command("fix walls all wall/reflect zlo EDGE zhi EDGE");
    }
    // The placed atoms stand for the surface of a bulk that holds them:
    // their centre of mass stays where it was built, and the momentum the
    // arrivals bring goes into that bulk.
    Command("group placed id 1:" + std::to_string(m.atoms.size()));
    Command("fix anchor placed momentum 1 linear 1 1 1");
    if (m.thermostatAtoms.empty())
        return;
    // Runs of consecutive ids keep the command short.
    std::string group = "group thermostat id";
    const auto& ids = m.thermostatAtoms;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        group += " " + std::to_string(ids[i]) + (j > i ? ":" + std::to_string(ids[j]) : std::string());
        i = j + 1;
    }
    Command(group);
    Command("group free subtract all thermostat");
}

void LammpsRun::DefineAddedForces(const SystemModel& m)
{
    if (tail.Any()) {
        Command("fix tail all external pf/callback 1 1");
        Command("fix_modify tail energy yes virial yes");
        lammps_set_fix_external_callback(lmp, "tail", &AtomsCallback<FixExternalFnPtr, &LammpsRun::AddTail>::Call, this);
    }
    if (m.electricField != std::array<double, 3> {})
        Command("fix field all efield " + Num(m.electricField[0]) + " " + Num(m.electricField[1]) + " " +
                Num(m.electricField[2]));
    const double g = std::hypot(m.gravity[0], m.gravity[1], m.gravity[2]);
    if (g > 0.0) {
        // m/s² = 1e-20 Å/fs², in LAMMPS's force per mass.
        Command("fix gravity all gravity " + Num(g * 1e-20 / kForceToAcceleration) + " vector " +
                Num(m.gravity[0] / g) + " " + Num(m.gravity[1] / g) + " " + Num(m.gravity[2] / g));
    }
}

void LammpsRun::DefineOutput()
{
    Command("compute peatom all pe/atom");
    Command("compute pesum all reduce sum c_peatom");
    Command("thermo_style custom step temp press vol pe ke etotal enthalpy ecouple econserve pxx pyy pzz pxy pxz pyz "
            "c_pesum");
    Command("thermo 0");
    Command("thermo_modify norm no lost error flush no");
    // Calls back after every step's forces and adds no force, energy or
    // virial of its own: the run can report progress and be stopped between
    // two steps instead of ending and starting again.
    Command("fix progress all external pf/callback 1 1000000000");
    Command("fix_modify progress energy no virial no");
    lammps_set_fix_external_callback(lmp, "progress", &StepCallback<FixExternalFnPtr>::Call, this);
}

void LammpsRun::DefineSupplyLongRange(const SystemModel& m)
{
    // Its charges may all arrive later: the splitting is the one of the
    // system the run ends with, kept throughout, and the mesh follows the
    // charges present (FollowCharges). LAMMPS has PPPM's slab correction
    // only for a cell whose a and b stand at right angles; in a leaning one
    // the open slab's fix adds it.
    splitting = supplyCoulomb.splitting;
    meshWidths = SupplyMeshWidths(m);
    // The charged atoms alone take part in the mesh's charge assignment and
    // forces (pppm/cg), every charge the run keeps counted as one: the slab
    // is often uncharged, and before the first arrival nothing is charged.
    Command("kspace_style pppm/cg " + Num(kSupplyPartAccuracy) + " " + Num(kNegligibleCharge));
    if (!openSlab)
        Command("kspace_modify slab " + Num(kSlabVolumeFactor));
    Command("kspace_modify gewald " + Num(splitting));
    mesh = {};
    SetMesh(PlacedSpread(m, splitting));
}

void LammpsRun::SetMesh(const ChargeSpread& spread)
{
    const MeshChoice choice = ChooseMesh(splitting, meshWidths, spread, kSupplyPartAccuracy);
    // Bounded before the run for the charges it starts and ends with; the
    // near ones may crowd more on the way.
    if (choice.Points() > kMaxMeshPoints)
        throw std::runtime_error(platform::FormatC(
            "The MD run stopped at step %d: the long-range Coulomb of its %.0f charged atoms then present needs a "
            "PPPM mesh of %lld points to meet its accuracy, more than the engine's limit of %lld. Use a smaller "
            "cell or a longer cut-off.",
            step, spread.charged, static_cast<long long>(choice.Points()), static_cast<long long>(kMaxMeshPoints)));
    if (choice.n == mesh.n && choice.order == mesh.order)
        return;
    mesh = choice;
    Command(platform::FormatC("kspace_modify mesh %d %d %d order %d", mesh.n[0], mesh.n[1], mesh.n[2], mesh.order));
}

void LammpsRun::FollowCharges(const SystemModel& m)
{
    if (!chargesArrived)
        return;
    chargesArrived = false;
    const int natoms = static_cast<int>(lammps_get_natoms(lmp));
    std::vector<double> x(3 * static_cast<std::size_t>(natoms)), q(static_cast<std::size_t>(natoms));
    lammps_gather_atoms(lmp, const_cast<char*>("x"), 1, 3, x.data());
    lammps_gather_atoms(lmp, const_cast<char*>("q"), 1, 1, q.data());
    ChargeSpread spread;
    for (double c : q)
        if (c != 0.0) {
            spread.charged += 1.0;
            spread.squares += c * c;
        }
    spread.near = NearChargeSquares(x, q, m.h, splitting);
    SetMesh(spread);
}

void LammpsRun::OpenSlab(int atoms, double** x, double** force)
{
    const auto n = static_cast<std::size_t>(std::max(atoms, 0));
    auto* q = static_cast<double*>(lammps_extract_atom(lmp, "q"));
    auto* v = static_cast<double**>(lammps_extract_atom(lmp, "v"));
    using Image = decltype(lammps_encode_image_flags(0, 0, 0));
    auto* image = static_cast<Image*>(lammps_extract_atom(lmp, "image"));
    // Reflecting walls at the floor and the top, as LAMMPS's reflect
    // (position and velocity mirrored); an atom that crossed the box's
    // periodic face comes back through its image count.
    const double floor = -belowCell, top = cellTop;
    double sums[3] = {0.0, 0.0, 0.0}; // charge, dipole, second moment along z
    for (std::size_t i = 0; i < n; ++i) {
        int flags[3];
        lammps_decode_image_flags(image[i], flags);
        double z = x[i][2] + flags[2] * boxHeight;
        for (int bounce = 0; (z < floor || z > top) && bounce < 8; ++bounce) {
            z = z > top ? 2.0 * top - z : 2.0 * floor - z;
            v[i][2] = -v[i][2];
        }
        z = std::clamp(z, floor, top);
        x[i][2] = z;
        if (flags[2] != 0)
            image[i] = lammps_encode_image_flags(flags[0], flags[1], 0);
        sums[0] += q[i];
        sums[1] += q[i] * z;
        sums[2] += q[i] * z * z;
    }
    double all[3];
    MPI_Allreduce(sums, all, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    // The slab correction (Yeh and Berkowitz, with Ballenegger's terms for
    // a charged system): the dipole's energy in the box of the slab's volume.
    double lo[3], hi[3], xy = 0, yz = 0, xz = 0;
    int periodic[3], changed = 0;
    lammps_extract_box(lmp, lo, hi, &xy, &yz, &xz, periodic, &changed);
    const double volume = (hi[0] - lo[0]) * (hi[1] - lo[1]) * boxHeight;
    const double total = all[0], dipole = all[1], second = all[2];
    const double factor = 4.0 * std::numbers::pi * kCoulombConstant / volume;
    const double spread = total * boxHeight * boxHeight / 12.0;
    slabEnergy.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double z = x[i][2];
        force[i][0] = force[i][1] = 0.0;
        force[i][2] = -factor * q[i] * (dipole - total * z);
        slabEnergy[i] = 0.5 * factor * q[i] * (z * dipole - 0.5 * (second + total * z * z) - spread);
    }
    lammps_fix_external_set_energy_global(lmp, "slab",
                                          0.5 * factor * (dipole * dipole - total * second - total * spread));
    lammps_fix_external_set_energy_peratom(lmp, "slab", slabEnergy.data());
}

void LammpsRun::AddTail(int atoms, double**, double** force)
{
    double lo[3], hi[3], xy = 0, yz = 0, xz = 0;
    int periodic[3], changed = 0;
    lammps_extract_box(lmp, lo, hi, &xy, &yz, &xz, periodic, &changed);
    const double volume = (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
    const auto n = static_cast<std::size_t>(std::max(atoms, 0));
    const auto* type = static_cast<const int*>(lammps_extract_atom(lmp, "type"));
    tailEnergy.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        tailEnergy[i] = tail.perType[static_cast<std::size_t>(type[i])] / volume;
        force[i][0] = force[i][1] = force[i][2] = 0.0; // the fix adds these
    }
    // The global energy and virial are the whole system's, on every rank.
    const double w = tail.virial / volume;
    double virial[6] = {w, w, w, 0.0, 0.0, 0.0};
    lammps_fix_external_set_energy_global(lmp, "tail", tail.energy / volume);
    lammps_fix_external_set_energy_peratom(lmp, "tail", tailEnergy.data());
    lammps_fix_external_set_virial_global(lmp, "tail", virial);
}

void LammpsRun::SetStretch(const SystemModel& m, int fromStep, int toStep, double ta, double tb, double paGPa,
                           double pbGPa, double cellLength)
{
    const std::string tdamp = Num(100.0 * timeStep), pdamp = Num(1000.0 * timeStep);
    const char* couple = m.cellShape == CellShape::Cubic ? "iso"
        : m.cellShape == CellShape::Rectangular          ? "aniso"
                                                         : "tri";
    const std::string t = std::string(" temp ") + Num(ta) + std::string(" ") + Num(tb) + std::string(" ") + tdamp;
    const std::string p = std::string(" ") + couple + std::string(" ") + Num(paGPa * kAtmPerGPa) + std::string(" ") +
        Num(pbGPa * kAtmPerGPa) + std::string(" ") + pdamp;
    // The barostat's mass is kT times its period squared; without a
    // thermostat T is the temperature at its set-up, which from a start near
    // 0 K would leave it no mass (LAMMPS refuses it, or the cell runs away).
    const std::string ptemp =
        ta < kLeastBarostatTemperature ? " ptemp " + Num(kLeastBarostatTemperature) : std::string();
    // Under a barostat the constraints come before the integrator, held by
    // SHAKE as LAMMPS has them there: with RATTLE after the integrator the
    // barostat takes the pressure of velocities not yet corrected, and the
    // cell's volume fluctuates too little. Created velocities first lose
    // their share along the constraints, by RATTLE's set-up; a saved state's
    // have none, and its integrator's state would not outlast that run.
    const bool barostat = m.ensemble == Ensemble::NPH || m.ensemble == Ensemble::NPT;
    if (barostat && !constraintFix.empty()) {
        if (createdVelocities) {
            Command(constraintFix);
            Command("run 0 post no");
            Command("unfix constraints");
        }
        Command(shakeFix);
        constraintFix.clear();
        rattle = shakeFix;
    }
    switch (m.ensemble) {
    case Ensemble::NVE: Command("fix md all nve"); break;
    case Ensemble::NVT:
        if (m.supplyRun) {
            // Only the atoms of motion flag 1 feel the thermostat.
            Command(std::string("fix md thermostat nvt") + t);
            Command("fix free free nve");
        } else {
            Command(std::string("fix md all nvt") + t);
        }
        break;
    // No chain of thermostats on the barostat: an NPH run keeps its
    // enthalpy, which LAMMPS's default chain would not.
    case Ensemble::NPH: Command(std::string("fix md all nph") + p + ptemp + " pchain 0"); break;
    case Ensemble::NPT: Command(std::string("fix md all npt") + t + p); break;
    }
    if (m.cellAxis > 0 && cellLength > 0.0) {
        // The whole cell vector scales, its tilt components with it.
        double lo[3], hi[3], xy = 0, yz = 0, xz = 0;
        int periodic[3], changed = 0;
        lammps_extract_box(lmp, lo, hi, &xy, &yz, &xz, periodic, &changed);
        const double ly = hi[1] - lo[1], lz = hi[2] - lo[2];
        std::string fix = "fix cell all deform 1";
        auto dim = [&](const char* d, double from, double length) {
            fix += std::string(" ") + d + " final " + Num(from) + " " + Num(from + length);
        };
        if (m.cellAxis == 1) {
            dim("x", lo[0], cellLength);
        } else if (m.cellAxis == 2) {
            const double f = cellLength / std::sqrt(xy * xy + ly * ly);
            dim("y", lo[1], ly * f);
            if (m.triclinic)
                fix += " xy final " + Num(xy * f);
        } else {
            const double f = cellLength / std::sqrt(xz * xz + yz * yz + lz * lz);
            dim("z", lo[2], lz * f);
            if (m.triclinic)
                fix += " xz final " + Num(xz * f) + " yz final " + Num(yz * f);
        }
        Command(fix + " remap x");
    }
    // RATTLE comes after the integrator so that it corrects the velocities
    // the thermostat has scaled; the integrator keeps its place when redefined.
    if (!constraintFix.empty()) {
        Command(constraintFix);
        constraintFix.clear();
    }
    stretchFrom = fromStep;
    stretchTo = std::max(toStep, fromStep + 1);
    needSetup = true;
}

void LammpsRun::Insert(const SystemModel& m, std::size_t t, const std::array<double, 3>& c, double angle,
                       const std::array<double, 3>& axis, const std::array<double, 3>& v)
{
    Command("create_atoms 0 single " + Num(c[0]) + " " + Num(c[1]) + " " + Num(c[2]) + " mol supply" +
            std::to_string(t + 1) + " 1 rotate " + Num(angle * 180.0 / std::numbers::pi) + " " + Num(axis[0]) +
            " " + Num(axis[1]) + " " + Num(axis[2]) + " units box");
    const std::size_t n = m.supplies[t].atoms.size();
    chargesArrived = chargesArrived ||
        (m.coulombLong && std::any_of(m.supplies[t].atoms.begin(), m.supplies[t].atoms.end(),
                                      [](const ModelAtom& a) { return a.charge != 0.0; }));
    Command("group arrived id " + std::to_string(atomCount + 1) + ":" + std::to_string(atomCount + n));
    Command("velocity arrived set " + Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]) + " units box");
    Command("group arrived delete");
    if (!m.thermostatAtoms.empty())
        Command("group free subtract all thermostat");
    if (!rattle.empty() && constraintFix.empty())
        Command(rattle);
    atomCount += n;
    needSetup = true;
}

int LammpsRun::Run(int steps)
{
    if (steps <= 0) {
        Command("run 0 post no");
        needSetup = false;
        return 0;
    }
    Command(std::string("run ") + std::to_string(steps) + std::string(" start ") + std::to_string(stretchFrom) +
            std::string(" stop ") + std::to_string(stretchTo) + (needSetup ? " pre yes" : " pre no") + " post no");
    needSetup = false;
    // A stopped run ends early: the step counter says where.
    const int before = step;
    step = static_cast<int>(lammps_get_thermo(lmp, "step"));
    return step - before;
}

void LammpsRun::Stop()
{
    lammps_force_timeout(lmp);
}

void LammpsRun::ScaleVelocities(double temperature)
{
    Command(std::string("velocity all scale ") + Num(temperature));
    Run(0);
}

LammpsThermo LammpsRun::Thermo()
{
    LammpsThermo t;
    t.temperature = lammps_get_thermo(lmp, "temp");
    t.pressure = lammps_get_thermo(lmp, "press");
    t.volume = lammps_get_thermo(lmp, "vol");
    t.potential = lammps_get_thermo(lmp, "pe");
    t.kinetic = lammps_get_thermo(lmp, "ke");
    t.total = lammps_get_thermo(lmp, "etotal");
    t.enthalpy = lammps_get_thermo(lmp, "enthalpy");
    t.coupling = lammps_get_thermo(lmp, "ecouple");
    t.conserved = lammps_get_thermo(lmp, "econserve");
    const char* keys[] = {"pxx", "pyy", "pzz", "pxy", "pxz", "pyz"};
    for (int i = 0; i < 6; ++i)
        t.stress[static_cast<std::size_t>(i)] = lammps_get_thermo(lmp, keys[i]);
    if (openSlab) {
        // The box of an open slab holds the slab correction's vacuum: the
        // volume and pressure are those of the cell from its floor, as a
        // box open along c has them (the product of the two stays).
        const double scale = boxHeight / (cellTop + belowCell);
        t.volume /= scale;
        t.pressure *= scale;
        for (double& p : t.stress)
            p *= scale;
    }
    return t;
}

LammpsState LammpsRun::State(bool energies)
{
    LammpsState s;
    double lo[3], hi[3], xy = 0, yz = 0, xz = 0;
    int periodic[3], changed = 0;
    lammps_extract_box(lmp, lo, hi, &xy, &yz, &xz, periodic, &changed);
    // The room below a supply run's cell, and the vacuum over an open
    // slab, are not part of the cell.
    const double lx = hi[0] - lo[0], ly = hi[1] - lo[1], lz = hi[2] - lo[2];
    s.h = {lx, xy, xz, 0, ly, yz, 0, 0, lz - belowCell};
    s.origin = {lo[0], lo[1], lo[2] + belowCell};
    if (openSlab) {
        s.h[8] = cellTop;
        s.origin[2] = 0.0;
    }

    // Every rank takes part in the gathers and gets all atoms in id order.
    const int natoms = static_cast<int>(lammps_get_natoms(lmp));
    if (natoms != static_cast<int>(atomCount))
        throw LammpsError("Lost atoms: original " + std::to_string(atomCount) + " current " + std::to_string(natoms));
    std::vector<double> x(3 * atomCount), v(3 * atomCount), pe(energies ? atomCount : 0);
    std::vector<int> image(atomCount);
    lammps_gather_atoms(lmp, const_cast<char*>("x"), 1, 3, x.data());
    lammps_gather_atoms(lmp, const_cast<char*>("v"), 1, 3, v.data());
    lammps_gather_atoms(lmp, const_cast<char*>("image"), 0, 1, image.data());
    if (energies)
        lammps_gather(lmp, const_cast<char*>("c_peatom"), 1, 1, pe.data());
    s.x.assign(3 * atomCount, 0.0);
    s.v = std::move(v);
    s.energy = std::move(pe);
    for (std::size_t k = 0; k < atomCount; ++k) {
        int f[3];
        lammps_decode_image_flags(image[k], f);
        const std::size_t o = 3 * k;
        s.x[o] = x[o] + f[0] * lx + f[1] * xy + f[2] * xz;
        s.x[o + 1] = x[o + 1] + f[1] * ly + f[2] * yz;
        s.x[o + 2] = x[o + 2] + f[2] * lz;
    }
    return s;
}

std::vector<double> LammpsRun::Forces()
{
    std::vector<double> f(3 * atomCount);
    lammps_gather_atoms(lmp, const_cast<char*>("f"), 1, 3, f.data());
    return f;
}

std::vector<unsigned char> LammpsRun::SaveState()
{
    const std::string path = workDir + "/state.restart";
    Command(std::string("write_restart ") + Quote(path));
    // Writing the state initialises LAMMPS again: the next run sets up anew.
    needSetup = true;
    if (rank != 0)
        return {}; // rank 0 alone writes and reads the file
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes, velt::db::RestartFile::kFileLimit))
        throw std::runtime_error("Cannot read back the saved LAMMPS state.");
    std::remove(path.c_str());
    return {bytes.begin(), bytes.end()};
}

} // namespace velt::engine
