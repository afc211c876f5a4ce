#pragma once

// What the media player needs of a sound backend: a tone file decoded to
// interleaved float frames, and an output that plays one to its end. The
// backend lives in a folder of its own (alsa/, winmm/); nothing else names it.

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

struct PlayResult {
    int code = 0; // an MCIErrorCode
    std::string detail;
    bool heard = false; // some of the tone was played before the device failed
};

// Whether the player wants the tone stopped. A play looks at it between its
// calls into the device, every few tens of milliseconds at most, and each look
// also tells the player that the device still answers.
class PlayStop {
public:
    using Clock = std::chrono::steady_clock;
    explicit operator bool() const
    {
        lastLook_ = Clock::now().time_since_epoch().count();
        return stop_;
    }
    void Request() { stop_ = true; }
    void Clear()
    {
        stop_ = false;
        lastLook_ = Clock::now().time_since_epoch().count();
    }
    Clock::time_point LastLook() const { return Clock::time_point(Clock::duration(lastLook_.load())); }

private:
    std::atomic<bool> stop_{false};
    mutable std::atomic<Clock::rep> lastLook_{Clock::now().time_since_epoch().count()};
};

// How long a call into the device may take before the device counts as not
// answering (a sound server that hangs), set by each backend.
extern const std::chrono::milliseconds kDeviceAnswersWithin;

class WaveOut {
public:
    virtual ~WaveOut() = default;
    // Sets the device up for the source's format; called before the source
    // plays. A format the device refuses throws EMCIDeviceError.
    virtual void Prepare(const ToneSource& source) = 0;
    // Plays the source, which the device has been prepared for, from where it
    // stands to its end and returns once the last frame has been heard, or
    // soon after `stop` is requested.
    virtual PlayResult Play(ToneSource& source, const PlayStop& stop) = 0;
    // Nothing has played for a while: a stream still running on silence
    // stops, so that the sound server can let the device sleep. The next
    // Play starts it again.
    virtual void Rest() = 0;
    // False once the device has failed; it is then reopened before the next tone.
    virtual bool Usable() const = 0;
};

// Both throw EMCIDeviceError with the cause.
std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName);
std::unique_ptr<WaveOut> OpenWaveOut();
