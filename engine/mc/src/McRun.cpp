#include "McRun.h"
#include "McSystem.h"
#include "VeltMc/McConditions.h"
#include "VeltMc/PotentialSet.h"
#include "VeltBS/FileStream.h"
#include "VeltBS/KesException.h"
#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/DbMolecule.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/StructureFiles.h"
#include "VeltDB/TrajectoryWriter.h"
#include "platform/File.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using namespace velt::base;
using namespace velt::db;
namespace fs = std::filesystem;

namespace velt::mc {

namespace {

// One mole of kcal in the trajectory's energy unit (g·Å²/fs² = 1e-7 J per system).
constexpr double kEnergyUnit = 4184.0 / 1e7 / 6.02214076e23;

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string ReadWhole(const fs::path& path, const std::string& what)
{
    std::string text;
    if (CFileException e; !platform::ReadWholeFile(path.string(), text, platform::kSettingsFileLimit, &e))
        throw McFileError("cannot open " + what + " " + path.filename().string() + ": " + e.DescribeCause().str());
    return text;
}

std::string WhyOf(KesException& e, const std::string& fallback)
{
    char buf[512] = "";
    return e.GetErrorMessage(buf, sizeof buf) && buf[0] ? fallback + " (" + buf + ")" : fallback;
}

std::string Padded(const std::string& s, std::size_t n)
{
    std::string out = s.substr(0, n);
    out.resize(n, ' ');
    return out;
}

// The trajectory's header: molecules grouped by name and composition, in the
// order of first appearance; atoms of the trajectory follow that order.
TrajectoryHeader HeaderOf(const KesDbMolCrystal& crystal, const McConditions& c, std::vector<int>& order,
                          const std::vector<int>& atomBase)
{
    TrajectoryHeader h;
    h.title = "Monte Carlo run";
    h.totalSteps = c.totalSteps;
    h.timeStep = 1.0f; // one Monte Carlo step
    h.runFloat = float(c.cutoff); // the default radius of pair analyses
    std::map<std::string, std::size_t> kindOf;
    std::vector<std::vector<int>> members;
    for (int mi = 0; mi < crystal.GetMolCount(); ++mi) {
        const DbMolecule* m = crystal.GetMolAt(mi);
        const std::string key = std::string(m->GetName().str()) + "\n" + std::to_string(m->GetAtomCount()) + "\n" +
            std::to_string(m->GetBondCount());
        auto [it, fresh] = kindOf.emplace(key, h.kinds.size());
        if (fresh) {
            TrajectoryKind k;
            k.name = m->GetName().str();
            std::vector<std::string> names;
            for (int a = 0; a < m->GetAtomCount(); ++a) {
                const DbAtomV* atom = m->GetAtomAt(a);
                const std::string name = Padded(atom->GetName().str(), 4);
                auto at = std::find(names.begin(), names.end(), name);
                k.atomValue.push_back(static_cast<std::int32_t>(at - names.begin()) + 1);
                if (at == names.end())
                    names.push_back(name);
                k.atomNames.push_back(name);
                k.masses.push_back(float(atom->mass));
                k.charges.push_back(float(atom->charge));
            }
            k.distinctNames = static_cast<std::int32_t>(names.size());
            for (int b = 0; b < m->GetBondCount(); ++b) {
                const DbBondV* bond = m->GetBondAt(b);
                k.bond1.push_back(bond->atom1);
                k.bond2.push_back(bond->atom2);
                k.bondTypes.push_back(Padded(bond->GetName().str(), 4));
            }
            h.kinds.push_back(std::move(k));
            members.emplace_back();
        }
        h.kinds[it->second].molecules++;
        members[it->second].push_back(mi);
    }
    for (std::size_t k = 0; k < h.kinds.size(); ++k) {
        h.kinds[k].value = static_cast<std::int32_t>(k) + 1;
        for (int mi : members[k])
            for (int a = 0; a < crystal.GetMolAt(mi)->GetAtomCount(); ++a)
                order.push_back(atomBase[std::size_t(mi)] + a);
    }
    return h;
}

class SimOutput {
public:
    SimOutput(const fs::path& path, const KesDbMolCrystal& crystal, const McConditions& c, const McSystem& system)
        : m_writer(path.string())
    {
        std::vector<int> atomBase;
        int n = 0;
        for (int mi = 0; mi < crystal.GetMolCount(); ++mi) {
            atomBase.push_back(n);
            n += crystal.GetMolAt(mi)->GetAtomCount();
        }
        TrajectoryHeader h = HeaderOf(crystal, c, m_order, atomBase);
        if (c.totalSteps >= c.averageInterval) {
            h.firstStep = c.averageInterval;
            h.lastStep = c.totalSteps / c.averageInterval * c.averageInterval;
            h.interval = c.averageInterval;
        } else {
            h.firstStep = h.lastStep = c.totalSteps;
        }
        const auto& m = system.Hmatrix();
        for (int v = 0; v < 3; ++v)
            for (int d = 0; d < 3; ++d)
                m_cell[std::size_t(3 * v + d)] = float(m[d][v]);
        h.initCell = m_cell;
        Positions(system, crystal);
        h.initX = m_x;
        h.initY = m_y;
        h.initZ = m_z;
        m_writer.WriteHeader(h);
        m_temperature = c.temperature;
        m_lengths = {float(crystal.a),     float(crystal.b),    float(crystal.c),
                     float(crystal.alpha), float(crystal.beta), float(crystal.gamma)};
    }

