#pragma once

// Takes the user's input to a window from Qt while the event gate holds
// (ui/eventgate.h) and hands it to the gate, each key and click as a job that
// delivers it again in its turn. The window system's own messages (paint,
// the close box) are not taken: Qt's way of holding input back
// (ExcludeUserInputEvents) would hold the close box too.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TEventGate;

class TInputHold final : public QObject {
public:
    explicit TInputHold(TEventGate& gate);
    ~TInputHold() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEventGate& gate_;
    QPointer<QWidget> pressed_; // the control under a held press, until its release
};
