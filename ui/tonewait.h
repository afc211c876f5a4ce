#pragma once

#include "tones/mediaplayer.h"

#include <memory>

// While a tone plays the window keeps painting and answering the desktop,
// but user input waits in the queue until the tone has ended. The wait is
// given up when the program is ending.
class TToneWait final : public TWaitHook {
public:
    TToneWait();
    ~TToneWait() override;
    bool Wait(const std::function<bool()>& finished) override;
    void Wake() override;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};
