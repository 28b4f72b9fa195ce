#pragma once
// Local servers: programs that offer data objects to other programs of the
// same user over Unix sockets, in place of out-of-process COM objects.
//
//   - Sockets live in one per-user folder (LocalServerFolder) that only its
//     owner may enter; both ends check the peer's user id and drop others.
//   - A class name ("Gauge.DataObjImpl") maps to its program through the
//     registry store (RegisterServerClass); an unlisted class is sought
//     beside the calling program, named by the class name's first part.
//   - Multiple use: one socket per class, one server process for all
//     clients; a client that finds none starts the program with -Embedding
//     under a lock, so two clients get one process.
//   - Single use: every object starts its own process on its own socket.
//   - One connection is one object; closing it is the object's last Release.
//   - SetData carries a format name, a medium kind and bytes; the answer is
//     the result code and, with a failure, the text that says why.
//   - Servers gather each request as its bytes arrive and never wait for a
//     client; a connection that stays silent or stops inside a request is
//     dropped. Clients wait for a connection and an answer only so long
//     (a run's answer may wait without bound); a server that dies gives the
//     waiting client RPC_E_DISCONNECTED.
#include "platform/GlobalMemory.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

class RegistryStore;

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004u);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
inline constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);

inline constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}

// The medium kinds of SetData, with their storage-medium values.
enum class Medium : std::uint32_t { Memory = 1, File = 2 };

enum class ServerUse { Single, Multiple };

// Caps checked before anything is allocated for a request.
inline constexpr std::uint32_t kMaxFormatName = 256;
inline constexpr std::uint64_t kMaxPayload = std::uint64_t(1) << 30;
inline constexpr std::uint32_t kMaxErrorText = 4096;

// How long a client waits for a server to take its connection and greet it,
// and by default for an answer; how long a server keeps a connection that
// sends nothing while it owes a request.
inline constexpr int kConnectTimeoutMs = 10000;
inline constexpr int kAnswerTimeoutMs = 30000;
inline constexpr int kStallTimeoutMs = 10000;

// The socket folder: $XDG_RUNTIME_DIR/velt, else velt-<uid> in the system
// temporary folder; made with mode 0700 when missing. Empty (and in error
// why, and what the user can do) when it is a symbolic link, not a folder,
// owned by another user or open to others.
std::string LocalServerFolder(std::string* error = nullptr);

// The environment variable through which a client names the socket of a
// single-use server it starts (a file name inside the socket folder).
inline constexpr char kServerSocketVariable[] = "VELT_SERVER_SOCKET";

// The environment variable through which a client that starts a server
// names itself (its process id).
inline constexpr char kServerStarterVariable[] = "VELT_SERVER_STARTER";

// The client that started this server, as it named itself: a server waits
// for its first client only while that client lives, so that one whose
// starter ended (killed, or gone before the server came up) does not wait
// out its idle time.
class ServerStarter {
public:
    ServerStarter() = default;
    ~ServerStarter();
    ServerStarter(ServerStarter&& other) noexcept;
    ServerStarter& operator=(ServerStarter&& other) noexcept;
    ServerStarter(const ServerStarter&) = delete;
    ServerStarter& operator=(const ServerStarter&) = delete;

    // Takes the starter from the environment and removes the variable, so
    // that the programs this one starts do not take it for theirs. None
    // when the server was not started by a client.
    static ServerStarter FromEnvironment();
    bool Known() const { return m_pid > 0; }
    // The starter has ended (also when it had ended before it was taken).
    bool Gone() const;

private:
    int m_pid = -1;
    int m_fd = -1; // a process descriptor, readable once the process has ended
    bool m_goneAtStart = false;
};

// Registration: the service list of the registry store.
struct ServerClass {
    std::string name; // "Runwatch.DataObjImpl"
    std::string classId; // "{771F923E-...}"
    std::string program; // absolute path of the program
};
bool RegisterServerClass(const ServerClass& cls, RegistryStore& store);
bool RegisterServerClass(const ServerClass& cls);
// False when the class was not registered.
bool UnregisterServerClass(const std::string& name, RegistryStore& store);
bool UnregisterServerClass(const std::string& name);
// The registered program, else the program beside the caller named by the
// class name up to its first '.'.
std::string FindServerProgram(const std::string& name);

// The server side of one object, in the shape of IDataObject. Advise sinks
// have no counterpart: DAdvise answers E_NOTIMPL, DUnadvise
// OLE_E_NOCONNECTION, EnumDAdvise E_FAIL.
class DataObject {
public:
    virtual ~DataObject() = default;
    virtual HRESULT SetData(const std::string& format, Medium medium, std::span<const std::uint8_t> bytes) = 0;
    virtual HRESULT GetData() { return E_NOTIMPL; }
    virtual HRESULT GetDataHere() { return E_NOTIMPL; }
    virtual HRESULT QueryGetData() { return E_NOTIMPL; }
    virtual HRESULT GetCanonicalFormatEtc() { return E_NOTIMPL; }
    virtual HRESULT EnumFormatEtc() { return E_NOTIMPL; }
    virtual HRESULT DAdvise() { return E_NOTIMPL; }
    virtual HRESULT DUnadvise() { return OLE_E_NOCONNECTION; }
    virtual HRESULT EnumDAdvise() { return E_FAIL; }
    // Why the last SetData failed, for the client; empty when there is
    // nothing to add to the code.
    virtual std::string ErrorText() const { return {}; }
};

