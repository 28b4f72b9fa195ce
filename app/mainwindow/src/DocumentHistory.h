#pragma once
// The user's changes of the MD input, whatever they touched (the system,
// the MD conditions, the potentials), each undone and redone whole. The
// history keeps the input's state before each change as a copy of what its
// file holds (the system is made from it again); a change is whatever the
// document was marked modified for since the last one was taken in, and
// one that leaves the input as its file would hold it unchanged is none.
// A change or an undo that brings the input back to the bytes it read from
// its file, or last wrote there, leaves nothing to save: the modified flag
// goes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace velt::doc {
class CZepDoc;
}

namespace velt::mainwin {

class DocumentHistory {
public:
    // How many states are kept at most, and how many atoms in all of them
    // (the oldest go first; the last change can always be undone).
    static constexpr std::size_t kMostChanges = 100;
    static constexpr std::int64_t kMostAtoms = 5'000'000;

    explicit DocumentHistory(velt::doc::CZepDoc& doc);

    // Forgets every change: the document holds another input now.
    void Reset();
    // Takes what changed since the last call in as one change.
    void Settle();
    // What changed since the last call was taken back (an edit refused):
    // nothing of it is kept as a change.
    void Drop();
    bool CanUndo() const;
    // A change made since the last undo takes the place of what was undone.
    bool CanRedo() const;
    // The document as it was before its last change, or after the last
    // change undone; false when there is none. The document's path, name
    // and run kind stay; it is marked modified.
    bool Undo();
    bool Redo();

private:
    struct State {
        std::shared_ptr<const velt::doc::CZepDoc> doc;
        std::optional<std::uint64_t> image; // what its file would hold, once asked
        bool written = true; // false when it cannot be written
        std::int64_t atoms = 0;
    };
    State Take() const;
    // The hash of what the state's file would hold, worked out once.
    std::uint64_t ImageOf(State& state) const;
    // Clears the modified flag when the settled state is what the file held
    // as it was read or last saved.
    void FollowFile();
    // The state at the end of from becomes the document's; the one it had
    // goes to the end of to.
    bool Step(std::deque<State>& from, std::deque<State>& to);
    void Restore(const State& state);
    void Trim();

    velt::doc::CZepDoc& m_doc;
    State m_settled; // the state the last change left
    std::uint64_t m_settledChanges = 0;
    std::deque<State> m_past, m_future;
};

} // namespace velt::mainwin
