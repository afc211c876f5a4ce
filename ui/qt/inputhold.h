#pragma once

// Holds the user's input to a window while a tone plays, and a screen
// reader's presses while a handler runs, in one queue, and hands it over, in
// order, once the handler that played the tone has returned. The window
// system's own messages (paint, the close box) are not held: Qt's way of
// holding input back (ExcludeUserInputEvents) would hold the close box too.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <memory>

class QEvent;

class TInputHold final : public QObject {
public:
    explicit TInputHold(QObject* parent = nullptr);
    ~TInputHold() override;

    // A tone's wait begins or ends.
    void BeginWait();
    void EndWait();
    // A press of `button` that is no input of the user's (a screen reader's).
    void HoldPress(QWidget* button);
    // The outermost handler has returned: what was held is handed over, or
    // with `handingOver` false dropped.
    void HandlerDone(bool handingOver);
    // The program is ending: what was held is dropped.
    void Drop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key, delivered to its window again; or a click, given to the control
    // it was made on (with the focus, as a click gives it, unless it was a press).
    struct Held {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> key;
        QPointer<QWidget> clicked;
        bool press = false;
    };
    void hold(bool on);
    void handOver();

    std::deque<Held> held_;
    int waits_ = 0;
    bool filtering_ = false;
    bool delivering_ = false;
    bool handOverPosted_ = false;
    QPointer<QWidget> pressed_; // the control under a held press, until its release
};
