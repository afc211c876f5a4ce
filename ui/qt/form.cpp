// The Qt half of the window: a QDialog (for its default button) with a fixed
// frame and only a close box, built from the stored layout.

#include "ui/form.h"

#include "ui/application.h"
#include "ui/peer.h"
#include "ui/qt/accessible.h"
#include "ui/qt/widget.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <limits>

namespace {

// The layout's font where it exists, else a sans-serif of like metrics.
QFont storedFont(const TFont& stored)
{
    QFont font;
    font.setFamilies({QString::fromUtf8(stored.name.data(), qsizetype(stored.name.size())),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(stored.height < 0 ? -stored.height : stored.height);
    return font;
}

QString qtext(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

TKey keyOf(int key)
{
    switch (key) {
    case Qt::Key_Left: return TKey::Left;
    case Qt::Key_Right: return TKey::Right;
    case Qt::Key_Up: return TKey::Up;
    case Qt::Key_Down: return TKey::Down;
    // Tab, Enter, Escape and Space are Qt's own: QDialog has them right.
    default: return TKey::Other;
    }
}

class QtForm final : public QDialog {
public:
    explicit QtForm(TForm& form) : form_(form)
    {
        // A normal top-level window keeps its task-bar entry; the hints leave a
        // title bar with a close box only.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setSizeGripEnabled(false);
    }

    void Watch(QWidget* widget, TControl* control)
    {
        controls_.insert(widget, control);
        widget->installEventFilter(this);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The close box ends the program at once, even while a tone plays.
        if (Application && Application->InHandler()) {
            event->ignore();
            if (event->spontaneous())
                Application->Terminate();
            else
                form_.Close(); // carried out when the handler has returned
            return;
        }
        QDialog::closeEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            event->ignore();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void showEvent(QShowEvent* event) override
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

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QDialog::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        unsigned shift = ssNone;
        if (mods & Qt::ShiftModifier)
            shift |= ssShift;
        if (mods & Qt::AltModifier)
            shift |= ssAlt;
        if (mods & (Qt::ControlModifier | Qt::MetaModifier))
            shift |= ssCtrl;
        const QString text = key->text();
        char32_t typed = text.size() == 1 && text[0].isLetterOrNumber() ? text[0].toCaseFolded().unicode() : 0;
        if (!typed && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
            typed = U'a' + static_cast<char32_t>(key->key() - Qt::Key_A);
        if (form_.KeyDown(controls_.value(watched), keyOf(key->key()), shift, typed))
            return true;
        return QDialog::eventFilter(watched, event);
    }

private:
    TForm& form_;
    QHash<QObject*, TControl*> controls_;
    bool shown_ = false;
};

QtForm* qtForm(const TForm& form)
{
    return static_cast<QtForm*>(Widget(&form));
}

} // namespace

TForm::TForm()
{
    auto* p = new TPeer;
    p->owned = std::make_unique<QtForm>(*this);
    p->widget = p->owned.get();
    AttachPeer(p);
}

TForm::~TForm()
{
    // The widgets go first, with their Qt parent, while the controls still exist.
    AttachPeer(nullptr);
}

void TForm::SetCaption(const std::string& caption)
{
    caption_ = caption;
    qtForm(*this)->setWindowTitle(qtext(caption));
}

void TForm::Show()
{
    qtForm(*this)->show();
}

void TForm::CloseNow()
{
    qtForm(*this)->close();
}

TControl* TForm::ActiveControl() const
{
    const QWidget* focused = qtForm(*this)->focusWidget();
    for (const auto& c : owned_)
        if (focused && Widget(c.get()) == focused)
            return c.get();
    return nullptr;
}

void peer::LayOut(TForm& form, const TFormLayout& layout)
{
    QtForm* w = qtForm(form);
    w->setObjectName(qtext(layout.name));
    w->setWindowTitle(qtext(layout.caption));
    w->setFont(storedFont(layout.font));
    w->resize(layout.clientWidth, layout.clientHeight);
}

void peer::Create(TControl& control, const TLayoutItem& item, const TFormLayout& layout)
{
    QWidget* parent = Widget(control.Parent());
    QWidget* made = nullptr;
    switch (item.kind) {
    case TControlKind::Edit: {
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(std::numeric_limits<int>::max()); // no limit on what may be typed or pasted
        auto* t = static_cast<TEdit*>(&control);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [t] { t->TextChanged(); });
        made = edit;
        break;
    }
    case TControlKind::Button: {
        auto* button = new QPushButton(qtext(item.caption), parent);
        auto* b = static_cast<TButton*>(&control);
        QObject::connect(button, &QPushButton::clicked, button, [b] { b->Clicked(); });
        button->setDefault(item.isDefault);
        if (item.isDefault)
            BecameDefault(button);
        made = button;
        break;
    }
    case TControlKind::GroupBox:
        made = new QGroupBox(qtext(item.caption), parent);
        made->setFocusPolicy(Qt::ClickFocus); // reached by the arrows, passed over by Tab
        break;
    case TControlKind::Label:
        made = new QLabel(qtext(item.caption), parent);
        break;
    }
    made->setObjectName(qtext(item.name));
    made->setGeometry(item.rect.left, item.rect.top, item.rect.width, item.rect.height);
    if (!item.accessibleName.empty())
        made->setAccessibleName(qtext(item.accessibleName));
    if (item.ownFont)
        made->setFont(storedFont(layout.font));
    if (item.kind == TControlKind::Label) // sized to its text, as the stored widths were, so no caption is cut
        made->resize(std::max(item.rect.width, made->sizeHint().width()), item.rect.height);
    auto* p = new TPeer;
    p->widget = made;
    control.AttachPeer(p);
}

void peer::Finish(TForm& form)
{
    QtForm* w = qtForm(form);
    w->setFixedSize(w->size());
    for (TControl* c : form.TabOrder())
        if (auto* label = dynamic_cast<TLabel*>(c); label && label->FocusControl()) {
            QWidget* named = Widget(label->FocusControl());
            Widget<QLabel>(label)->setBuddy(named); // the accessibility relation label-for / labelled-by
            named->setAccessibleDescription(qtext(label->FocusControl()->AccessibleDescription()));
        }
    for (TControl* c : form.TabOrder())
        if (c->CanFocus())
            w->Watch(Widget(c), c);
}
