#include "app/edit.h"

#include <limits>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max()); // no limit on what may be typed or pasted
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { text_ = text; });
}
