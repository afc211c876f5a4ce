#pragma once

// Every rule of a play's timing, for every sound backend: the loop that reads
// a tone, gives it to the output, looks for a stop and decides when the tone
// has been heard to its end, or that the device has died.

#include "base/waithook.h"
#include "tones/wavedevice.h"

#include <algorithm>
#include <chrono>

// The figures that differ by platform, side by side.
struct PlayTiming {
    // A call into the device that takes longer: the device does not answer.
    std::chrono::milliseconds answersWithin;
    // A stream that has been given frames and plays none for this long is dead.
    std::chrono::milliseconds stallAfter;
    // No tone has followed the last one for this long: the device is made
    // ready for a single key (WaveOut::Ready). Longer than the hand-over
    // between two tones of a dial on a busy machine.
    std::chrono::milliseconds readyAfter;
    // Idle for this long, the device rests (WaveOut::Rest) and costs nothing.
    std::chrono::milliseconds restAfter;
    // How much of a tone an output queues ahead: the whole of a short tone
    // goes to the device before it starts (tones/play.cpp says why).
    std::chrono::milliseconds queued;
    // How much sound a working output may hold ahead of what it says it has
    // played: it takes nothing more meanwhile, and its drain waits for it.
    // A sound server whose sink renders ahead of its clock does so: PulseAudio's
    // null sink (the "Dummy Output" of a machine with no card, a virtual sink
    // that routes sound into a call) renders 2 s at a time, and an ALSA sink's
    // default buffer is as long.
    std::chrono::milliseconds holdsAhead;
};
#ifdef _WIN32
// Wine sets up its sound driver on the first open in a new prefix, which has
// taken about 10 s here. The wave-audio device reports progress only by its
// position and by 50 ms buffers coming back, which Wine's driver returns in
// bursts, so it is given twice as long as a stream that reports its delay.
// An open device keeps Wine's driver waking hundreds of times a second, so it
// rests soon. Wine's output underruns with less than 400 ms queued while the
// machine is busy.
inline constexpr PlayTiming kPlayTiming{std::chrono::milliseconds(15000), std::chrono::milliseconds(2000),
                                        std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                        std::chrono::milliseconds(400), std::chrono::milliseconds(2000)};
#else
// Opening a PCM through PulseAudio's plugin, or draining one, waits for the
// server's answer without a timeout; none takes 2 s on a working one. A
// working stream on a busy machine never stalls a whole second, and a server
// that did so has lost the sound anyway. A ready (prepared) stream keeps the
// sink awake, as the sound servers do by themselves for seconds after a
// sound; it rests after two, so a key soon after the last is heard at once.
inline constexpr PlayTiming kPlayTiming{std::chrono::milliseconds(2000), std::chrono::milliseconds(1000),
                                        std::chrono::milliseconds(100), std::chrono::milliseconds(2000),
                                        std::chrono::milliseconds(500), std::chrono::milliseconds(2000)};
#endif

// A step between two looks that took longer than this is time in which the
// program did not run: a debugger held it, a terminal's Ctrl+Z stopped it,
// the machine was paused or swapped, and every clock moved on meanwhile. The
// device played on all along, so such a step counts this much and no more
// towards a verdict that it does not answer or has stalled, and the thread
// that was to answer gets its turn before anything is judged.
inline constexpr std::chrono::milliseconds kLateLook{100};

// How long something has been waited for, in time the program ran: the
// device's clock, each step between two looks counted up to kLateLook.
class RunningWait {
public:
    using Clock = WaveOut::Clock;
    explicit RunningWait(Clock::time_point now) : last_(now) {}
    // The wait begins again at `now`.
    void Restart(Clock::time_point now)
    {
        waited_ = {};
        last_ = now;
    }
    // A look at `now`: how long has been waited since the wait began.
    Clock::duration Look(Clock::time_point now)
    {
        waited_ += std::clamp<Clock::duration>(now - last_, Clock::duration::zero(), kLateLook);
        last_ = now;
        return waited_;
    }

private:
    Clock::time_point last_;
    Clock::duration waited_{};
};

// Plays the source from where it stands to its end on `out`, prepared for
// its format; returns once the last frame has been heard, or soon after
// `stop` is requested. A device failure marks `out` failed and asks nothing
// more of it (one whose server hangs would not answer even a drop): it is
// closed before the next tone.
PlayResult PlayTone(WaveOut& out, ToneSource& source, const PlayStop& stop, const PlayTiming& timing = kPlayTiming);
