#include "VeltMdRun/UiThreadCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>

namespace velt::mainwin {

int CallOnUiThread(const std::function<int()>& call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return call();
    int result = 0;
    // What the call throws goes back to the thread that asked, never
    // through the event loop of this one.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&call, &result, &failure] {
            try {
                result = call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace velt::mainwin
