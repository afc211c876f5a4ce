#pragma once

#include "tones/mediaplayer.h"

// While a tone plays the window keeps painting and answering the desktop,
// but user input waits until the handler that played the tone has returned.
// The wait is given up when the program is ending.
class TToneWait final : public TWaitHook {
public:
    bool Wait(const std::function<bool()>& finished) override;
    void Wake() override;
};
