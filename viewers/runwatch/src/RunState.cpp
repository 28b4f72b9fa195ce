#include "RunState.h"

#include <QCoreApplication>
#include <QThread>

namespace velt::runwatch {

RunState& CurrentRun()
{
    static RunState state;
    return state;
}

namespace {

// Runs work on the user-interface thread and waits for it.
template <class F>
void OnUiThread(F work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

} // namespace

platform::HRESULT HandOverBlock(HGLOBAL block)
{
    platform::HRESULT hr = platform::S_OK;
    OnUiThread([&] {
        if (CurrentRun().dataChange)
            hr = CurrentRun().dataChange(block);
        else
            GlobalFree(block); // nobody to show it: the block is ours to free
    });
    return hr;
}

void HandOverRemain()
{
    OnUiThread([] {
        if (CurrentRun().dataRemain)
            CurrentRun().dataRemain();
    });
}

} // namespace velt::runwatch
