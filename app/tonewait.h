#pragma once

#include "tones/mediaplayer.h"

#include <QObject>

class QEventLoop;

// While a tone plays the window keeps painting and answering the desktop,
// but user input waits in the queue until the tone has ended.
class TToneWait final : public QObject, public TWaitHook {
public:
    explicit TToneWait(QObject* parent) : QObject(parent) {}
    void Wait(const std::function<bool()>& finished) override;
    void Wake() override;

private:
    QEventLoop* loop_ = nullptr;
};
