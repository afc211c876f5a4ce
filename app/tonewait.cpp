#include "app/tonewait.h"

#include <QEventLoop>

void TToneWait::Wait(const std::function<bool()>& finished)
{
    QEventLoop loop;
    loop_ = &loop;
    // A wake left over from an earlier tone may end the loop early: look again.
    while (!finished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    loop_ = nullptr;
}

void TToneWait::Wake()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (loop_)
                loop_->quit();
        },
        Qt::QueuedConnection);
}
