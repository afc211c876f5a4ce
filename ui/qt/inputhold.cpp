#include "ui/qt/inputhold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

TInputHold::TInputHold(QObject* parent) : QObject(parent) {}

TInputHold::~TInputHold()
{
    hold(false);
}

void TInputHold::hold(bool on)
{
    if (on == filtering_)
        return;
    filtering_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TInputHold::BeginWait()
{
    ++waits_;
    hold(true);
}

void TInputHold::EndWait()
{
    --waits_;
}

void TInputHold::HoldPress(QWidget* button)
{
    held_.push_back({nullptr, nullptr, button, true});
    hold(true); // what the user does next waits behind it
}

void TInputHold::HandlerDone(bool handingOver)
{
    if (!handingOver)
        Drop();
    if (held_.empty()) {
        if (waits_ == 0 && !delivering_)
            hold(false);
        return;
    }
    // Handed over from the event loop, after what the loop is doing now; input
    // that arrives meanwhile is held behind it.
    if (!handOverPosted_) {
        handOverPosted_ = true;
        QTimer::singleShot(0, this, [this] {
            handOverPosted_ = false;
            handOver();
        });
    }
}

void TInputHold::Drop()
{
    held_.clear();
}

void TInputHold::handOver()
{
    if (delivering_ || waits_ > 0)
        return;
    while (!held_.empty()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        delivering_ = true;
        if (next.key && next.window) {
            QCoreApplication::sendEvent(next.window, next.key.get());
        } else if (QWidget* w = next.clicked) {
            if (!next.press && (w->focusPolicy() & Qt::ClickFocus) && w->isEnabled())
                w->setFocus(Qt::MouseFocusReason);
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isEnabled())
                button->click();
        }
        delivering_ = false;
    }
    if (waits_ == 0)
        hold(false);
}

bool TInputHold::eventFilter(QObject* watched, QEvent* event)
{
    const bool holding = waits_ > 0 || (!delivering_ && !held_.empty());
    if (!holding)
        return false;
    // A shortcut would act at once: the key goes to the queue instead.
    if (event->type() == QEvent::ShortcutOverride && event->spontaneous() && !QApplication::activeModalWidget()) {
        event->accept();
        return true;
    }
    // A box of ours is modal and takes its input at once.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || !event->spontaneous() || window->modality() != Qt::NonModal)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        held_.push_back({window, std::unique_ptr<QEvent>(event->clone()), nullptr});
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* top = QWidget::find(window->winId());
        QWidget* under = top ? top->childAt(mouse->position().toPoint()) : nullptr;
        if (mouse->button() == Qt::LeftButton) {
            if (event->type() != QEvent::MouseButtonRelease)
                pressed_ = under;
            else if (std::exchange(pressed_, nullptr) == under && under)
                held_.push_back({window, nullptr, under});
        }
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}
