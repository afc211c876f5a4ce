#pragma once

// The application object: the title, the main window, the event loop, and
// the one place where an error that leaves an event handler is shown. The
// event loop and the boxes are the toolkit's (ui/peer.h); how handlers take
// turns, the handlers' own object (ui/handlers.h).

#include "base/exception.h"
#include "ui/form.h"
#include "ui/handlers.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TToneWait;
class TToolkit;

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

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
    TForm* MainForm() const { return mainForm_.get(); }

    // Shows the main window and processes events until the program ends.
    int Run();

    // The edge where an event enters the program's code: whatever the handler
    // throws is shown in the error box (an EAbort in silence, nothing once the
    // program is ending) and the program goes on.
    void Dispatch(const std::function<void()>& handler) noexcept;
    void ShowException(const std::exception& error);
    // The box's text: the message with a full stop, unless empty or already ending in one.
    static std::string BoxText(std::string_view message);
    // Every event's handler runs here, in turns.
    THandlers& Handlers() { return *handlers_; }
    bool InHandler() const { return handlers_->Running(); }
    // An error box of ours is open.
    bool BoxShown() const { return boxes_ > 0; }

    // Ends the program at once (a quit signal, the session manager's end of the
    // session, the close box): the tone that plays stops, the rest of the
    // handler is abandoned without a word, an open box goes, and Run returns 0.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The wait of a tone that plays: the window keeps painting, input waits.
    TToneWait& ToneWait() { return *toneWait_; }

    // The report of a failed start: a box titled "Anwendungsfehler" naming the
    // error's class and message, and the same on standard error.
    static void ReportStartupFailure(const std::exception& error);
    static std::string StartupFailureText(const std::exception& error);

    // The event loop ends and Run returns (the main window has closed).
    void QuitLoop();

    // The toolkit's half, for the layer's own code.
    TToolkit& Toolkit() { return *toolkit_; }

private:
    std::unique_ptr<TToolkit> toolkit_;
    std::unique_ptr<THandlers> handlers_;
    std::string title_;
    std::unique_ptr<TForm> mainForm_;
    std::unique_ptr<TToneWait> toneWait_;
    int boxes_ = 0;
    bool terminated_ = false;
};

extern TApplication* Application;
