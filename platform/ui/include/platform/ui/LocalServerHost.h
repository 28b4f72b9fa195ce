#pragma once
// Serves the objects of one class of a local server (platform/LocalServer.h)
// from the user-interface thread's event loop: each accepted connection gets
// a new object from the factory with its first request, its requests go to
// the object's SetData and the answers back; the connection's end releases
// the object. A request is gathered as its bytes arrive, so a slow or stuck
// client holds up no other; one that sends nothing while it owes a request
// (its first, or the rest of one it began) is dropped after the stall time.
#include "platform/LocalServer.h"

#include <functional>
#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace platform::ui {

using DataObjectFactory = std::function<std::unique_ptr<platform::DataObject>()>;

class LocalServerHost {
public:
    LocalServerHost(std::string className, platform::ServerUse use, DataObjectFactory factory);
    ~LocalServerHost();
    LocalServerHost(const LocalServerHost&) = delete;
    LocalServerHost& operator=(const LocalServerHost&) = delete;

    // Starts listening. A single-use host takes one connection and stops.
    bool Start(std::string& error);
    // Called when the host has nothing more to serve: the last object was
    // released, nobody used the server within the idle time after Start, or
    // the client that started the server ended before it was served an
    // object. The host stops listening first, so new clients start a new
    // server.
    void SetOnIdle(std::function<void()> onIdle);
    int ObjectCount() const;

    // Time an embedding server waits for its first client.
    static constexpr int kIdleMilliseconds = 30000;
    // Another wait than kIdleMilliseconds (before Start).
    void SetIdleTime(int milliseconds);
    // Another stall time than platform::kStallTimeoutMs (before Start).
    void SetStallTime(int milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::ui

#pragma GCC visibility pop
