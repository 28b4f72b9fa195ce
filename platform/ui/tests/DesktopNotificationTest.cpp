// The desktop's notification, on a session bus of the test's own with a
// stand-in notification service.
#include "platform/ui/Application.h"
#include "platform/ui/DesktopNotification.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QStringList>
#include <QVariantMap>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A private session bus: dbus-daemon, ended with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                        const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
        if (posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char c = 0;
        while (m_pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(out[0]);
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    std::string address;

private:
    pid_t m_pid = -1;
};

// The notification service: records each Notify and answers with an id.
class StandInNotifications : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != "Notify")
            return false;
        {
            std::lock_guard<std::mutex> hold(lock);
            received = message.arguments();
        }
        connection.send(message.createReply(QVariant::fromValue(uint(7))));
        return true;
    }
    std::mutex lock;
    QList<QVariant> received;
};

} // namespace

// What must reach the user as the program ends reaches the session's
// notification service: under the program's name, with the text, kept
// until dismissed; without a service it is said not to have reached one.
TEST(DesktopNotification, ReachesTheSessionsNotificationServiceAndSaysWhenNoneAnswers)
{
    platform::ui::EnsureApplication();
    PrivateBus bus;
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon to start a session bus with";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);

    EXPECT_FALSE(platform::ui::NotifyDesktop("Quillon", "nobody listens")) << "no service on the bus";

    QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(bus.address), "stand-in");
    ASSERT_TRUE(service.isConnected());
    // The service answers on a thread of its own, as another program would
    // while this one waits for the answer.
    QThread serving;
    serving.start();
    StandInNotifications notifications;
    notifications.moveToThread(&serving);
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/Notifications", &notifications));
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    EXPECT_TRUE(platform::ui::NotifyDesktop("Quillon", "The unsaved changes of argon.zep were kept in /tmp/a.zep"));
    QList<QVariant> received;
    {
        std::lock_guard<std::mutex> hold(notifications.lock);
        received = notifications.received;
    }
    ASSERT_EQ(received.size(), 8);
    EXPECT_EQ(received[0].toString(), "Quillon"); // the program
    EXPECT_EQ(received[3].toString(), "Quillon"); // the summary
    EXPECT_EQ(received[4].toString(), "The unsaved changes of argon.zep were kept in /tmp/a.zep");
    EXPECT_EQ(received[7].toInt(), 0) << "shown until dismissed";
    service.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("stand-in");
    serving.quit();
    serving.wait();
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
