#pragma once
// Analysis condition files: one value per line, the extension naming the
// analysis. One table lists the lines of every kind (kinds that share lines
// share their rows and the record members behind them); it drives reading
// and the range checks, so a line added to a kind cannot be read without
// being checked.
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
    ConditionRecord(std::string path, int kind) : path(std::move(path)), m_kind(kind) { }
    virtual ~ConditionRecord() = default;

    // Reads the file: 0 read, 1 cannot be opened (the record is unchanged;
    // ReadCause says why). Lines without a number keep the field's value.
    int Read();
    // Why the last Read could not read the file ("it is a FIFO (named
    // pipe), not a regular file"); empty after a read.
    const std::string& ReadCause() const { return m_readCause; }
    // Parses the text of a file (LF or CR LF).
    void Parse(const std::string& text);
    // The file's text from the same table: one line per line number, LF
    // ended, integers "%d" and reals "%f" in the C locale, a line no field
    // holds left empty. False when a text field holds a line break, which
    // would move every later line.
    bool Format(std::string& text);
    // Checks every field against its range and the record's own rules;
    // empty when sound, else one message naming the file and the fault.
    std::string Validate();
    // The last frame the analysis reads (1-based, 64-bit), 0 when unknown.
    virtual std::int64_t LastFrameNeeded() const { return 0; }

    // The lines of the kind's file, from the one table of every kind.
    std::vector<ConditionField> Fields();
    int Kind() const { return m_kind; }
    const std::string& TrajectoryPath() const { return trajectoryPath; }

    std::string path;
    std::string trajectoryPath; // every kind names one

protected:
    // Rules that join several fields; empty when sound.
    virtual std::string CheckRecord() { return {}; }
    // Called after reading (derived values such as the bin count).
    virtual void Derive() { }
    std::string Fault(const ConditionField& f, const char* what) const;

private:
    int m_kind;
    std::string m_readCause;
};

// The time-correlation head of four kinds (lines 1 to 5).
struct TimeCorrelationHead {
    int firstFrame = 0, originCount = 0, originInterval = 0, lagCount = 0, samplingInterval = 0;
    // Sampled frames used: W + X(n₀ − 1).
    std::int64_t SampledFrames() const;
    std::int64_t LastFrame() const;
};

// ".ipar" and ".iint": a frame range and a histogram of pair distances.
class HistogramCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    int firstFrame = 0, lastFrame = 0, frameInterval = 0;
    double deltaR = 0.0, rMax = 0.0;
    int periodic = 0, binCount = 0;

    std::int64_t LastFrameNeeded() const override { return lastFrame; }
    // The interval the analysis steps by: below 1 acts as 1.
    int Step() const { return frameInterval < 1 ? 1 : frameInterval; }

protected:
    void Derive() override;
    std::string CheckRecord() override;
};

class ParCondition : public HistogramCondition {
public:
    explicit ParCondition(std::string path) : HistogramCondition(std::move(path), COND_PAR) { }
    std::string parPath, rinPath;
};

class IntCondition : public HistogramCondition {
public:
    explicit IntCondition(std::string path) : HistogramCondition(std::move(path), COND_INT) { }
    int xAxisMode = 0, formula = 0;
    double gridValue = 0.0, rangeValue = 0.0;
    int radiation = 0;
    std::string xrayPath, neutronPath;

protected:
    std::string CheckRecord() override;
};

// ".imsd", ".ivcf", ".ivsc", ".ircf".
class TimeCorrelationCondition : public ConditionRecord {
public:
    using ConditionRecord::ConditionRecord;
    TimeCorrelationHead head;
    std::int64_t LastFrameNeeded() const override { return head.LastFrame(); }

protected:
    std::string CheckRecord() override;
};

class MsdCondition : public TimeCorrelationCondition {
public:
    explicit MsdCondition(std::string path) : TimeCorrelationCondition(std::move(path), COND_MSD) { }
    std::string resultPath;
    int mode = 1;
    double dirX = 0.0, dirY = 0.0, dirZ = 0.0;

protected:
    std::string CheckRecord() override;
};

// ".ivcf" and ".ircf": a correlation and its spectrum (lines 6 to 10).
class SpectrumCondition : public TimeCorrelationCondition {
public:
    using TimeCorrelationCondition::TimeCorrelationCondition;
    double deltaNu = 0.0, nuMax = 0.0;
    std::string correlationPath, spectrumPath;

protected:
    std::string CheckRecord() override;
};

class VcfCondition : public SpectrumCondition {
public:
    explicit VcfCondition(std::string path) : SpectrumCondition(std::move(path), COND_VCF) { }
    int mode = 1;
    double dirX = 0.0, dirY = 0.0, dirZ = 0.0;

protected:
    std::string CheckRecord() override;
};

class RcfCondition : public SpectrumCondition {
public:
    explicit RcfCondition(std::string path) : SpectrumCondition(std::move(path), COND_RCF) { }
    int order = 0, axis = 0;
};

class VscCondition : public TimeCorrelationCondition {
public:
    explicit VscCondition(std::string path) : TimeCorrelationCondition(std::move(path), COND_VSC) { }
    double exponentStep = 0.0;
    std::string resultPath;

protected:
    std::string CheckRecord() override;
};

class VorCondition : public ConditionRecord {
public:
    explicit VorCondition(std::string path) : ConditionRecord(std::move(path), COND_VOR) { }
    int firstFrame = 0, lastFrame = 0, frameInterval = 0;
    double radius = 0.0, vertexTolerance = 0.0;
    std::string resultPath;
    int faceLimit = 0, vertexLimit = 0, allAtoms = 0, vertexOutput = 0;
    std::string atomName;

    std::int64_t LastFrameNeeded() const override { return lastFrame; }

protected:
    std::string CheckRecord() override;
};

class SffCondition : public ConditionRecord {
public:
    explicit SffCondition(std::string path) : ConditionRecord(std::move(path), COND_SFF) { }
    int firstFrame = 0, lastFrame = 0, leadIn = 0, outputInterval = 0, selector = 0;
    std::string resultPath;

    std::int64_t LastFrameNeeded() const override { return lastFrame; }

protected:
    std::string CheckRecord() override;
};

// The holder the shell uses: one per run.
class AnalysisCondition {
public:
    explicit AnalysisCondition(const char* path) : m_path(path ? path : "") { }

    // Makes the typed record of a kind (none for an unknown kind).
    void Create(int kind);
    // 0 read (or no record), 1 the file cannot be opened (ReadCause says
    // why).
    int Read();
    std::string ReadCause() const { return m_record ? m_record->ReadCause() : std::string(); }
    ConditionRecord* Get() const { return m_record.get(); }
    int Kind() const { return m_kind; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<ConditionRecord> m_record;
    int m_kind = -1;
};

// The text the front ends write for ".ipar" and ".imsd", by the records'
// Format; empty when a path holds a line break. Written through a temporary
// file; false when the file cannot be written or the text is empty.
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
