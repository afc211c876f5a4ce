#pragma once

#include <QLineEdit>

// A single-line edit whose text can be read without a copy: it mirrors every
// change, so a dial can look at one character after another of a long string
// as often as it likes.
class TEdit : public QLineEdit {
public:
    explicit TEdit(QWidget* parent);
    const QString& Text() const { return text_; }

private:
    QString text_;
};
