// The previous-run name in a .zep header, and the size of the trajectory a
// run of the document writes.
#include "VeltDocument/CZepDoc.h"
#include "VeltDB/RestartFile.h"

#include "platform/File.h"
#include "VeltDB/EngineFiles.h"
#include "VeltBS/ByteCodec.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TrajectoryFrame.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <memory>

using namespace velt::db;

namespace velt::doc {

int CZepDoc::ReadPreviousRunName(const CString& path, CString& name)
{
    name.Empty();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        platform::OpenStreamForReading(platform::ToNativePath(path.str()), nullptr, kFileLimit), &std::fclose);
    if (!f)
        return 1;
    // The magic, the length word, then the title.
    unsigned char head[8];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head)
        return 2;
    const int magic = velt::base::LoadBigInt(head);
    char title[257] = {};
    const auto length = static_cast<std::size_t>(MagicNo::GetFileTitleLength(magic));
    if (std::fread(title, 1, length, f.get()) != length)
        return 2;
    name = CString(title);
    return 0;
}

BOOL CZepDoc::IsPlainRunName(const CString& name)
{
    const std::string& s = name.str();
    if (s.empty() || s == "." || s == "..")
        return FALSE;
    for (unsigned char c : s)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return FALSE;
    return TRUE;
}

namespace {

// The bytes of the header the engine writes for a document's trajectory.
std::int64_t SimHeaderSize(const CZepDoc& doc)
{
    const std::int64_t types = doc.m_molTypeCount;
    const std::int64_t placements = doc.m_placementCount;
    std::int64_t atoms = 0, bonds = 0;
    for (const MolTypeRec* t = doc.m_molTypes.head; t; t = t->next) {
        atoms += t->atoms;
        bonds += t->bonds;
    }
    return (36 * types + 8) + 554 + (16 * atoms + 8) + (bonds > 0 ? 12 * bonds + 8 : 0) + (12 * placements + 8);
}

} // namespace

std::int64_t CZepDoc::EstimateSimSize() const
{
    const std::int64_t header = SimHeaderSize(*this);

    // The frame of the engine's step layout, with the atom count and
    // molecules per kind where the count changes. In 64 bits: the supplied
    // atoms alone may be 1e8, whose frame is 2.8 GB.
    const db::TrajectoryHeader engine;
    std::int64_t frame = 0;
    if (m_spSupplyCount <= 0) {
        const auto records = db::FrameRecords(engine.stepLayout, false, m_molTypeCount, db::ExtraRule::CountOfValues);
        frame = db::LeastFrameBytes(records, m_placementCount);
    } else {
        // The last supply records belong to the last molecule types.
        std::int64_t q = m_placementCount;
        const MolTypeRec* t = m_molTypes.head;
        for (int skip = m_molTypeCount - m_spSupplyCount; t && skip > 0; --skip)
            t = t->next;
        for (const SpSupply* s = m_spSupplies.head; s && t; s = s->next, t = t->next) {
            std::int64_t m = 0;
            for (const SpSupplyItem* item = s->items.head; item; item = item->next)
                m += std::max(0, item->count);
            q += std::int64_t(t->atoms) * m;
        }
        const auto records = db::FrameRecords(engine.stepLayout, true, m_molTypeCount, db::ExtraRule::CountOfValues);
        frame = db::LeastFrameBytes(records, q);
    }
    // Without an output interval there are no frames to count.
    if (m_outputInterval <= 0)
        return header;
    // In 64 bits, and no fewer than no frames: the steps may be anything a
    // caller has set.
    const std::int64_t frames =
        std::max<std::int64_t>(0, (std::int64_t(m_lastOutputStep) - m_firstOutputStep) / m_outputInterval + 1);
    // Beyond what 64 bits count (1e9 atoms over 2^31 frames), the most they do.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    if (frames > 0 && frame > (most - header) / frames)
        return most;
    return header + frame * frames;
}

void CZepDoc::GetSimSizes(std::int64_t& expected, std::int64_t& existing) const
{
    expected = EstimateSimSize();
    existing = 0;
    if (m_freshStart != 0)
        return;
    CString path;
    path.Format("%s/%s%s", GetZeputFolder().GetString(), m_previousName, KesEnv::GetTail(KesEnv::TAIL_SIM).GetString());
    std::error_code ec;
    const auto size = std::filesystem::file_size(platform::ToNativePath(path.str()), ec);
    if (!ec)
        existing = static_cast<std::int64_t>(size);
}

std::int64_t CZepDoc::JoinedSimSize() const
{
    std::int64_t expected = 0, existing = 0;
    GetSimSizes(expected, existing);
    if (m_fileSwitch3 != 1 || existing <= 0)
        return 0;
    // The joined file keeps the previous header and adds this run's steps.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t steps = std::max<std::int64_t>(0, expected - SimHeaderSize(*this));
    return steps > most - existing ? most : existing + steps;
}

const char* CZepDoc::NormalEndMarker()
{
    return velt::db::EngineFiles::kNormalEndMarker;
}

int CZepDoc::StoppedRunRestartStep(const CString& folder, const CString& name, CString* why)
{
    // Estimate and check runs write no trajectory: only a run that stored
    // steps and did not end normally has stopped.
    if (!RunFileExists(folder, name, KesEnv::GetTail(KesEnv::TAIL_SIM)) || RunEndedNormally(folder, name))
        return -1;
    CString path;
    path.Format("%s/%s%s", folder.GetString(), name.GetString(), KesEnv::GetTail(KesEnv::TAIL_RST).GetString());
    std::string problem;
    // Only a restart file that reads whole can be gone on from: the engine
    // needs every record of it.
    const int step = velt::db::RestartFile::ReadWholeStepsDone(platform::ToNativePath(path.str()), problem);
    if (why)
        *why = problem.c_str();
    return step;
}

BOOL CZepDoc::RunEndedNormally(const CString& folder, const CString& name)
{
    CString path;
    path.Format("%s/%s%s", folder.GetString(), name.GetString(), KesEnv::GetTail(KesEnv::TAIL_STS).GetString());
    std::string text;
    if (!platform::ReadWholeFile(platform::ToNativePath(path.str()), text, velt::db::EngineFiles::kReportLimit))
        return FALSE;
    return text.find(velt::db::EngineFiles::kNormalEndMarker) != std::string::npos ? TRUE : FALSE;
}

} // namespace velt::doc
