#pragma once

// The application object: the title, the main window, the event loop, and
// the one place where an error that leaves an event handler is shown.

#include "base/exception.h"

#include <QApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class QWidget;

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();

    void Initialize() {}
    void SetTitle(const QString& title);
    const QString& Title() const { return title_; }

    // Creates the main window. T's construction fills `ref` before it builds
    // the window, so code run meanwhile can use it; on failure it is reset.
    template <class T> void CreateForm(T*& ref)
    {
        try {
            mainForm_ = std::make_unique<T>();
        } catch (...) {
            ref = nullptr;
            throw;
        }
    }
    QWidget* MainForm() const { return mainForm_.get(); }

    // Shows the main window and processes events until it is closed.
    int Run();

    // The edge where an event enters the program's code: whatever the handler
    // throws is shown in the error box (an EAbort in silence) and the program goes on.
    void Dispatch(const std::function<void()>& handler) noexcept;
    void ShowException(const std::exception& error);
    // The box's text: the message with a full stop, unless empty or already ending in one.
    static QString BoxText(const QString& message);

    // While a handler runs, a close request is held and carried out after it.
    bool InHandler() const { return depth_ > 0; }
    void HoldClose(QWidget* window);

    // The report of a failed start: a box titled "Anwendungsfehler" naming the
    // error's class and message, and the same on standard error.
    static void ReportStartupFailure(const std::exception& error);

private:
    class QtApplication;
    std::unique_ptr<QtApplication> qt_;
    QString title_;
    std::unique_ptr<QWidget> mainForm_;
    std::unique_ptr<QSocketNotifier> quitSignal_;
    std::vector<QPointer<QWidget>> heldCloses_;
    int depth_ = 0;
};

extern TApplication* Application;
