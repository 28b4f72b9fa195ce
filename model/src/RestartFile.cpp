/*
 * Stores an MD restart snapshot as length-framed records and reads it back, whole or only as far
 * as the step count. The records have a fixed order: magic, run name, counts, one record per atom,
 * the nine values of h, engine state. Write, Read and JudgeHead each rely on that order, so a
 * change to a record has to be made in all three, and in ReadHead and kHeadBytes if it is a head
 * record. ReadFile gets its bytes through ReadBytes, which has JudgeHead work out from the head
 * how far the file reaches.
 */
#include "VeltDB/RestartFile.h"

#include "VeltDB/MagicNo.h"
#include "platform/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

using namespace velt::base;

namespace velt::db {

namespace {

// The restart file opens with the engine input's magic.
constexpr std::int32_t kRestartMagic = MagicNo::GetExpMagicNo4Bk();
// Six doubles of 8 bytes; with its two length words an atom takes 56 bytes in the file.
constexpr std::int64_t kAtomRecordBytes = 48; // position and velocity

} // namespace

// The arrays x and v must each hold at least three values per atom, because subspan does not check
// its range.
std::vector<unsigned char> RestartFile::Write(const RestartData& d, const std::string& runName)
{
    velt::base::ByteWriter w;
    w.IntRecord(kRestartMagic);
    w.BeginRecord();
    w.Text(runName, kRunNameWidth);
    w.EndRecord();
    w.BeginRecord();
    w.Int(d.atoms);
    w.Int(d.stepsDone);
    w.EndRecord();
    // Clamped before the cast, since a negative count would turn into a huge unsigned one; it
    // gives no atom records instead.
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(d.atoms, 0)); ++i) {
        w.BeginRecord();
        w.Doubles(std::span<const double>(d.x).subspan(3 * i, 3));
        w.Doubles(std::span<const double>(d.v).subspan(3 * i, 3));
        w.EndRecord();
    }
    w.BeginRecord();
    w.Doubles(d.h);
    w.EndRecord();
    w.BeginRecord();
    w.Raw(d.engineState.data(), d.engineState.size());
    w.EndRecord();
    return w.Take();
}

namespace {

// Magic, run name and counts: the head records that every reader walks.
void ReadHead(velt::base::ByteReader& r, RestartData& d)
{
    const std::int32_t magic = r.Record(4).Int();
    if (magic != kRestartMagic)
        r.Fail("not a restart file (magic " + std::to_string(magic) + ")");
    r.Record(RestartFile::kRunNameWidth);
    auto counts = r.Record(8);
    d.atoms = counts.Int();
    d.stepsDone = counts.Int();
}

// Bytes of the head records, frames included.
constexpr std::size_t kHeadBytes = (4 + 8) + (RestartFile::kRunNameWidth + 8) + (8 + 8);

} // namespace

RestartData RestartFile::Read(const std::vector<unsigned char>& bytes, const std::string& source)
{
    velt::base::ByteReader r(bytes, source);
    RestartData d;
    ReadHead(r, d);
    // Each atom's record takes its data and two length words.
    const auto atoms = static_cast<std::size_t>(r.Count(d.atoms, kAtomRecordBytes + 8, "atom count"));
    d.x.resize(3 * atoms);
    d.v.resize(3 * atoms);
    for (std::size_t i = 0; i < atoms; ++i) {
        auto rec = r.Record(kAtomRecordBytes);
        rec.Doubles(d.x.data() + 3 * i, 3);
        rec.Doubles(d.v.data() + 3 * i, 3);
    }
    r.Record(8 * static_cast<std::int64_t>(d.h.size())).Doubles(d.h.data(), d.h.size());
    // No length is expected here: the engine state varies in size, and its own length word says
    // how much to take.
    auto state = r.Record();
    const std::string_view bytesOfState = state.Rest();
    d.engineState.assign(bytesOfState.begin(), bytesOfState.end());
    return d;
}

std::int32_t RestartFile::ReadStepsDone(const std::string& path)
{
    std::string why;
    return ReadStepsDone(path, why);
}

