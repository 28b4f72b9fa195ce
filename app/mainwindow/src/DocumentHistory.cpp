#include "DocumentHistory.h"

#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"

#include <filesystem>

using velt::doc::CZepDoc;

namespace velt::mainwin {

DocumentHistory::DocumentHistory(CZepDoc& doc) : m_doc(doc)
{
    Reset();
}

DocumentHistory::State DocumentHistory::Take() const
{
    // The fields only, what the file holds: the system is made from them
    // again (a copy of the system would cost far more, and memory).
    auto copy = std::make_shared<CZepDoc>();
    copy->CopyFieldsFrom(m_doc);
    State state;
    state.atoms = m_doc.GetSystem().GetAtomCount();
    state.doc = std::move(copy);
    return state;
}

std::uint64_t DocumentHistory::ImageOf(State& state) const
{
    if (state.image)
        return *state.image;
    // Written from a copy: the writer settles some values of what it
    // writes. A state that cannot be written is told apart from every other.
    CZepDoc image;
    image.CopyFieldsFrom(*state.doc);
    try {
        const CString path = m_doc.HasNoPath()
            ? m_doc.GetZeputFolder() + "/" + m_doc.GetZeputName() + velt::db::KesEnv::GetTail(velt::db::KesEnv::TAIL_ZEP)
            : m_doc.GetPathName();
        state.image = platform::HashBytes(image.WriteZepBytes(path));
    } catch (...) {
        static std::uint64_t unwritten = 0;
        state.image = ++unwritten;
        state.written = false;
    }
    return *state.image;
}

void DocumentHistory::FollowFile()
{
    const platform::FileIdentity& file = m_doc.GetFileIdentity();
    const std::string native = platform::ToNativePath(m_doc.GetPathName().str());
    if (!m_doc.IsModified() || m_doc.HasNoPath() || !file.IsOf(native))
        return;
    // Only while the file is there and still holds it: a file gone, or
    // another program's content there, leaves the work to be saved.
    std::error_code ec;
    if (ImageOf(m_settled) == file.ContentHash() && m_settled.written && std::filesystem::is_regular_file(native, ec) &&
        !file.ContentChanged())
        m_doc.SetModifiedFlag(FALSE);
}

void DocumentHistory::Reset()
{
    m_past.clear();
    m_future.clear();
    m_settled = Take();
    m_settledChanges = m_doc.ChangeCount();
}

void DocumentHistory::Settle()
{
    if (m_doc.ChangeCount() == m_settledChanges)
        return;
    State now = Take();
    m_settledChanges = m_doc.ChangeCount();
    // Marked modified, but the input would be saved as it was: no change.
    if (ImageOf(now) != ImageOf(m_settled)) {
        m_past.push_back(std::move(m_settled));
        m_settled = std::move(now);
        m_future.clear();
        Trim();
    }
    FollowFile();
}

void DocumentHistory::Drop()
{
    m_settledChanges = m_doc.ChangeCount();
}

bool DocumentHistory::CanUndo() const
{
    return !m_past.empty() || m_doc.ChangeCount() != m_settledChanges;
}

bool DocumentHistory::CanRedo() const
{
    return !m_future.empty() && m_doc.ChangeCount() == m_settledChanges;
}

bool DocumentHistory::Undo()
{
    return Step(m_past, m_future);
}

bool DocumentHistory::Redo()
{
    return Step(m_future, m_past);
}

bool DocumentHistory::Step(std::deque<State>& from, std::deque<State>& to)
{
    Settle();
    if (from.empty())
        return false;
    to.push_back(std::move(m_settled));
    Restore(from.back());
    from.pop_back();
    FollowFile();
    return true;
}

void DocumentHistory::Restore(const State& state)
{
    m_doc.RestoreFieldsFrom(*state.doc);
    m_settled = state;
    m_settledChanges = m_doc.ChangeCount();
}

void DocumentHistory::Trim()
{
    const auto atoms = [this] {
        std::int64_t sum = 0;
        for (const State& s : m_past)
            sum += s.atoms;
        return sum;
    };
    while (m_past.size() > 1 && (m_past.size() > kMostChanges || atoms() > kMostAtoms))
        m_past.pop_front();
}

} // namespace velt::mainwin
