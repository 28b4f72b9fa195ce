/*
 * Reads result files into the slots of a document, one sub-document with its curves per slot, all
 * made when the document is constructed.
 */
#include "curvist/ResultDoc.h"

#include "platform/File.h"


namespace velt::curvist {

bool CSelfDriftSubDoc::Load(const std::string& file, std::string& error)
{
    // Judged by its head's counts before the rest is read.
    if (!velt::analysis::ReadResultFile(platform::ToNativePath(file), velt::analysis::IsMsdResultPath(file), m_curves,
                                        error))
        return false;
    // Reached only after a good read, so a refused file leaves path, title and loaded flag as they
    // were.
    path = file;
    title = velt::gauge::FileTitle(file);
    sampleCount = m_curves.rows;
    loaded = 1;
    return true;
}

void CSelfDriftSubDoc::Clear()
{
    // The path stays behind.
    m_curves = {};
    loaded = 0;
}

CSelfDriftDoc::CSelfDriftDoc() : CGaugeDoc(kResultSlots)
{
    std::vector<std::unique_ptr<velt::gauge::CGaugeSubDoc>> slots;
    for (int i = 0; i < kResultSlots; ++i)
        slots.push_back(std::make_unique<CSelfDriftSubDoc>());
    SetSubDocs(std::move(slots));
}

int CSelfDriftDoc::CurveTotal(int slot) const
{
    const CSelfDriftSubDoc* s = Result(slot);
    return s ? s->CurveTotal() : 0;
}

} // namespace velt::curvist