// The client's handle of an object in a local server.
class LocalObject {
public:
    ~LocalObject(); // the last Release: the connection closes
    LocalObject(const LocalObject&) = delete;
    LocalObject& operator=(const LocalObject&) = delete;

    // Connects to the class's server, starting its program when needed.
    // On a failure, why (when given) receives a sentence for the user.
    static HRESULT Create(const std::string& className, ServerUse use, std::unique_ptr<LocalObject>& object,
                          std::string* why = nullptr);
    // Over a socket path directly (no start); the peer must be this user.
    static HRESULT Connect(const std::string& socketPath, std::unique_ptr<LocalObject>& object);

    // Returns when the server has answered, or with RPC_E_TIMEOUT when the
    // request could not be sent or answered in the answer time (the
    // connection is closed then; later calls give RPC_E_DISCONNECTED).
    HRESULT SetData(const std::string& format, Medium medium, std::span<const std::uint8_t> bytes);
    // The bytes of a memory block, locked while they are sent.
    HRESULT SetData(const std::string& format, HGLOBAL block);
    // The server's text with its last failed answer.
    const std::string& ErrorText() const { return m_errorText; }

    // Milliseconds SetData waits for the server; -1: until it answers or
    // dies (a run that answers when it has ended).
    void SetAnswerTimeout(int milliseconds) { m_answerTimeout = milliseconds; }

    // The process this client started for the object, or -1.
    int ServerProcess() const { return m_pid; }

    // From another thread: a SetData in progress ends at once, and every
    // later one, with RPC_E_DISCONNECTED (a server that stopped answering
    // holds nobody who must go on).
    void Interrupt();

private:
    explicit LocalObject(int fd) : m_fd(fd) { }
    void Disconnect();
    std::mutex m_fdLock; // Interrupt against Disconnect
    int m_fd = -1;
    int m_pid = -1;
    int m_answerTimeout = kAnswerTimeoutMs;
    std::string m_errorText;
};

// One request as the server reads it.
struct DataRequest {
    std::string format;
    Medium medium = Medium::Memory;
    std::vector<std::uint8_t> bytes;
};

// Gathers one request from a connection's bytes as they arrive: the caller
// reads into Space() and reports the count to Advance(). A declared length
// is checked against its cap first, and the payload's memory grows only
// with the bytes received (what an earlier request left is reused).
class RequestReader {
public:
    // Where the next bytes of the request go; empty once it is complete.
    std::span<std::uint8_t> Space();
    // n bytes were written at the start of Space(). False when the frame is
    // malformed or over a cap: the connection must be closed.
    bool Advance(std::size_t n);
    bool Complete() const { return m_phase == Phase::Done; }
    // Some bytes of a request have arrived, not all.
    bool Started() const { return m_phase != Phase::Head || m_filled > 0; }
    DataRequest& Request() { return m_request; }
    // Ready for the next request; the buffers are kept.
    void Clear();
    // Takes bytes from a buffer (what arrived in one read); answers how many
    // were used, and sets bad on a malformed frame.
    std::size_t Feed(std::span<const std::uint8_t> bytes, bool& bad);

private:
    enum class Phase { Head, Format, Body, Payload, Done };
    bool Enter(Phase next);

    Phase m_phase = Phase::Head;
    std::uint8_t m_fixed[16] {};
    std::size_t m_filled = 0; // bytes of the current part
    std::uint64_t m_length = 0; // the payload's declared length
    DataRequest m_request;
};

// The listening side. Accepted connections have passed the peer check and
// have been greeted; the caller reads requests and answers them.
class LocalListener {
public:
    LocalListener() = default;
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // Listens on socketName inside the socket folder. A stale socket of a
    // server that is gone is replaced; a live one makes this fail.
    bool Listen(const std::string& socketName, std::string& error);
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // One waiting connection; -1 when none waits or it was dropped (another
    // user). Never blocks.
    int Accept();
    // Whether the last Accept found a client waiting that it could not take
    // for want of descriptors: the client stays queued, and the listening
    // socket stays readable until a descriptor is free.
    bool OutOfDescriptors() const { return m_outOfDescriptors; }
    // Stops listening and removes the socket.
    void Close();

    // For servers without an event loop: waits until a whole request has
    // arrived, at most the stall time between two pieces of it; false when
    // the client has gone, stalled or sent a malformed or oversized frame
    // (then close it).
    static bool ReadRequest(int fd, DataRequest& request, int stallMs = kStallTimeoutMs);
    // The result, and with a failure the text that says why (cut at
    // kMaxErrorText). False when the client has gone (the answer is dropped).
    static bool WriteAnswer(int fd, HRESULT result, const std::string& text = {});

private:
    int m_fd = -1;
    std::string m_path;
    bool m_outOfDescriptors = false;
};

// The socket name a server listens on: the one its client chose for a
// single-use server, else the class name.
std::string ServerSocketName(const std::string& className, ServerUse use);

} // namespace platform

#pragma GCC visibility pop
