#pragma once
// The chain of continuation runs behind an MD input: each .zep names the
// input it continues. The walk finds, oldest first, the runs of the chain
// that still have to be done (a run is done when both its trajectory and
// its restart file exist).
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {

class RestartChain {
public:
    struct Node {
        CString name; // input name, no folder, no tail
        int zepExists = 0;
        int rstExists = 0;
        int simExists = 0;
        Node* next = nullptr; // towards the later runs
    };

    // Status of the walk.
    enum { kRun = 0, kAsk = 1, kStop = 2 };
    // Messages: the input's own run is done; a run has only one of its two
    // outputs; a run's input is missing or names no plain file.
    static constexpr UINT kMsgAlreadyDone = 283;
    static constexpr UINT kMsgIncomplete = 284;
    static constexpr UINT kMsgInputMissing = 285;

    // Walks the chain of the input path ({folder}/{name}{zepTail}); the
    // outputs are looked for in folder.
    RestartChain(CString path, CString name, CString zepTail, CString folder, CString simTail, CString rstTail);
    RestartChain(const RestartChain&) = delete;
    RestartChain& operator=(const RestartChain&) = delete;

    // The status and message into the arguments; the run names, oldest
    // first (runCount of them; null when there are none).
    const CString* GetRunList(int& status, CString& message) const;
    // Counting from the oldest run (0); null past the end.
    const Node* GetNode(int index) const;
    const CString& GetBaseName() const { return m_baseName; }
    const std::vector<CString>& GetAllNames() const { return m_allNames; }

    int count = 0; // runs collected by the walk
    int runCount = 0; // runs to do

private:
    std::vector<std::unique_ptr<Node>> m_nodes; // oldest first
    Node* m_firstRun = nullptr;
    int m_status = kRun;
    CString m_message;
    std::vector<CString> m_allNames;
    std::vector<CString> m_runNames;
    CString m_baseName;
};

} // namespace velt::doc

#pragma GCC visibility pop
