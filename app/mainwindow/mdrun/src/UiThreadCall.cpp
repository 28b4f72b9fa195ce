#include "VeltMdRun/UiThreadCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace velt::mainwin {

int CallOnUiThread(const std::function<int()>& call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return call();
    int result = 0;
    QMetaObject::invokeMethod(
        app, [&call, &result] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace velt::mainwin
