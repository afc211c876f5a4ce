#pragma once

// What the media player needs of a sound backend: a tone file decoded to
// interleaved float frames, and an output that takes them. The backend lives
// in a folder of its own (alsa/, winmm/); nothing else names it.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

class ToneSource {
public:
    virtual ~ToneSource() = default;
    virtual int Channels() const = 0;
    virtual int Rate() const = 0;
    // Reads up to `frames` frames into `buffer` (Channels() floats a frame);
    // returns the number read, 0 at the end.
    virtual long Read(float* buffer, long frames) = 0;
    virtual void Rewind() = 0;
};

// How a play ended: code 0 when the tone was heard to its end or stopped.
struct PlayResult {
    int code = 0; // an MCIErrorCode
    std::string detail;
    bool reportedPlaying = false; // the device reported some of the tone played before it failed
};

// Whether the player wants the tone stopped. A play looks at it between its
// calls into the device, every few tens of milliseconds at most; each look
// is also the play's heartbeat, by which the player tells that the device
// still answers (Looks).
class PlayStop {
public:
    // Whether a stop is requested; counts the look. `mayHoldFor`: the call
    // that follows may wait that much longer than any other for the output
    // (a drain waits for what the output holds ahead of its clock), and so
    // may the next look.
    bool Look(std::chrono::milliseconds mayHoldFor = std::chrono::milliseconds::zero()) const
    {
        const bool stop = stop_;
        mayHoldFor_ = stop ? std::chrono::milliseconds::zero() : mayHoldFor;
        ++looks_;
        return stop;
    }
    // How much longer than usual the next look may take.
    std::chrono::milliseconds MayHoldFor() const { return mayHoldFor_; }
    // Whether a stop is requested, without a look.
    bool Requested() const { return stop_; }
    void Request() { stop_ = true; }
    void Clear()
    {
        stop_ = false;
        mayHoldFor_ = std::chrono::milliseconds::zero();
        ++looks_;
    }
    // How many looks there have been: a new one says the play still runs.
    unsigned long Looks() const { return looks_; }

private:
    std::atomic<bool> stop_{false};
    mutable std::atomic<unsigned long> looks_{0};
    mutable std::atomic<std::chrono::milliseconds> mayHoldFor_{std::chrono::milliseconds::zero()};
};

// The device failed during a play (its sound server went away, an error it
// cannot recover from): thrown by a WaveOut's play calls with the cause.
struct DeviceFailure {
    std::string detail;
};

// A sound output. The media player's play loop (tones/play.h) holds every
// rule of a play's timing; an output only sets itself up, takes frames,
// tells how many it has played, and waits.
class WaveOut {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~WaveOut() = default;
    // Sets the device up for the source's format; called before the source
    // plays. A format the device refuses throws EMCIDeviceError.
    virtual void Prepare(const ToneSource& source) = 0;
    // No tone has followed the last one for a moment: the device gets ready
    // for the next, so that nothing but its write stands between a key and
    // its sound.
    virtual void Ready() {}
    // Nothing has played for a while: a stream still running on silence
    // stops, so that the sound server can let the device sleep. The next
    // play starts it again.
    virtual void Rest() = 0;
    // False once the device has failed; it is then reopened before the next tone.
    bool Usable() const { return usable_; }
    void Failed() { usable_ = false; }

    // One play, as the play loop drives it. Each call throws DeviceFailure.
    // How many frames the output queues at most: a tone's first read.
    virtual long QueueFrames() const = 0;
    // Ready to take the tone's first frame, for the format it was prepared for.
    virtual void Begin(const ToneSource& source) = 0;
    // Takes up to `frames` frames, as many as it has room for now; returns how many.
    virtual long Write(const float* frames, long count) = 0;
    // How many frames of this play have been played, silence of the output's
    // own after the tone included.
    virtual long long Played() = 0;
    // The whole tone has been written: whether the next Tail() drains, which
    // may wait for what the output holds ahead of its clock. Decided here, so
    // that the look before it can say so; Tail() follows the decision.
    virtual bool DrainsNext() { return false; }
    // The whole tone has been written and is not yet heard to its end: where
    // the stream must keep running it is given silence, and where a tone ends
    // with a drain, it drains once little is left.
    virtual void Tail() = 0;
    // Sleeps until there is room or more has played, `most` at the longest.
    virtual void Wait(std::chrono::microseconds most) = 0;
    // The play ends before the tone's end: what is queued goes.
    virtual void Drop() = 0;

private:
    bool usable_ = true;
};

// Both throw EMCIDeviceError with the cause.
std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName);
std::unique_ptr<WaveOut> OpenWaveOut();
// Loads what reading a tone file needs, if the backend has anything to load,
// so that the first key does not wait for it: called on the device's thread
// while the window is made.
void LoadToneReader();
// The clock a play and its watcher are timed by: the machine's, or a test's.
WaveOut::Clock::time_point DeviceNow();