// Gives the step count from the head alone, or -1. A missing file leaves the reason empty, so a
// caller can tell "no restart yet" from a file that is there but unusable.
std::int32_t RestartFile::ReadStepsDone(const std::string& path, std::string& why)
{
    why.clear();
    bool missing = false;
    if (const std::string problem = platform::FileProblem(path, &missing); !problem.empty()) {
        if (!missing)
            why = problem;
        return -1;
    }
    std::vector<unsigned char> head(kHeadBytes);
    std::FILE* f = platform::OpenStreamForReading(path, nullptr, kFileLimit);
    if (!f) {
        why = std::strerror(errno);
        return -1;
    }
    const std::size_t n = std::fread(head.data(), 1, head.size(), f);
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        why = "it cannot be read";
        return -1;
    }
    if (n == 0) {
        why = "it is empty";
        return -1;
    }
    // Cut to the bytes really read; otherwise the zeros that filled the vector would pass for file
    // content when the file is shorter than the head.
    head.resize(n);
    try {
        velt::base::ByteReader r(head, path);
        RestartData d;
        ReadHead(r, d);
        if (d.stepsDone < 0)
            why = "it holds the step count " + std::to_string(d.stepsDone);
        return d.stepsDone < 0 ? -1 : d.stepsDone;
    } catch (const velt::base::ByteReadError& e) {
        why = e.what();
        return -1;
    }
}

// Has the same results as ReadStepsDone, but parses the whole file, so one that breaks off after
// its head fails here while ReadStepsDone still accepts it.
std::int32_t RestartFile::ReadWholeStepsDone(const std::string& path, std::string& why)
{
    why.clear();
    bool missing = false;
    if (const std::string problem = platform::FileProblem(path, &missing); !problem.empty()) {
        if (!missing)
            why = problem;
        return -1;
    }
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == 0 && !ec) {
        why = "it is empty";
        return -1;
    }
    try {
        const RestartData d = ReadFile(path);
        if (d.stepsDone < 0)
            why = "it holds the step count " + std::to_string(d.stepsDone);
        return d.stepsDone < 0 ? -1 : d.stepsDone;
    } catch (const velt::base::ByteReadError& e) {
        why = e.what();
    } catch (const std::bad_alloc&) {
        why = "it is too large to be read";
    }
    return -1;
}

// Follows the length words from start to tell where the restart data ends, without reading the
// atoms. Where the bytes run out early it still answers Holds, with the offset reached so far, and
// leaves the error to the parser.
platform::HeadVerdict RestartFile::JudgeHead(const platform::FileHead& file, std::uint64_t start)
{
    using platform::HeadVerdict;
    const std::string head = file.Bytes(start, kHeadBytes);
    // A head cut short is read as it is: the reader says where it ends.
    if (head.size() < 12)
        return HeadVerdict::Holds(start + head.size());
    if (LoadBigInt(head.data()) != 4 || LoadBigInt(head.data() + 4) != kRestartMagic ||
        LoadBigInt(head.data() + 8) != 4)
        return HeadVerdict::Refuse("it is not a restart file");
    if (head.size() < kHeadBytes)
        return HeadVerdict::Holds(start + head.size());
    // The counts record closes the head with 16 bytes: length, atoms, steps, length. The atom
    // count therefore begins 12 bytes before the head's end.
    const std::int32_t atoms = LoadBigInt(head.data() + kHeadBytes - 12);
    if (atoms < 0)
        return HeadVerdict::Refuse("its head gives the atom count " + std::to_string(atoms));
    // Skips the atom records and the record of h. With 100 atoms the state record starts 100 * 56
    // + 80 = 5680 bytes after the head.
    const std::uint64_t stateAt =
        start + kHeadBytes + std::uint64_t(atoms) * (kAtomRecordBytes + 8) + (9 * 8 + 8);
    const std::string word = file.Bytes(stateAt, 4);
    if (word.size() < 4)
        return HeadVerdict::Holds(std::max<std::uint64_t>(stateAt, start + kHeadBytes));
    const std::int32_t state = LoadBigInt(word.data());
    if (state < 0)
        return HeadVerdict::Refuse("its engine-state record at byte " + std::to_string(stateAt) +
                                   " gives the length " + std::to_string(state));
    return HeadVerdict::Holds(stateAt + 8 + std::uint64_t(state));
}

std::vector<unsigned char> RestartFile::ReadBytes(const std::string& path)
{
    std::string raw;
    // A failed read is rethrown as ByteReadError, the type ReadWholeStepsDone catches, so file and
    // format errors take the same way out.
    if (CFileException e;
        !platform::ReadFileByHead(path, raw, [](const platform::FileHead& h) { return JudgeHead(h); }, kFileLimit,
                                  &e))
        throw velt::base::ByteReadError("Cannot open " + e.Describe().str() + ".", 0, 0);
    return std::vector<unsigned char>(raw.begin(), raw.end());
}

RestartData RestartFile::ReadFile(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return Read(ReadBytes(path), slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace velt::db
