#pragma once
// The analysis program's reader of a trajectory (.sim): the header with the
// system-wide numbering of atom types and their pairs, then frame after
// frame with a few derived per-atom values. Every framing word and count
// is checked against the file before anything is allocated from it; the
// frames present in the file bound every range.
#include "analysis/AnalysedSystem.h"

#include "VeltDB/TrajectoryFrame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velt::analysis {

class FramedInput;

// Results of ReadHeader and ReadStep besides 0. The analyses pass them on
// unchanged; 4 and 5 belong to the analyses (memory, cancel).
enum SimReadResult : int {
    SIM_OK = 0,
    SIM_READ_FAILED = 1, // cannot open or read, or the file ends early
    SIM_BAD_RECORD = 3, // a framing word that does not match
    SIM_OUT_OF_MEMORY = 4,
    SIM_BAD_LAYOUT = 6, // an impossible count or a layout we cannot read
    SIM_NO_MORE_FRAMES = 7 // a frame beyond the last one present
};

class SimReader : public AnalysedSystem {
public:
    static constexpr int kMaxStepValues = db::TrajectoryHeader::kMonitorCount;
    static constexpr int kExtraValues = db::TrajectoryHeader::kExtraCount;

    explicit SimReader(const char* path);
    ~SimReader();
    SimReader(const SimReader&) = delete;
    SimReader& operator=(const SimReader&) = delete;

    int ReadHeader();
    int ReadStep();
    void Close();

    // The fault of the last failed read: file, record, byte offset.
    const std::string& Error() const { return error; }
    // Whole frames in the file, within the stored frame count.
    int FramesAvailable() const { return framesAvailable; }

    // --- header ---
    std::string path;
    std::int64_t headerSize = 0;
    std::int32_t magic = 0;
    std::int32_t totalSteps = 0, firstStep = 0, lastStep = 0;
    int storedFrames = 0;
    float secondTimeValue = 0.0f;
    std::int32_t atomCount = 0; // N
    std::int32_t valueCount = 6, extraFlag = 0, layoutValue3 = 0, layoutValue4 = 3;

    std::vector<std::int32_t> moleculesPerKind; // per kind
    std::vector<std::int32_t> atomsPerMolecule; // M[k]
    std::vector<std::int32_t> typesPerKind; // T[k] as the file says
    std::vector<std::vector<int>> typeId; // per kind, per position: 1..A
    std::vector<std::vector<std::string>> atomNames; // 4 bytes, blank-padded
    std::vector<std::vector<float>> masses; // g/mol
    std::vector<std::vector<float>> secondValues;
    std::vector<std::vector<std::int32_t>> bondFirst, bondSecond;
    std::vector<std::vector<std::string>> bondTypes;
    std::vector<float> headerX, headerY, headerZ;
    float h0[3][3] = {}; // starting cell, H[row][column]
    std::vector<std::vector<std::string>> distinctNames; // per kind, first occurrence order

    struct Species {
        std::string name;
        char kind; // 'm' molecule kind, 'a' atom
        int kindIndex;
    };
    std::vector<Species> species;

    std::vector<int> atomsPerType; // A
    std::vector<std::string> pairNames; // P: 8 bytes
    std::vector<std::array<int, 2>> pairKinds; // P

    // Per atom in atom order: type and mass.
    std::vector<int> atomType;
    std::vector<float> atomMass;

    // --- frame ---
    int framesRead = 0;
    std::array<float, kMaxStepValues> stepValues {};
    std::array<float, kExtraValues> extraValues {};
    float h[3][3] = {};
    std::vector<float> fx, fy, fz, vx, vy, vz, energyTerm;
    std::vector<float> cx, cy, cz, speed, atomTemperature, atomEnergy;
    float speedMax = 0, speedMin = 0, temperatureMax = 0, temperatureMin = 0;
    float energyMax = 0, energyMin = 0, termMax = 0, termMin = 0;

private:
    int Fail(int code, std::string message);
    void ReadHeaderRecords();
    void BuildTypes();
    void DeriveFrame();

    std::unique_ptr<FramedInput> in;
    std::vector<db::FrameRecord> frame; // a frame's records, from the header
    std::string error;
    int framesAvailable = 0;
    bool headerRead = false;
};

} // namespace velt::analysis
