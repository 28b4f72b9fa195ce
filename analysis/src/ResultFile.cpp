#include "analysis/ResultFile.h"

#include "analysis/AnalysisCondition.h"
#include "analysis/SimReader.h"

#include "platform/CLocale.h"
#include "platform/File.h"

#include <cstdarg>

namespace velt::analysis {

namespace {

void Line(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    out += platform::VFormatC(fmt, args);
    va_end(args);
}

Curve Zeros(int n) { return Curve(static_cast<std::size_t>(n > 0 ? n : 0), 0.0); }

} // namespace

int ResultWriter::Write() const
{
    return platform::WriteFileAtomically(path, Text()) ? 0 : 1;
}

const std::string& ResultWriter::KindName(int kind) const
{
    return reader->kindNames[static_cast<std::size_t>(kind)];
}

std::string ResultWriter::TypeTitle(int type) const
{
    const std::string name = reader->typeNames[static_cast<std::size_t>(type)].substr(0, 2);
    const int kind = reader->typeKind[static_cast<std::size_t>(type)];
    if (kind > 0)
        return name + "(" + KindName(kind - 1) + ")";
    return name;
}

void ResultWriter::AppendRows(std::string& out, const Curve& y, double xStep)
{
    for (std::size_t i = 0; i < y.size(); ++i)
        Line(out, "%lf     %.6g\n", static_cast<double>(i) * xStep, y[i]);
}

void ResultWriter::AppendTimeRows(std::string& out, const Curve& y, float dt, int interval, int sampling)
{
    // Time in ps from the float time step in fs, in this order.
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double x = static_cast<double>(i) * static_cast<double>(dt) * interval * sampling * 0.001;
        Line(out, "%lf     %.6g\n", x, y[i]);
    }
}

// --- .msd ---

void MsdWriter::Alloc()
{
    const auto* c = static_cast<const MsdCondition*>(condition);
    const int rows = c ? c->head.lagCount : 0;
    types.assign(static_cast<std::size_t>(reader->typeCount), Zeros(rows));
    kinds.assign(static_cast<std::size_t>(reader->molecularKinds), Zeros(rows));
}

std::string MsdWriter::Text() const
{
    const auto* c = static_cast<const MsdCondition*>(condition);
    const TimeCorrelationHead& h = c->head;
    std::string out;
    Line(out, "%d\n%d\n%d\n%d\n%d\n", h.firstFrame, h.lagCount, h.samplingInterval, h.originInterval,
         h.originCount);
    Line(out, "%f\n", static_cast<double>(reader->timeStep));
    Line(out, "%d\n%d\n", reader->typeCount, reader->molecularKinds);
    for (int t = 0; t < reader->typeCount; ++t) {
        out += TypeTitle(t) + "\n";
        AppendTimeRows(out, types[std::size_t(t)], reader->timeStep, reader->storageInterval, h.samplingInterval);
    }
    std::size_t m = 0;
    for (int k = 0; k < reader->kindCount; ++k) {
        if (reader->bondsPerMolecule[std::size_t(k)] <= 0)
            continue;
        out += "Center of Mass(" + KindName(k) + ")\n";
        AppendTimeRows(out, kinds[m++], reader->timeStep, reader->storageInterval, h.samplingInterval);
    }
    return out;
}

// --- .par and .rin ---

namespace {

void ParHeader(std::string& out, const ParCondition* c, int curves)
{
    Line(out, "%d\n%d\n%d\n", c->firstFrame, c->lastFrame, c->frameInterval);
    Line(out, "%lf\n%lf\n", c->rMax, c->deltaR);
    Line(out, "%d\n%d\n%d\n", c->periodic, curves, c->binCount);
}

int Bins(ConditionRecord* condition)
{
    const auto* c = static_cast<const ParCondition*>(condition);
    return c ? c->binCount : 0;
}

} // namespace

void ParWriter::Alloc()
{
    const int bins = Bins(condition);
    const auto k = static_cast<std::size_t>(reader->kindCount);
    pairs.assign(static_cast<std::size_t>(reader->pairCount), Zeros(bins));
    total = Zeros(bins);
    kindPairs.assign(k * (k + 1) / 2, Zeros(bins));
}

