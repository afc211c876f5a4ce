// The Qt half's controls: one widget for each row of the layout table.

#include "ui/controls.h"
#include "ui/form.h"

#include "ui/qt/accessible.h"
#include "ui/qt/peers.h"
#include "ui/qt/widget.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <limits>

// The length is passed on, so the view needs no terminating zero. Bytes that are not valid UTF-8
// become replacement characters.
QString QText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Qt tries the families in order. The height counts as pixels whatever its sign: a stored -11 and
// a stored 11 both give 11 pixels, independent of the screen's DPI.
QFont StoredFont(const TFont& stored)
{
    QFont font;
    font.setFamilies({QText(stored.name), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(stored.height < 0 ? -stored.height : stored.height);
    return font;
}

namespace {

// Never deletes its widget. The QPointer turns null when the Qt parent deletes it, and from then
// on each method does nothing or returns an empty value, as the casts also do for a widget of
// another kind.
class QtControlPeer final : public TPeer {
public:
    explicit QtControlPeer(QWidget* widget) : widget_(widget) {}
    QWidget* Widget() const { return widget_; }

    void SetBounds(const TRect& r) override
    {
        if (widget_)
            widget_->setGeometry(r.left, r.top, r.width, r.height);
    }
    int CaptionWidth() const override { return widget_ ? widget_->sizeHint().width() : 0; }
    void SetFocus() override
    {
        // With the Tab reason a QLineEdit selects its whole text, so typing replaces it.
        if (widget_)
            widget_->setFocus(Qt::TabFocusReason);
    }
    void Click() override
    {
        if (auto* b = qobject_cast<QPushButton*>(widget_))
            b->click();
    }
    std::string Text() const override
    {
        const auto* e = qobject_cast<QLineEdit*>(widget_);
        return e ? e->text().toStdString() : std::string();
    }
    void SetText(const std::string& text) override
    {
        if (auto* e = qobject_cast<QLineEdit*>(widget_))
            e->setText(QString::fromStdString(text));
    }

private:
    QPointer<QWidget> widget_; // owned by its Qt parent
};

} // namespace

// A form keeps its peer in Window(), other controls in Peer(), so the form is tested first. Null,
// or a control with no peer yet, gives null. The static casts hold only for peers made by the Qt
// half.
QWidget* Widget(const TControl* control)
{
    if (const auto* form = dynamic_cast<const TForm*>(control))
        return const_cast<QtForm*>(static_cast<const QtForm*>(form->Window()));
    const auto* p = control ? static_cast<const QtControlPeer*>(control->Peer()) : nullptr;
    return p ? p->Widget() : nullptr;
}

// The parent's widget must exist already: it is looked up here, owns the new one, and is the
// origin of the row's rectangle.
std::unique_ptr<TPeer> MakeQtControl(TControl& control, const TLayoutItem& item, const TFormLayout& layout)
{
    QWidget* parent = Widget(control.Parent());
    QWidget* made = nullptr;
    switch (item.kind) {
    case TControlKind::Edit: {
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(std::numeric_limits<int>::max()); // no limit on what may be typed or pasted
        // The cast is unchecked: the row's kind must match the control's real class.
        auto* t = static_cast<TEdit*>(&control);
        // The connection ends with the widget, not with the TEdit, which must therefore live as
        // long as signals can come.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [t] { t->TextChanged(); });
        made = edit;
        break;
    }
    case TControlKind::Button: {
        auto* button = new QPushButton(QText(item.caption), parent);
        auto* b = static_cast<TButton*>(&control);
        QObject::connect(button, &QPushButton::clicked, button, [b] { b->Clicked(); });
        button->setDefault(item.isDefault);
        if (item.isDefault)
            BecameDefault(button);
        made = button;
        break;
    }
    case TControlKind::GroupBox:
        made = new QGroupBox(QText(item.caption), parent);
        made->setFocusPolicy(Qt::ClickFocus); // reached by the arrows, passed over by Tab
        break;
    case TControlKind::Label:
        made = new QLabel(QText(item.caption), parent);
        break;
    }
    made->setObjectName(QText(item.name));
    made->setGeometry(item.rect.left, item.rect.top, item.rect.width, item.rect.height);
    if (!item.accessibleName.empty())
        made->setAccessibleName(QText(item.accessibleName));
    // Without a font of its own the widget inherits the one QtForm set.
    if (item.ownFont)
        made->setFont(StoredFont(layout.font));
    return std::make_unique<QtControlPeer>(made);
}
