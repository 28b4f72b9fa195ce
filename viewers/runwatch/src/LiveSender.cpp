#include "LiveSender.h"

#include "VeltDB/LiveBlock.h"

#include <chrono>
#include <utility>

namespace velt::runwatch {

LiveBytes::LiveBytes(HGLOBAL block) : m_block(block)
{
    const void* data = GlobalLock(block);
    m_locked = data != nullptr;
    if (m_locked)
        m_bytes = {static_cast<const std::uint8_t*>(data), GlobalSize(block)};
}

LiveBytes::~LiveBytes()
{
    if (m_locked)
        GlobalUnlock(m_block);
    GlobalFree(m_block);
}

LiveSender::LiveSender(const char* className) : m_className(className), m_thread([this] { Serve(); })
{
}

LiveSender::~LiveSender()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_pending.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

platform::HRESULT LiveSender::Post(const SharedBlock& block)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_pending) {
        ++m_skipped;
        m_behind = true;
    }
    m_pending = block;
    // Only an idle sender that must make its object first is waited for.
    const bool makes = !m_sending && (!m_hasObject || m_release);
    const long answered = m_madeOrFailed;
    m_wake.notify_one();
    if (!makes)
        return platform::S_OK;
    m_made.wait_for(lock, std::chrono::milliseconds(kCreateWaitMs), [&] { return m_madeOrFailed != answered; });
    return m_madeOrFailed != answered && !platform::Succeeded(m_createResult) ? m_createResult : platform::S_OK;
}

void LiveSender::Release()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_pending.reset();
        m_behind = false;
        if (!m_hasObject && !m_sending)
            return;
        m_release = true;
    }
    m_wake.notify_one();
}

bool LiveSender::Behind() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_behind;
}

long LiveSender::Skipped() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_skipped;
}

void LiveSender::Serve()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_stop || m_pending || m_release; });
        if (m_stop)
            break;
        const bool release = std::exchange(m_release, false);
        SharedBlock block = std::exchange(m_pending, nullptr);
        m_sending = block != nullptr;
        lock.unlock();

        if (release)
            m_object.reset();
        if (block) {
            if (!m_object) {
                const platform::HRESULT made =
                    platform::LocalObject::Create(m_className, platform::ServerUse::Multiple, m_object);
                if (!platform::Succeeded(made))
                    m_object.reset(); // tried again with the next block
                lock.lock();
                m_createResult = made;
                ++m_madeOrFailed;
                m_made.notify_all();
                lock.unlock();
            }
            if (m_object) {
                // A viewer that went away, or stopped answering, is made again
                // with the next block.
                const platform::HRESULT sent =
                    m_object->SetData(db::kLiveBlockFormat, platform::Medium::Memory, block->Bytes());
                if (sent == platform::RPC_E_DISCONNECTED || sent == platform::RPC_E_TIMEOUT)
                    m_object.reset();
            }
            block.reset();
        }

        lock.lock();
        m_hasObject = m_object != nullptr;
        m_sending = false;
        if (!m_pending)
            m_behind = false; // caught up
    }
    m_object.reset();
}

} // namespace velt::runwatch
