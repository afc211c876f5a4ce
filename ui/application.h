#pragma once

// The application object: the title, the main window, the event loop and
// the report of a failed start. The event loop and the boxes are the
// toolkit's (ui/peer.h); whether an event may run now, and the error box, the
// event gate's (ui/eventgate.h).

#include "base/exception.h"
#include "ui/eventgate.h"
#include "ui/form.h"

#include <memory>
#include <string>

class TToolkit;

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}
    void SetTitle(const std::string& title);
    const std::string& Title() const { return gate_->Title(); }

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
        gate_->SetMainForm(mainForm_.get());
    }
    TForm* MainForm() const { return mainForm_.get(); }

    // Shows the main window and processes events until the program ends.
    int Run();

    void ShowException(const std::exception& error) { gate_->ShowError(error); }
    // Ends the program at once (a quit signal, the session manager's end of
    // the session, the close box during a tone); Run returns 0.
    void Terminate() { gate_->Terminate(); }
    bool Terminated() const { return gate_->Terminated(); }

    // Every event's way in, and the wait of a tone that plays.
    TEventGate& Gate() { return *gate_; }
    TWaitHook& ToneWait() { return *gate_; }

    // The report of a failed start: a box titled "Anwendungsfehler" naming the
    // error's class and message, and the same on standard error.
    static void ReportStartupFailure(const std::exception& error);
    static std::string StartupFailureText(const std::exception& error);

private:
    std::unique_ptr<TToolkit> toolkit_;
    std::unique_ptr<TEventGate> gate_;
    std::unique_ptr<TForm> mainForm_;
};

extern TApplication* Application;
