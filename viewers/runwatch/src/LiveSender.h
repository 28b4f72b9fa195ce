#pragma once
// Hands the live blocks of one viewer class to its data object on a thread
// of its own, so that a run never waits on a viewer. The sender holds at
// most one block the viewer has not taken yet: a newer block takes its
// place and the older one is skipped. The engine's thread waits only, and
// briefly, for a viewer object to be made, so that a class that cannot be
// made gives its code back with the block that asked for it.
#include "platform/GlobalMemory.h"
#include "platform/LocalServer.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace velt::runwatch {

// One live block, locked once while it is shared and freed when the last
// viewer is done with it.
class LiveBytes {
public:
    explicit LiveBytes(HGLOBAL block);
    ~LiveBytes();
    LiveBytes(const LiveBytes&) = delete;
    LiveBytes& operator=(const LiveBytes&) = delete;
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }

private:
    HGLOBAL m_block;
    bool m_locked = false;
    std::span<const std::uint8_t> m_bytes;
};
using SharedBlock = std::shared_ptr<const LiveBytes>;

class LiveSender {
public:
    // How long Post waits for a viewer object that it asks to be made.
    static constexpr int kCreateWaitMs = 200;

    explicit LiveSender(const char* className);
    // Waits for the block being sent, if any, and lets the object go.
    ~LiveSender();
    LiveSender(const LiveSender&) = delete;
    LiveSender& operator=(const LiveSender&) = delete;

    // Never waits for the viewer to take a block. S_OK, or the code of a
    // viewer object that could not be made (the block is dropped then).
    platform::HRESULT Post(const SharedBlock& block);
    // The box went off: the block not taken yet is dropped and the object
    // let go on the sender's thread.
    void Release();

    // A block was skipped since the viewer last took every block it was given.
    bool Behind() const;
    // Blocks skipped in all.
    long Skipped() const;

private:
    void Serve();

    const std::string m_className;
    mutable std::mutex m_lock;
    std::condition_variable m_wake; // to the sender's thread
    std::condition_variable m_made; // to Post, when an object was made or not
    SharedBlock m_pending;
    bool m_release = false;
    bool m_stop = false;
    bool m_sending = false; // the thread holds a block
    bool m_hasObject = false;
    long m_attempts = 0; // objects asked for
    long m_madeOrFailed = 0; // answers to those
    platform::HRESULT m_createResult = platform::S_OK;
    bool m_behind = false;
    long m_skipped = 0;
    std::unique_ptr<platform::LocalObject> m_object; // the sender's thread only
    std::thread m_thread;
};

} // namespace velt::runwatch
