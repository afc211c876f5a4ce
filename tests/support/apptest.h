#pragma once

// What the window tests share: the application object the window expects,
// the generated tone files as working directory, and a watcher that answers
// the modal error box and remembers what it showed.

#include "app/main.h"
#include "tests/support/tonedir.h"
#include "ui/application.h"
#include "ui/qt/widget.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString description; // what a screen reader reads after the text
};

// Closes each modal message box with its OK button as soon as it appears.
class BoxWatcher {
public:
    BoxWatcher()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            ShownBox shown{box->windowTitle(), box->text(), box->icon(), {}, box->accessibleDescription()};
            if (whileShown)
                whileShown();
            for (QAbstractButton* b : box->buttons())
                shown.buttons << b->text().remove(QLatin1Char('&'));
            boxes.push_back(shown);
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        });
        timer_.start();
    }
    std::vector<ShownBox> boxes;
    std::function<void()> whileShown; // runs while each box is open

private:
    QTimer timer_;
};

// A fresh keypad window in a folder of fresh tone files.
class KeypadFixture {
public:
    explicit KeypadFixture(const ToneTiming& timing = {}) : tones_(timing)
    {
        QDir::setCurrent(tones_.Path());
        Application->CreateForm(Form1);
    }
    ~KeypadFixture() { QDir::setCurrent(QDir::tempPath()); }
    QString File(const QString& name) const { return tones_.File(name); }

private:
    ToneDir tones_;
};

#define PELORIN_APP_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TApplication application(argc, argv);                                                                          \
        Application->SetTitle("Pelorin");                                                             \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
