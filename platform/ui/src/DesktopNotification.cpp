#include "platform/ui/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform::ui {

bool NotifyDesktop(const std::string& program, const std::string& text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    const QString name = QString::fromStdString(program);
    QVariantMap hints;
    hints.insert("urgency", QVariant::fromValue<uchar>(2)); // critical: it stays
    // Name, id to replace, icon, summary, body, actions, hints, time shown
    // (0: until dismissed).
    call << name << uint(0) << QString() << name << QString::fromStdString(text) << QStringList() << hints << int(0);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace platform::ui
