// The Qt half of the window: a QDialog built from the stored layout. Qt's
// own keyboard handling of a dialog (Tab, Enter, Escape, Space, mnemonics) is
// bypassed: every key goes to the window's rules first.

#include "ui/form.h"

#include "ui/qt/peers.h"
#include "ui/qt/widget.h"
#include "ui/qt/x11frame.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

TKey keyOf(int key)
{
    switch (key) {
    case Qt::Key_Left: return TKey::Left;
    case Qt::Key_Right: return TKey::Right;
    case Qt::Key_Up: return TKey::Up;
    case Qt::Key_Down: return TKey::Down;
    case Qt::Key_Return:
    case Qt::Key_Enter: return TKey::Return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TKey::Tab;
    case Qt::Key_Escape: return TKey::Escape;
    case Qt::Key_Space: return TKey::Space;
    default: return TKey::Other;
    }
}

// The key as the window's rules see it; true when they took it.
bool offer(TForm& form, TControl* focused, const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers();
    unsigned shift = ssNone;
    if ((mods & Qt::ShiftModifier) || key.key() == Qt::Key_Backtab)
        shift |= ssShift;
    if (mods & Qt::AltModifier)
        shift |= ssAlt;
    if (mods & (Qt::ControlModifier | Qt::MetaModifier))
        shift |= ssCtrl;
    const QString text = key.text();
    char32_t typed = text.size() == 1 && text[0].isLetterOrNumber() ? text[0].toCaseFolded().unicode() : 0;
    if (!typed && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        typed = U'a' + static_cast<char32_t>(key.key() - Qt::Key_A);
    return form.KeyDown(focused, keyOf(key.key()), shift, typed);
}

TRect rectOf(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

QtForm::QtForm(TForm& form, const TFormLayout& layout) : form_(form)
{
    setObjectName(QText(layout.name));
    setWindowTitle(QText(layout.caption));
    setFont(StoredFont(layout.font));
    resize(layout.clientWidth, layout.clientHeight);
    // A normal top-level window keeps its task-bar entry; the hints leave a
    // title bar with a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
}

void QtForm::closeEvent(QCloseEvent* event)
{
    // The window is hidden by the rules, never closed by Qt.
    event->ignore();
    form_.CloseBoxClicked();
}

void QtForm::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!std::exchange(painted_, true))
        QTimer::singleShot(0, this, &GiveProgramIcon);
}

void QtForm::keyPressEvent(QKeyEvent* event)
{
    // A key on the window itself, or one a control passed on: a dialog's own
    // handling (Escape rejects it) is not ours.
    if (!focusWidget() || focusWidget() == this)
        offer(form_, nullptr, *event);
}

bool QtForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A mnemonic would act by Qt's rule: the key comes as a key press instead.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (offer(form_, controls_.value(watched), *static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void QtForm::SetCaption(const std::string& caption)
{
    setWindowTitle(QText(caption));
}

TRect QtForm::Screen() const
{
    const QScreen* s = screen();
    return s ? rectOf(s->geometry()) : TRect{};
}

TRect QtForm::Frame() const
{
    auto* self = const_cast<QtForm*>(this);
    self->winId(); // the frame is known once the native window exists
    frame_ = X11FrameExtents(*self);
    return rectOf(frame_ ? geometry().marginsAdded(*frame_) : frameGeometry());
}

void QtForm::MoveTo(int left, int top)
{
    if (frame_)
        setGeometry(QRect(QPoint(left + frame_->left(), top + frame_->top()), size())); // the client area
    else
        move(left, top);
}

void QtForm::Show()
{
    show();
}

void QtForm::Hide()
{
    hide();
}

void QtForm::Activate()
{
    // With no window manager nobody gives the window back its activation.
    activateWindow();
}

TControl* QtForm::FocusedControl() const
{
    return controls_.value(focusWidget());
}

void QtForm::Finish()
{
    setFixedSize(size());
    for (TControl* c : form_.TabOrder()) {
        // A key's letters are its description, read after its name. No buddy:
        // a screen reader reads a labelled-by label before the name.
        if (auto* label = dynamic_cast<TLabel*>(c); label && label->FocusControl())
            Widget(label->FocusControl())->setAccessibleDescription(QText(label->FocusControl()->AccessibleDescription()));
        if (c->CanFocus()) {
            controls_.insert(Widget(c), c);
            Widget(c)->installEventFilter(this);
        }
    }
}
