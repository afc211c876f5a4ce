#include "ui/controls.h"

#include "ui/qt/widget.h"

#include <QLineEdit>
#include <QPushButton>

void TPeerDeleter::operator()(TPeer* peer) const
{
    delete peer;
}

void TControl::SetFocus()
{
    if (QWidget* w = Widget(this))
        w->setFocus(Qt::TabFocusReason);
}

bool TControl::Focused() const
{
    const QWidget* w = Widget(this);
    return w && w->hasFocus();
}

void TButton::Click()
{
    if (auto* b = Widget<QPushButton>(this))
        b->click();
}

const std::string& TEdit::Text() const
{
    if (stale_) {
        if (const auto* e = Widget<QLineEdit>(this))
            text_ = e->text().toStdString();
        stale_ = false;
    }
    return text_;
}

void TEdit::SetText(const std::string& text)
{
    if (auto* e = Widget<QLineEdit>(this))
        e->setText(QString::fromStdString(text));
}
