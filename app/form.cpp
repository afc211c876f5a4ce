#include "app/form.h"

#include "app/application.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

TForm::TForm(QWidget* parent) : QDialog(parent)
{
    // A normal top-level window keeps its task-bar entry; the hints leave a
    // title bar with a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
}

void TForm::FinishLoading()
{
    setFixedSize(size());
    for (QWidget* child : findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QGroupBox*>(child))
            child->installEventFilter(this);
}

void TForm::closeEvent(QCloseEvent* event)
{
    // A close asked for while a handler (a tone, a dial) runs waits for its end.
    if (Application && Application->InHandler()) {
        event->ignore();
        Application->HoldClose(this);
        return;
    }
    QDialog::closeEvent(event);
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        // Centred on the whole screen, not the work area.
        if (const QScreen* s = screen()) {
            const QRect area = s->geometry();
            const QSize frame = frameGeometry().size();
            move(area.x() + std::max(0, (area.width() - frame.width()) / 2),
                 area.y() + std::max(0, (area.height() - frame.height()) / 2));
        }
        if (QWidget* first = nextInFocusChain(); first && first != this)
            first->setFocus(Qt::TabFocusReason);
    }
    QDialog::showEvent(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::AltModifier)) {
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            return moveAmongSiblings(widget, true);
        case Qt::Key_Left:
        case Qt::Key_Up:
            return moveAmongSiblings(widget, false);
        default:
            break;
        }
    }
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && clickAccelerator(key->text()))
        return true;
    return QDialog::eventFilter(watched, event);
}

// The next or previous control of the same parent in tab order, wrapping,
// including those that Tab passes over (the group box).
bool TForm::moveAmongSiblings(QWidget* from, bool forward)
{
    QWidget* parent = from->parentWidget();
    for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->parentWidget() == parent && w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// A button whose caption marks `typed` with "&", compared without case.
bool TForm::clickAccelerator(const QString& typed)
{
    if (typed.size() != 1 || !typed[0].isLetterOrNumber())
        return false;
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QString text = button->text();
        for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
             at = text.indexOf(QLatin1Char('&'), at + 2)) {
            if (text[at + 1] == QLatin1Char('&'))
                continue;
            if (text[at + 1].toCaseFolded() == typed[0].toCaseFolded() && button->isVisible() && button->isEnabled()) {
                button->click();
                return true;
            }
            break;
        }
    }
    return false;
}
