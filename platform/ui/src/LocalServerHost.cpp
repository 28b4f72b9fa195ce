#include "platform/ui/LocalServerHost.h"

#include <QSocketNotifier>
#include <QTimer>

#include <list>
#include <unistd.h>

namespace platform::ui {

struct LocalServerHost::Impl {
    struct Connection {
        int fd = -1;
        std::unique_ptr<platform::DataObject> object;
        QSocketNotifier* notifier = nullptr;
        platform::DataRequest request; // kept between requests: no fresh pages per block
    };

    std::string className;
    platform::ServerUse use;
    DataObjectFactory factory;
    platform::LocalListener listener;
    std::unique_ptr<QSocketNotifier> listenNotifier;
    std::list<Connection> connections;
    std::function<void()> onIdle;
    QTimer idleTimer;
    int idleMilliseconds = kIdleMilliseconds;
    bool idleReported = false;

    void StopListening()
    {
        listenNotifier.reset();
        listener.Close();
    }

    void ReportIdle()
    {
        if (idleReported)
            return;
        idleReported = true;
        StopListening();
        if (onIdle)
            onIdle();
    }

    void AcceptWaiting()
    {
        for (;;) {
            const int fd = listener.Accept();
            if (fd < 0)
                return;
            idleTimer.stop();
            connections.push_back({fd, nullptr, nullptr, {}});
            auto it = std::prev(connections.end());
            it->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            QObject::connect(it->notifier, &QSocketNotifier::activated, [this, it] { Serve(it); });
            if (use == platform::ServerUse::Single) {
                StopListening(); // this process serves one object only
                return;
            }
        }
    }

    void Serve(std::list<Connection>::iterator it)
    {
        // Requests of one object are served one at a time, also while a
        // nested loop runs inside SetData.
        it->notifier->setEnabled(false);
        platform::DataRequest& request = it->request;
        if (!platform::LocalListener::ReadRequest(it->fd, request)) {
            Release(it);
            return;
        }
        // The object is made with its first request, so that a connection
        // that only looks whether the server is there makes none.
        if (!it->object && factory)
            it->object = factory();
        if (!it->object) {
            Release(it);
            return;
        }
        const platform::HRESULT hr = it->object->SetData(request.format, request.medium, request.bytes);
        platform::LocalListener::WriteAnswer(it->fd, hr); // a client that has gone misses it
        it->notifier->setEnabled(true);
    }

    void Release(std::list<Connection>::iterator it)
    {
        const bool hadObject = it->object != nullptr;
        it->notifier->deleteLater();
        it->object.reset(); // the last Release: the object and its window go
        ::close(it->fd);
        connections.erase(it);
        if (!connections.empty())
            return;
        if (use == platform::ServerUse::Multiple)
            AcceptWaiting(); // a client that connected just now keeps the server
        if (!connections.empty())
            return;
        if (hadObject || use == platform::ServerUse::Single)
            ReportIdle();
        else
            idleTimer.start(idleMilliseconds); // nobody used it: wait as after the start
    }
};

LocalServerHost::LocalServerHost(std::string className, platform::ServerUse use, DataObjectFactory factory)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->className = std::move(className);
    m_impl->use = use;
    m_impl->factory = std::move(factory);
    m_impl->idleTimer.setSingleShot(true);
    QObject::connect(&m_impl->idleTimer, &QTimer::timeout, [impl = m_impl.get()] {
        if (impl->connections.empty())
            impl->ReportIdle();
    });
}

LocalServerHost::~LocalServerHost()
{
    m_impl->StopListening();
    for (auto& c : m_impl->connections) {
        delete c.notifier;
        c.object.reset();
        ::close(c.fd);
    }
}

bool LocalServerHost::Start(std::string& error)
{
    if (!m_impl->listener.Listen(platform::ServerSocketName(m_impl->className, m_impl->use), error))
        return false;
    m_impl->listenNotifier = std::make_unique<QSocketNotifier>(m_impl->listener.Fd(), QSocketNotifier::Read);
    QObject::connect(m_impl->listenNotifier.get(), &QSocketNotifier::activated,
                     [impl = m_impl.get()] { impl->AcceptWaiting(); });
    m_impl->idleTimer.start(m_impl->idleMilliseconds);
    return true;
}

void LocalServerHost::SetIdleTime(int milliseconds)
{
    m_impl->idleMilliseconds = milliseconds;
}

void LocalServerHost::SetOnIdle(std::function<void()> onIdle)
{
    m_impl->onIdle = std::move(onIdle);
}

int LocalServerHost::ObjectCount() const
{
    int count = 0;
    for (const auto& c : m_impl->connections)
        count += c.object != nullptr;
    return count;
}

} // namespace platform::ui
