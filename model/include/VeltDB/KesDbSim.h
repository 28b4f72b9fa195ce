#pragma once
// Reader of the MD engine's trajectory file (.sim): the header in public
// members, the monitored time series of every stored step, the coordinates
// of one step at a time, the molecular-crystal snapshot of that step (the
// SimDbMolCrystal base) and trajectory lines over a range of steps (the
// DbTrajectory base).
//
// The members are a public interface: during a run the viewer fills them
// from live blocks and then calls UpdateChamol and UpdateMcr itself.
//
// Units: times in fs (timeStep) and ps (stepTime); coordinates are cell
// fractions centred on 0; energies in the file are g·Å²/fs² (×1e7 gives J);
// pressures are scaled to atm and densities are g/Å³.
#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "VeltDB/DbTrajectory.h"
#include "VeltDB/SimDbMolCrystal.h"
#include "VeltDB/TrajectoryFrame.h"

#pragma GCC visibility push(default)

class CFile;
namespace velt::base {
class CFile64;
}

namespace velt::db {

class SimFileReader;

class KesDbSim : public SimDbMolCrystal, public DbTrajectory {
public:
    static constexpr int kMonitorSeries = 21;
    static constexpr int kExtraSeries = 6;

    KesDbSim();
    ~KesDbSim() override;
    // The snapshot and the trajectory lines only; the header is not copied.
    KesDbSim& operator=(const KesDbSim& other);
    KesDbSim(const KesDbSim&) = delete;
    DbComp* Copy() const override;

    // Always the current step's H-matrix (columns a, b, c in Å); 1.
    int GetHmatrix(double h[3][3]) const override;
    void GetOrgHmatrix(double h[3][3]) const;

    void InitContents();
    void DeleteContents();

    // Reads the header and scans every stored step for the time series.
    // A file still being written is read up to its last whole step.
    // Throws FsException: 3 for a record of the wrong length, 1 for a file
    // that cannot be read or holds impossible counts.
    void ReadHead(velt::base::CFile64* file);
    // Makes the kind names blank-free and distinct (X, X~1, X~2 ...).
    void UpdateChamol();
    // Per-atom flags and vectors from the MD input document of the run.
    // Throws FsException.
    void ReadZepInfo(CFile* file);

    // step < 1: the initial configuration; 1 … storedSteps: that stored
    // step; larger: nothing. Throws FsException.
    void ReadStep(velt::base::CFile64* file, int step);
    // Rebuilds the snapshot from the current step; a nonzero flag wraps
    // along that cell axis.
    void UpdateMcr(int wrapA, int wrapB, int wrapC);
    // Trajectory lines over stored steps step1 … step2 (either order),
    // sampled at `points` steps. Throws FsException from ReadStep.
    void CreateTraj(velt::base::CFile64* file, int step1, int step2, int points, int wrapA, int wrapB, int wrapC);

    // --- header ---
    int spFlag = 0; // 1 when atom and molecule counts change by step
    std::int64_t headerSize = 0; // bytes of the header records, frames included; 0: no header
    std::int64_t stepSize = 0; // bytes of the first stored step
    int storedSteps = 2;
    int currentStep = 0; // 0: the initial configuration
    int magic = 0;
    char title[257] = {};
    char text46[47] = {};
    char text80[81] = {};
    int totalSteps = 0, firstStep = 0, lastStep = 0, stepInterval = 0;
    float timeStep = 0.0f; // fs
    int runInt1 = 0, runInt2 = 0, runInt3 = 0;
    float runFloat = 0.0f;
    int atomCount = 0, kindCount = 0;
    int monitorCount = 6, extraCount = 0, skipCount = 0, atomRecordCount = 0;

