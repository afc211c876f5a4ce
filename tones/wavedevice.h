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
    // Plays the source from where it stands to its end and returns once the
    // last frame has been heard, or soon after `stop` becomes true.
    virtual PlayResult Play(ToneSource& source, const std::atomic<bool>& stop) = 0;
    // Made ready for the source's format before it plays; a format the device
    // refuses throws EMCIDeviceError. By default the format is set in Play.
    virtual void Prepare(const ToneSource& source) { (void)source; }
    // False once the device has failed; it is then reopened before the next tone.
    virtual bool Usable() const = 0;
};

// Both throw EMCIDeviceError with the cause.
std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName);
std::unique_ptr<WaveOut> OpenWaveOut();
