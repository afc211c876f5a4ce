#pragma once

// What the media player needs of a sound backend: a tone file decoded to
// interleaved float frames, and an output that plays one to its end. The
// backend lives in a folder of its own (alsa/, winmm/); nothing else names it.

#include <atomic>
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
    bool tookSound = false; // the device accepted some of the tone before it failed
};

class WaveOut {
public:
    virtual ~WaveOut() = default;
    // Sets the device up for the source's format; called before the source
    // plays. A format the device refuses throws EMCIDeviceError.
    virtual void Prepare(const ToneSource& source) = 0;
    // Plays the source, which the device has been prepared for, from where it
    // stands to its end and returns once the last frame has been heard, or
    // soon after `stop` becomes true.
    virtual PlayResult Play(ToneSource& source, const std::atomic<bool>& stop) = 0;
    // False once the device has failed; it is then reopened before the next tone.
    virtual bool Usable() const = 0;
};

// Both throw EMCIDeviceError with the cause.
std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName);
std::unique_ptr<WaveOut> OpenWaveOut();
