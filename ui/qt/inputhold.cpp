#include "ui/qt/inputhold.h"

#include "ui/eventgate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <memory>
#include <utility>

TInputHold::TInputHold(TEventGate& gate) : gate_(gate)
{
    qApp->installEventFilter(this);
}

TInputHold::~TInputHold()
{
    qApp->removeEventFilter(this);
}

bool TInputHold::eventFilter(QObject* watched, QEvent* event)
{
    // A press taken while the gate held is followed to its release, which may
    // come once the gate has let go: the click is handed over whole.
    if (!event->spontaneous() || (!gate_.Holding() && !pressed_))
        return false;
    // A shortcut would act at once: the key goes to the gate instead.
    if (event->type() == QEvent::ShortcutOverride && !QApplication::activeModalWidget()) {
        event->accept();
        return true;
    }
    // A box of ours is modal and takes its input at once.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || window->modality() != Qt::NonModal)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Delivered to its window again.
        std::shared_ptr<QEvent> key(event->clone());
        gate_.Hold([window = QPointer<QWindow>(window), key] {
            if (window)
                QCoreApplication::sendEvent(window, key.get());
        });
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        // A click, given to the control it was made on, with the focus, as a click gives it.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* top = QWidget::find(window->winId());
        QWidget* under = top ? top->childAt(mouse->position().toPoint()) : nullptr;
        if (mouse->button() == Qt::LeftButton) {
            if (event->type() != QEvent::MouseButtonRelease)
                pressed_ = under;
            else if (std::exchange(pressed_, nullptr) == under && under)
                gate_.Hold([clicked = QPointer<QWidget>(under)] {
                    if (!clicked || !clicked->isEnabled())
                        return;
                    if (clicked->focusPolicy() & Qt::ClickFocus)
                        clicked->setFocus(Qt::MouseFocusReason);
                    if (auto* button = qobject_cast<QAbstractButton*>(clicked.data()))
                        button->click();
                });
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