std::string ParWriter::Text() const
{
    const auto* c = static_cast<const ParCondition*>(condition);
    const int a = reader->typeCount, mol = reader->molecularKinds;
    std::string out;
    ParHeader(out, c, reader->pairCount + mol * (mol + 1) / 2 + 1);
    std::size_t p = 0;
    for (int i = 0; i < a; ++i)
        for (int j = i; j < a; ++j) {
            out += TypeTitle(i) + " - " + TypeTitle(j) + "\n";
            AppendRows(out, pairs[p++], c->deltaR);
        }
    p = 0;
    for (int i = 0; i < reader->kindCount; ++i)
        for (int j = i; j < reader->kindCount; ++j, ++p) {
            if (reader->bondsPerMolecule[std::size_t(i)] <= 0 || reader->bondsPerMolecule[std::size_t(j)] <= 0)
                continue;
            out += KindName(i) + " - " + KindName(j) + "\n";
            AppendRows(out, kindPairs[p], c->deltaR);
        }
    out += "total\n";
    AppendRows(out, total, c->deltaR);
    return out;
}

void RinWriter::Alloc()
{
    const int bins = Bins(condition);
    const auto a = static_cast<std::size_t>(reader->typeCount);
    const auto k = static_cast<std::size_t>(reader->kindCount);
    typePairs.assign(a * a, Zeros(bins));
    total = Zeros(bins);
    kindPairs.assign(k * k, Zeros(bins));
}

std::string RinWriter::Text() const
{
    const auto* c = static_cast<const ParCondition*>(condition);
    const int a = reader->typeCount, mol = reader->molecularKinds;
    std::string out;
    ParHeader(out, c, a * a + mol * mol + 1);
    std::size_t q = 0;
    for (int i = 0; i < a; ++i)
        for (int j = i; j < a; ++j) {
            out += TypeTitle(i) + " - " + TypeTitle(j) + "\n";
            AppendRows(out, typePairs[q++], c->deltaR);
            if (j != i) {
                out += TypeTitle(j) + " - " + TypeTitle(i) + "\n";
                AppendRows(out, typePairs[q++], c->deltaR);
            }
        }
    q = 0;
    for (int i = 0; i < reader->kindCount; ++i)
        for (int j = i; j < reader->kindCount; ++j) {
            const bool both = reader->bondsPerMolecule[std::size_t(i)] > 0 && reader->bondsPerMolecule[std::size_t(j)] > 0;
            if (both) {
                out += KindName(i) + " - " + KindName(j) + "\n";
                AppendRows(out, kindPairs[q], c->deltaR);
            }
            ++q;
            if (j != i) {
                if (both) {
                    out += KindName(j) + " - " + KindName(i) + "\n";
                    AppendRows(out, kindPairs[q], c->deltaR);
                }
                ++q;
            }
        }
    out += "total\n";
    AppendRows(out, total, c->deltaR);
    return out;
}

// --- the result-file object ---

ResultFile::ResultFile(const char* path, const SimReader* reader, AnalysisCondition* condition)
    : path_(path ? path : ""), reader_(reader), condition_(condition)
{
}

ResultFile::~ResultFile() = default;

void ResultFile::Create(int kind)
{
    kind_ = kind;
    ConditionRecord* record = condition_ ? condition_->Get() : nullptr;
    switch (kind) {
    case RESULT_MSD: writer_ = std::make_unique<MsdWriter>(path_, reader_, record); break;
    case RESULT_PAR: writer_ = std::make_unique<ParWriter>(path_, reader_, record); break;
    case RESULT_RIN: writer_ = std::make_unique<RinWriter>(path_, reader_, record); break;
    default: writer_.reset(); break;
    }
    if (writer_)
        writer_->Alloc();
}

int ResultFile::Write()
{
    return writer_ ? writer_->Write() : 0;
}

} // namespace velt::analysis
