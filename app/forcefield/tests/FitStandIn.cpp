// The fitting tests' stand-in engine, run service, merit and documents.
#include "FitStandIn.h"

#include "DocFixtures.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/EngineInput.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/TrajectoryHeaderReader.h"
#include "VeltDB/TrajectoryWriter.h"
#include "VeltDocument/CnvExp.h"
#include "VeltForcefield/FitError.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/File.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace velt::db;
using namespace velt::doc;
using namespace velt::ff;
namespace fs = std::filesystem;

namespace fit_test {

int StandInEngineMain(const char* name, int length)
{
    const std::string run(name, static_cast<size_t>(length));
    auto status = [&](const std::string& text) { std::ofstream(run + EngineFiles::kStatusTail) << text << "\n"; };
    EngineInput in;
    try {
        in = ExpFile::ReadFile(run + EngineFiles::kInputTail);
    } catch (...) {
        status("The engine input cannot be read.");
        return 1;
    }
    // The mean sigma over the pair terms of the first pair function.
    double sigma = -1.0;
    for (const EngineFunction& f : in.interFunctions)
        if (f.paramCount >= 2 && !f.groups.empty() && !f.groups[0].terms.empty()) {
            double sum = 0.0;
            for (const EngineTerm& t : f.groups[0].terms)
                sum += t.params[1];
            sigma = sum / static_cast<double>(f.groups[0].terms.size());
            break;
        }
    if (!(sigma > 0.0)) {
        status("MD run failed: no usable pair potential.");
        return 1;
    }
    TrajectoryHeader h;
    h.title = in.runName;
    h.totalSteps = in.totalSteps;
    h.firstStep = in.firstOutput;
    h.lastStep = in.lastOutput;
    h.interval = in.outputInterval > 0 ? in.outputInterval : 1;
    h.timeStep = static_cast<float>(in.timeStep);
    int atoms = 0;
    for (const EngineMoleculeKind& k : in.kinds) {
        TrajectoryKind t;
        t.name = k.name;
        t.molecules = k.molecules;
        t.distinctNames = k.atomKinds;
        t.atomValue = k.atomKind;
        t.atomNames = k.atomName;
        for (double m : k.mass)
            t.masses.push_back(static_cast<float>(m));
        for (double q : k.charge)
            t.charges.push_back(static_cast<float>(q));
        atoms += k.molecules * static_cast<int>(k.atomName.size());
        h.kinds.push_back(std::move(t));
    }
    const double volume = atoms * sigma * sigma * sigma;
    const float edge = static_cast<float>(std::cbrt(volume));
    h.initX.assign(static_cast<size_t>(atoms), 0.0f);
    h.initY = h.initZ = h.initX;
    h.initCell = {edge, 0, 0, 0, edge, 0, 0, 0, edge};
    TrajectoryWriter w(run + EngineFiles::kTrajectoryTail);
    w.WriteHeader(h);
    std::vector<float> zero(static_cast<size_t>(atoms), 0.0f);
    int frame = 0;
    for (int step = h.firstStep; step <= h.lastStep && frame < 3; step += h.interval, ++frame) {
        TrajectoryStep st;
        st.monitor[0] = 300.0f;
        st.monitor[1] = 0.1f * static_cast<float>(frame + 1);
        st.monitor[2] = static_cast<float>(volume);
        st.cell = h.initCell;
        st.x = st.y = st.z = st.vx = st.vy = st.vz = st.energy = zero.data();
        w.WriteStep(st);
    }
    w.Close();
    status(EngineFiles::kNormalEndMarker);
    return 0;
}

double SimDensity(const std::string& path)
{
    TrajectoryHeader h;
    const std::int64_t offset = ReadTrajectoryHeader(path, h);
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    const size_t at = static_cast<size_t>(offset) + 4 + 2 * 4; // frame length, then T, P, V
    if (bytes.size() < at + 4)
        return std::nan("");
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = (word << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    float volume = 0.0f;
    std::memcpy(&volume, &word, 4);
    double mass = 0.0;
    for (const TrajectoryKind& k : h.kinds)
        for (float m : k.masses)
            mass += k.molecules * static_cast<double>(m);
    return mass / volume * 1.66053907;
}

bool InProcessRunService::RunMd(CZepDoc& doc)
{
    ++runs;
    if (refuse)
        return false;
    const CString folder = doc.GetZeputFolder();
    const CString name = doc.GetZeputName();
    CnvExp cnv;
    cnv.SetItem7202Value(doc.m_fileSwitch2);
    cnv.SetRunMode(doc.m_runMode);
    cnv.SetTakeOverField(doc.m_takeOver);
    if (cnv.Convert(name, folder, folder, m_potLib.c_str(), ".zep", ".exp", ".rst", "functype.dat") != 0)
        return false;
    const auto back = fs::current_path();
    fs::current_path(folder.GetString());
    const int rc = m_engine(name.GetString(), name.GetLength());
    fs::current_path(back);
    return rc == 0;
}

float DensityMerit::EvaluateMerit(CZepDoc& doc, FitTargetBlock& targets, FitLog& log)
{
    const std::string sim = (doc.GetZeputFolder() + "/" + doc.GetZeputName() + ".sim").str();
    const double rho = SimDensity(sim);
    if (!std::isfinite(rho))
        throw FitError {307};
    densities.push_back(rho);
    folders.push_back(doc.GetZeputFolder().str());
    log.Line("DENSITY : " + FitNumber(rho));
    const double dev = std::fabs(rho - targets.densityTarget) / targets.densityTarget;
    return dev > targets.densityAccuracy ? static_cast<float>(dev / targets.densityAccuracy) : 0.0f;
}

void MakeArgonDoc(CZepDoc& doc, const std::vector<const char*>& types, int perType, double edge,
                  const std::string& folder, const char* name, int steps, int interval)
{
    KesDbMolCrystal sys;
    const int total = perType * static_cast<int>(types.size());
    int side = 1;
    while (side * side * side < total)
        ++side;
    sys.a = sys.b = sys.c = edge;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    const double d = 1.0 / side; // fractional
    int placed = 0;
    for (const char* type : types)
        for (int i = 0; i < perType; ++i, ++placed) {
            const int x = placed % side, y = (placed / side) % side, z = placed / (side * side);
            sys.AppendMol(doc_test::Single(type, "Ar", (x + 0.5) * d, (y + 0.5) * d, (z + 0.5) * d));
        }
    sys.UpdateMolTypeList();
    doc.SetSystemFromCrystal(sys);
    AssignAllPotentials(doc);
    std::vector<int> inter;
    for (int j = 0; j < doc.m_interCount; ++j)
        inter.push_back(j);
    ApplyPriorityRules(doc, inter, FALSE);
    doc.SetEnsemble(3); // NPT: the cell may change
    doc.SetTimeStep(2.0);
    doc.SetTotalSteps(steps);
    doc.SetFirstOutputStep(interval);
    doc.SetLastOutputStep(steps);
    doc.SetOutputInterval(interval);
    fs::create_directories(folder);
    doc.DoSave((folder + "/" + name + ".zep").c_str(), TRUE);
}

void FillLikePairRows(const CZepDoc& doc, FitSetup& setup)
{
    setup.parameters.rows.clear();
    setup.lastColumn = 1;
    const PotAssignFunc* ref = nullptr;
    for (const PotAssignLib* lib = doc.m_tree2.head; lib && !ref; lib = lib->next)
        ref = lib->funcs.head;
    if (!ref)
        return;
    setup.lastColumn = 1 + 2 * ref->paramCount;
    for (int j = 0; j < doc.m_interCount; ++j) {
        MolTypeRec *t1 = nullptr, *t2 = nullptr;
        GetInterMolTypes(doc, j, t1, t2);
        if (!t1 || t1 != t2)
            continue;
        for (const PotAssignLib* lib = doc.m_tree2.head; lib; lib = lib->next)
            for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next)
                for (const PotAssignGroup* g = f->groups.head; g; g = g->next) {
                    if (g->id != j)
                        continue;
                    for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
                        const MolTypeAtom* a = GetKindAtom(doc, t->atoms[0]);
                        const MolTypeAtom* b = GetKindAtom(doc, t->atoms[1]);
                        if (!a || !b || std::strcmp(a->name, b->name) != 0 || t->ownParams != 1)
                            continue;
                        std::vector<CString> row {CString(t1->name) + "," + a->name, CString(t2->name) + "," + b->name};
                        for (int k = 0; k < f->paramCount; ++k) {
                            row.push_back(FitCellText(static_cast<float>(t->params[k])));
                            row.push_back("F");
                        }
                        setup.parameters.rows.insert(setup.parameters.rows.begin(), row);
                    }
                }
    }
}

void WriteCellsBlock(const FitSetup& setup, FitLogBlock block, std::string& text)
{
    if (block == FitLogBlock::targets) {
        text += "TARGET PHYSICAL PROPERTY AND ACCURACY\n";
        return;
    }
    const FitCellList& list = block == FitLogBlock::parameters ? setup.parameters : setup.charges;
    text += block == FitLogBlock::parameters ? "CURRENT POTENTIAL PARAMETER LIST\n" : "CURRENT ATOMIC CHARGE LIST\n";
    for (const auto& row : list.rows) {
        for (const CString& cell : row)
            text += FitLeft(cell.str(), 15);
        text += "\n";
    }
}

} // namespace fit_test