    // --- per kind (kindCount entries) ---
    std::vector<CString> kindName; // at most 16 characters
    std::vector<int> kindValue;
    std::vector<int> moleculeCount;
    std::vector<int> atomsPerMolecule;
    std::vector<int> bondsPerMolecule;
    std::vector<int> distinctNameCount;
    std::vector<std::vector<int>> atomValue; // [kind][atom of the molecule]
    std::vector<std::vector<CString>> atomName; // 4 characters
    std::vector<std::vector<float>> atomMass; // atomic mass units
    std::vector<std::vector<float>> atomCharge;
    std::vector<float> moleculeMass;
    std::vector<std::vector<int>> bondAtom1; // 1-based within the molecule
    std::vector<std::vector<int>> bondAtom2;
    std::vector<std::vector<CString>> bondType; // 4 characters

    // --- initial configuration (atomCount entries) ---
    std::vector<float> initX, initY, initZ;
    float orgH[3][3] = {}; // columns: cell vectors a, b, c (Å)

    // --- series (storedSteps entries each) ---
    // 1 and 15..20 in atm, 3, 4 and 12..14 in J, 2 the volume in Å³,
    // 6..8 lattice lengths (Å), 9..11 angles (degrees).
    std::vector<float> monitor[kMonitorSeries];
    std::vector<float> density; // g/Å³
    std::vector<float> extra[kExtraSeries];
    std::vector<float> stepTime; // ps

    // --- current step (capacity entries: atomCount, or the largest step) ---
    float curH[3][3] = {};
    std::vector<float> x, y, z; // cell fractions centred on 0
    std::vector<float> vx, vy, vz; // fractional displacement per time step
    std::vector<float> energy; // g·Å²/fs² per atom
    int curAtoms = 0;
    std::vector<int> curMoleculeCount;

    // --- from the MD input document (atomCount entries) ---
    std::vector<int> atomFlag;
    std::vector<double> vecAx, vecAy, vecAz, vecBx, vecBy, vecBz;

    // --- display groups ---
    int groupCount = 0;
    std::vector<CString> groupName;
    std::vector<char> groupKind; // 'm' a whole kind, 'a' one atom name of a kind
    std::vector<int> groupKindIndex;
    std::vector<int> groupSubIndex;
    std::vector<int> groupPresentKind; // -1 when the kind is absent
    std::vector<int> kindPresentIndex; // -1 when the kind is absent
    std::vector<int> groupPresentKindWork;
    std::vector<std::vector<CString>> kindAtomNames;

    // --- ranges over the snapshot's atoms ---
    double speedMin = 0, speedMax = 0;
    double temperatureMin = 0, temperatureMax = 0;
    double energyMin = 0, energyMax = 0; // internal energy, J
    double potentialMin = 0, potentialMax = 0; // J

    // Who reads and byte-swaps a step's arrays: 0 the reading thread alone;
    // 1 up to two helper threads beside it while the machine has cores to
    // spare (the default); 2 two helpers always (tests and benchmarks).
    static void SetReadHelpers(int mode);
    // The records of each stored step, as the header lays them out.
    const std::vector<FrameRecord>& GetFrameRecords() const { return m_frame; }
    // The stored steps a header's step range stands for (total steps n,
    // output from step f to step l every interval steps).
    static int CountStoredSteps(int n, int f, int l, int interval);

protected:
    float CalcDensity(int step);
    static void CalcLatticeConst(const float cell[3][3], float& a, float& b, float& c, float& alpha, float& beta,
                                 float& gamma);
    double CalcTemperature(double mass, double vsq) const;
    double CalcInternal(double mass, double vsq, double e) const;
    static void SetMinMax(double& min, double& max, double v);

private:
    void ReadHeaderRecords(SimFileReader& in);
    void ScanSteps(SimFileReader& in, int selected);
    void BuildGroups();
    void RebuildKindMaps();
    // Reads S5 and S6 of an Sp step, applying the count rules.
    void ReadStepCounts(SimFileReader& in);
    bool SnapshotMembersConsistent() const;

    // File offset of every stored step, found by the header scan.
    std::vector<std::int64_t> m_stepOffset;
    std::vector<FrameRecord> m_frame; // the records of a step, from the header
    int m_capacity = 0;
};

} // namespace velt::db

#pragma GCC visibility pop