    void Step(int step, double energy, const McSystem& system, const KesDbMolCrystal& crystal)
    {
        Positions(system, crystal);
        system.AtomEnergies(m_atomEnergy);
        m_energy.resize(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            m_energy[i] = float(m_atomEnergy[std::size_t(m_indexOf[std::size_t(m_order[i])])] * kEnergyUnit);
        m_zero.assign(m_order.size(), 0.0f);
        TrajectoryStep s;
        const float u = float(energy * kEnergyUnit);
        // No kinetic energy and no pressure in a Monte Carlo run.
        s.monitor = {float(m_temperature),
                     0.0f,
                     float(system.Volume()),
                     u,
                     u,
                     u,
                     m_lengths[0],
                     m_lengths[1],
                     m_lengths[2],
                     m_lengths[3],
                     m_lengths[4],
                     m_lengths[5],
                     0.0f,
                     u,
                     0.0f};
        s.extra = {float(m_temperature), 0.0f, float(step), 0.0f, 0.0f, 0.0f};
        s.cell = m_cell;
        s.x = m_x.data();
        s.y = m_y.data();
        s.z = m_z.data();
        s.vx = s.vy = s.vz = m_zero.data();
        s.energy = m_energy.data();
        m_writer.WriteStep(s);
    }
    void Close() { m_writer.Close(); }

private:
    // Centred cell fractions in trajectory order. The system's atoms follow
    // the crystal's molecules unit by unit; atom pointers map the two.
    void Positions(const McSystem& system, const KesDbMolCrystal& crystal)
    {
        if (m_indexOf.empty()) {
            // Crystal atom number -> system atom number, through the atoms.
            std::vector<const DbAtomV*> crystalAtoms;
            for (int mi = 0; mi < crystal.GetMolCount(); ++mi)
                for (int a = 0; a < crystal.GetMolAt(mi)->GetAtomCount(); ++a)
                    crystalAtoms.push_back(crystal.GetMolAt(mi)->GetAtomAt(a));
            std::map<const DbAtomV*, int> systemIndex;
            for (int i = 0; i < system.AtomCount(); ++i)
                systemIndex[system.AtomAt(i)] = i;
            for (const DbAtomV* a : crystalAtoms)
                m_indexOf.push_back(systemIndex[a]);
        }
        const auto pos = system.WrappedUnits();
        double inv[3][3];
        crystal.GetInverseHmatrix(inv);
        m_x.resize(m_order.size());
        m_y.resize(m_order.size());
        m_z.resize(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const auto& p = pos[std::size_t(m_indexOf[std::size_t(m_order[i])])];
            m_x[i] = float(inv[0][0] * p[0] + inv[0][1] * p[1] + inv[0][2] * p[2] - 0.5);
            m_y[i] = float(inv[1][0] * p[0] + inv[1][1] * p[1] + inv[1][2] * p[2] - 0.5);
            m_z[i] = float(inv[2][0] * p[0] + inv[2][1] * p[1] + inv[2][2] * p[2] - 0.5);
        }
    }

    TrajectoryWriter m_writer;
    std::vector<int> m_order, m_indexOf;
    std::vector<float> m_x, m_y, m_z, m_energy, m_zero;
    std::vector<double> m_atomEnergy;
    std::array<float, 9> m_cell {};
    std::array<float, 6> m_lengths {};
    double m_temperature = 0.0;
};

// The potential line: the set's folder and name, with either slash.
fs::path PotentialPath(const fs::path& folder, std::string potential)
{
    for (char& ch : potential)
        if (ch == '\\')
            ch = '/';
    fs::path rel;
    std::size_t parts = 0, at = 0;
    while (true) {
        const std::size_t end = potential.find('/', at);
        const std::string part = potential.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!IsPlainName(part) || ++parts > 2)
            throw McFileError("the potential set '" + potential +
                              "' must be a plain name, or a plain folder name and a plain name");
        rel /= part;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return folder / rel;
}

} // namespace

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
        name.find('\0') == std::string::npos;
}

int RunInFolder(const std::string& folderName, std::string& why)
{
    const fs::path folder(folderName);
    fs::path output;
    try {
        const McConditions c = ReadMcConditions(ReadWhole(folder / "mc_cond.txt", "the condition file"));
        for (const std::string* name : {&c.inputFile, &c.outputFile, &c.simFile})
            if (!IsPlainName(*name))
                throw McFileError("the file name '" + *name + "' must be a plain name in the work folder");
        output = folder / c.outputFile;
        // A failed run leaves no output behind, not even an older one.
        std::error_code ignored;
        fs::remove(output, ignored);

        KesDbMolCrystal crystal;
        {
            CFileException e;
            File in(OpenStructureStream((folder / c.inputFile).string(), &e));
            if (!in)
                throw McFileError("cannot open the input system " + c.inputFile + ": " + e.DescribeCause().str());
            FileStream stream(in.get(), 512);
            try {
                crystal.ReadBdl(stream);
            } catch (KesException& e) {
                throw McFileError(WhyOf(e, "the input system " + c.inputFile + " is not a readable BDL file"));
            }
        }
        const PotentialSet set = ReadPotentialSet(ReadWhole(PotentialPath(folder, c.potential), "the potential set"));

        McSettings s;
        s.temperature = c.temperature;
        s.cutoff = c.cutoff;
        s.delta = {c.deltaX, c.deltaY, c.deltaZ};
        s.translation = c.translation != 0;
        s.rotation = c.rotation != 0;
        s.twist = c.twist != 0;
        s.inter14 = c.inter14 != 0;
        s.scaling14 = c.scaling14;
        McSystem system(crystal, set, s);

        std::ofstream log(folder / kLogFileName);
        log << "Monte Carlo run: " << system.AtomCount() << " atoms in " << system.UnitCount() << " rigid units, "
            << c.totalSteps << " steps of " << system.UnitCount() << " trial moves, T = " << c.temperature
            << " K, cut-off " << c.cutoff << " A\n";
        log << "Starting energy: " << system.KeptEnergy() << " kcal/mol\n";

        SimOutput sim(folder / c.simFile, crystal, c, system);
        double sum = 0.0, sum2 = 0.0;
        long samples = 0;
        for (int step = 1; step <= c.totalSteps; ++step) {
            system.Sweep();
            if (step % c.averageInterval == 0 || (c.totalSteps < c.averageInterval && step == c.totalSteps)) {
                const double e = system.KeptEnergy();
                sum += e;
                sum2 += e * e;
                ++samples;
                sim.Step(step, e, system, crystal);
                log << "Step " << step << ": energy " << e << " kcal/mol\n";
            }
        }
        if (c.totalSteps == 0)
            sim.Step(0, system.KeptEnergy(), system, crystal);
        sim.Close();

        const char* names[kMoveKinds] = {"Translations", "Rotations", "Twists"};
        for (int k = 0; k < kMoveKinds; ++k)
            if (system.Attempts(k) > 0)
                log << names[k] << ": " << system.Accepted(k) << " of " << system.Attempts(k) << " accepted ("
                    << 100.0 * double(system.Accepted(k)) / double(system.Attempts(k)) << " %)\n";
        if (samples > 0) {
            const double mean = sum / double(samples);
            const double spread = std::sqrt(std::max(0.0, sum2 / double(samples) - mean * mean));
            log << "Average energy over " << samples << " samples: " << mean << " kcal/mol (spread " << spread << ")\n";
        }
        log << "Final energy: " << system.KeptEnergy() << " kcal/mol (recomputed " << system.TotalEnergy() << ")\n";

        system.Store();
        {
            // Put in place through the suite's replacing writer: on disk
            // before the rename, the folder after it.
            std::stringstream text;
            try {
                FileStream stream(&text, 512);
                crystal.WriteBdl(stream, 2);
            } catch (KesException& e) {
                throw McFileError(WhyOf(e, "cannot write " + c.outputFile));
            }
            std::string error;
            if (!platform::WriteFileAtomically(output.string(), text.str(), &error))
                throw McFileError("cannot write " + c.outputFile + ": " + error);
        }
        if (!log)
            throw McFileError(std::string("cannot write the log ") + kLogFileName);
        return 0;
    } catch (const McFileError& e) {
        why = e.what();
    } catch (const TrajectoryWriteError& e) {
        why = std::string("cannot write the trajectory: ") + e.what();
    } catch (const fs::filesystem_error& e) {
        why = e.what();
    } catch (const std::exception& e) {
        why = e.what();
    }
    std::error_code ignored;
    if (!output.empty())
        fs::remove(output, ignored);
    return 1;
}

} // namespace velt::mc
