#pragma once

// The program's event handlers, one turn at a time. A handler may wait (a
// tone plays) while the window goes on: what comes meanwhile waits for the
// outermost handler to return. Input (a click, a key, a screen reader's
// press) waits in the toolkit's one queue; a window's close waits here and
// goes before that input, which it drops; once the program is ending, no
// handler runs and nothing held is handed over.

#include <functional>

class TForm;
class TToolkit;

class THandlers {
public:
    explicit THandlers(TToolkit& toolkit) : toolkit_(toolkit) {}

    bool Running() const { return depth_ > 0; }
    // Runs `handler` through the application's error edge; once the outermost
    // handler has returned, what waited for it goes on.
    void Run(const std::function<void()>& handler);
    // Hides the window (the main window: the program ends), at once or, while
    // a handler runs, once the outermost one has returned.
    void Close(TForm& form);

private:
    void afterOutermost();

    TToolkit& toolkit_;
    TForm* closeHeld_ = nullptr;
    int depth_ = 0;
};
