#pragma once

// How a thread that asked for something slow (a tone to its end, a device to
// open) spends the wait: the window goes on painting, a test's clock moves.
// The player calls it and the window provides it; both see it here.

#include <chrono>
#include <functional>

// How often a waiting thread looks at what it waits for, at the longest.
inline constexpr std::chrono::milliseconds kLookEvery{20};

class TWaitHook {
public:
    virtual ~TWaitHook() = default;
    // Runs on the thread that asked to play; returns true once finished() is
    // true, or false when the wait was given up (the program is ending).
    // Looks at finished() when woken and at least every kLookEvery.
    virtual bool Wait(const std::function<bool()>& finished) = 0;
    // Called from the playback thread right after finished() became true.
    virtual void Wake() = 0;
};
