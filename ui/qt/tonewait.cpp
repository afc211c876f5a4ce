/*
 * Blocks in a nested event loop until the tone has finished or the application is ending. Wake()
 * never touches the loop directly: it queues the quit to the thread of the context object.
 */
#include "ui/tonewait.h"

#include "ui/application.h"
#include "ui/qt/inputhold.h"

#include <QEventLoop>

struct TToneWait::Native {
    QObject context;
    QEventLoop* loop = nullptr;
};

TToneWait::TToneWait() : native_(std::make_unique<Native>()) {}
TToneWait::~TToneWait() = default;

bool TToneWait::Wait(const std::function<bool()>& finished)
{
    QEventLoop loop;
    native_->loop = &loop;
    TInputHold& hold = InputHold();
    hold.BeginWait();
    // A wake left over from an earlier tone may end the loop early: look again.
    while (!finished() && !Application->Terminated())
        loop.exec();
    hold.EndWait();
    native_->loop = nullptr;
    return finished() && !Application->Terminated();
}

void TToneWait::Wake()
{
    Native* native = native_.get();
    // Queued, a wake sent just before exec() still ends it; between waits the null loop makes it
    // harmless.
    QMetaObject::invokeMethod(
        &native->context,
        [native] {
            if (native->loop)
                native->loop->quit();
        },
        Qt::QueuedConnection);
}
