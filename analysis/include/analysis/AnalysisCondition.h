#pragma once
// Analysis condition files: one value per line, the extension naming the
// analysis. Each typed record lists its lines once in a field table that
// drives both reading and the range checks, so a line added to a kind
// cannot be read without being checked.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velt::analysis {

enum ConditionKind : int {
    COND_PAR = 0,
    COND_INT = 1,
    COND_MSD = 2,
    COND_VOR = 3,
    COND_VCF = 5,
    COND_SFF = 6,
    COND_VSC = 7,
    COND_RCF = 8
};

// One line of a condition file.
struct ConditionField {
    enum Type { Int, Real, Text };
    // What a value must satisfy after reading.
    enum Check { Any, AtLeast0, AtLeast1, Positive, NonNegative, NotEmpty };
    int line; // 1-based
    Type type;
    const char* name; // as the messages name it
    Check check;
    int* i = nullptr;
    double* d = nullptr;
    std::string* s = nullptr;
};

class ConditionRecord {
public:
    explicit ConditionRecord(std::string path) : path(std::move(path)) { }
    virtual ~ConditionRecord() = default;

    // Reads the file: 0 read, 1 cannot be opened (the record is unchanged).
    // Lines without a number keep the field's value.
    int Read();
    // Parses the text of a file (LF or CR LF).
    void Parse(const std::string& text);
    // Checks every field against its range and the record's own rules;
    // empty when sound, else one message naming the file and the fault.
    std::string Validate();
    // The last frame the analysis reads (1-based, 64-bit), 0 when unknown.
    virtual std::int64_t LastFrameNeeded() const { return 0; }

    virtual std::vector<ConditionField> Fields() = 0;
    // The fields that name outside files: the trajectory and results.
    virtual const std::string& TrajectoryPath() const = 0;

    std::string path;

protected:
    // Rules that join several fields; empty when sound.
    virtual std::string CheckRecord() { return {}; }
    // Called after reading (derived values such as the bin count).
    virtual void Derive() { }
    std::string Fault(const ConditionField& f, const char* what) const;
};

// The time-correlation head of four kinds (lines 1 to 5).
struct TimeCorrelationHead {
    int firstFrame = 0, originCount = 0, originInterval = 0, lagCount = 0, samplingInterval = 0;
    void AddFields(std::vector<ConditionField>& out);
    // Sampled frames used: W + X(n₀ − 1).
    std::int64_t SampledFrames() const;
    std::int64_t LastFrame() const;
};

class ParCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    int firstFrame = 0, lastFrame = 0, frameInterval = 0;
    double deltaR = 0.0, rMax = 0.0;
    int periodic = 0, binCount = 0;
    std::string trajectoryPath, parPath, rinPath;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return lastFrame; }
    // The interval the analysis steps by: below 1 acts as 1.
    int Step() const { return frameInterval < 1 ? 1 : frameInterval; }

protected:
    void Derive() override;
    std::string CheckRecord() override;
};

class IntCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    int xAxisMode = 0, formula = 0;
    int firstFrame = 0, lastFrame = 0, frameInterval = 0;
    double deltaR = 0.0, rMax = 0.0, gridValue = 0.0, rangeValue = 0.0;
    int periodic = 0, binCount = 0, radiation = 0;
    std::string trajectoryPath, xrayPath, neutronPath;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return lastFrame; }

protected:
    void Derive() override;
    std::string CheckRecord() override;
};

class MsdCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    TimeCorrelationHead head;
    std::string trajectoryPath, resultPath;
    int mode = 1;
    double dirX = 0.0, dirY = 0.0, dirZ = 0.0;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return head.LastFrame(); }

protected:
    std::string CheckRecord() override;
};

class VorCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    int firstFrame = 0, lastFrame = 0, frameInterval = 0;
    double radius = 0.0, vertexTolerance = 0.0;
    std::string trajectoryPath, resultPath;
    int faceLimit = 0, vertexLimit = 0, allAtoms = 0, vertexOutput = 0;
    std::string atomName;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return lastFrame; }

protected:
    std::string CheckRecord() override;
};

class VcfCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    TimeCorrelationHead head;
    double deltaNu = 0.0, nuMax = 0.0;
    std::string trajectoryPath, correlationPath, spectrumPath;
    int mode = 1;
    double dirX = 0.0, dirY = 0.0, dirZ = 0.0;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return head.LastFrame(); }

protected:
    std::string CheckRecord() override;
};

class SffCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    int firstFrame = 0, lastFrame = 0, leadIn = 0, outputInterval = 0, selector = 0;
    std::string trajectoryPath, resultPath;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return lastFrame; }

protected:
    std::string CheckRecord() override;
};

class VscCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    TimeCorrelationHead head;
    double exponentStep = 0.0;
    std::string trajectoryPath, resultPath;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return head.LastFrame(); }

protected:
    std::string CheckRecord() override;
};

class RcfCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    TimeCorrelationHead head;
    double deltaNu = 0.0, nuMax = 0.0;
    std::string trajectoryPath, correlationPath, spectrumPath;
    int order = 0, axis = 0;

    std::vector<ConditionField> Fields() override;
    const std::string& TrajectoryPath() const override { return trajectoryPath; }
    std::int64_t LastFrameNeeded() const override { return head.LastFrame(); }

protected:
    std::string CheckRecord() override;
};

// The holder the shell uses: one per run.
class AnalysisCondition {
public:
    explicit AnalysisCondition(const char* path) : path_(path ? path : "") { }

    // Makes the typed record of a kind (none for an unknown kind).
    void Create(int kind);
    // 0 read (or no record), 1 the file cannot be opened.
    int Read();
    ConditionRecord* Get() const { return record_.get(); }
    int Kind() const { return kind_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<ConditionRecord> record_;
    int kind_ = -1;
};

// The text the front ends write for ".ipar" and ".imsd": LF line ends,
// reals "%f" in the C locale. Written through a temporary file; false when
// the file cannot be written.
struct ParConditionText {
    int firstFrame, lastFrame, frameInterval;
    double rMax, deltaR;
    int periodic;
    std::string trajectoryPath, parPath, rinPath;
};
struct MsdConditionText {
    int firstFrame, lagCount, samplingInterval, originInterval, originCount;
    std::string trajectoryPath, resultPath;
    int mode;
    double dirX, dirY, dirZ;
};
std::string FormatCondition(const ParConditionText& c);
std::string FormatCondition(const MsdConditionText& c);
bool WriteCondition(const std::string& path, const std::string& text);

} // namespace velt::analysis
