#pragma once

// The one place that decides whether an event may run now. Handlers run one
// turn at a time, through the one error edge; a handler may wait (a tone
// plays) while the window goes on painting. What comes meanwhile waits here
// for the outermost handler to return, in the order it came: the user's
// input (which a toolkit's half hands over as it arrives, while Holding())
// and a screen reader's press alike. A window's close goes before what waits
// and drops it; once the program is ending, no handler runs and nothing that
// waits is handed over. The toolkit's halves only translate and report.

#include "base/waithook.h"

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

class TButton;
class TForm;
class TToolkit;

class TEventGate final : public TWaitHook {
public:
    explicit TEventGate(TToolkit& toolkit) : toolkit_(toolkit) {}

    TToolkit& Toolkit() { return toolkit_; }
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }
    // The window whose close ends the program.
    void SetMainForm(TForm* form) { mainForm_ = form; }

    // What a toolkit's half reports.
    // A button was pressed: by a click, a key or a screen reader.
    void Press(TButton& button);
    void CloseBox(TForm& form);
    // While this holds, the half hands the user's input to Hold instead of
    // delivering it; `deliver` delivers it later, in its turn.
    bool Holding() const { return waits_ > 0 || (!delivering_ && !held_.empty()); }
    void Hold(std::function<void()> deliver);

    // What the program's code asks for.
    // Runs `handler` as a turn of its own, its errors shown in the box.
    void Run(const std::function<void()>& handler);
    // The edge where an event enters the program's code: whatever the handler
    // throws is shown in the error box (an EAbort in silence, nothing once the
    // program is ending) and the program goes on.
    void Dispatch(const std::function<void()>& handler) noexcept;
    void ShowError(const std::exception& error);
    // The box's text: the message with a full stop, unless empty or already ending in one.
    static std::string BoxText(std::string_view message);
    // Hides the window (the main window: the program ends), at once or, while
    // a handler runs, once the outermost one has returned.
    void Close(TForm& form);
    // Ends the program at once: the tone that plays stops, the rest of the
    // handler is abandoned without a word, an open box goes, the loop ends.
    void Terminate();
    bool Terminated() const { return terminated_; }
    bool Running() const { return depth_ > 0; }
    bool BoxShown() const { return boxes_ > 0; }

    // A tone's wait: the window keeps painting and answering the desktop;
    // given up when the program is ending.
    bool Wait(const std::function<bool()>& finished) override;
    void Wake() override;

private:
    void afterOutermost();
    void askHandOver();
    void handOver();
    void closeNow(TForm& form);

    TToolkit& toolkit_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    TForm* closeHeld_ = nullptr;
    std::deque<std::function<void()>> held_;
    int depth_ = 0;
    int waits_ = 0;
    int boxes_ = 0;
    bool delivering_ = false;
    bool handOverAsked_ = false;
    bool terminated_ = false;
};

// The application's gate.
TEventGate& Gate();
