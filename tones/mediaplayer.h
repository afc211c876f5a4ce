#pragma once

// The media player: opens the wave-audio device, bare or on one tone file,
// and plays the file to its end. An open returns once the device is ready, a
// waited play only once the sound has ended; how the caller's thread spends
// that time is its TWaitHook's choice.

#include "base/waithook.h"
#include "tones/mcierror.h"
#include "tones/play.h"

#include <functional>
#include <memory>
#include <string>

class DeviceThread;
class ToneSource;

enum class TMPDeviceTypes { dtAutoSelect, dtWaveAudio };

enum class TMPState {
    Closed,     // nothing open
    DeviceOpen, // the bare device, no file
    FileOpen,   // open on FileName, idle
    Playing,
};

class TMediaPlayer {
public:
    // `timing`: the figures of its plays, the platform's unless a test's.
    explicit TMediaPlayer(const PlayTiming& timing = kPlayTiming);
    ~TMediaPlayer();
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    TMPDeviceTypes DeviceType = TMPDeviceTypes::dtWaveAudio;
    bool AutoOpen = false;
    bool AutoRewind = true;
    std::string FileName;
    // One-shot: the next command waits for its completion, and clears it.
    bool Wait = false;

    // The owner has finished loading: with AutoOpen, opens the bare device.
    void Loaded();
    // Closes whatever is open, then opens the device on FileName (the bare
    // device when it is empty), set up for the file's format; a device kept
    // from the last tone that refuses it is replaced by a fresh one, whose
    // refusal counts. The caller waits through its TWaitHook, as for a tone.
    // Throws EMCIDeviceError, also when the device does not answer; the player
    // is then closed. A wait given up because the program is ending throws
    // EAbort.
    void Open();
    // Plays from the current position to the end. A failure is only recorded
    // in Error() and ErrorMessage(), never thrown, with three exceptions of a
    // waited play: a device kept from an earlier tone that turns out dead is
    // opened again, and that open's failure is thrown like Open's; a device
    // that stops answering is let go and thrown as EMCIDeviceError; a wait
    // given up because the program is ending stops the tone and throws EAbort.
    void Play();
    void Close();

    TMPState State() const;
    int Error() const { return error_; }
    const std::string& ErrorMessage() const { return errorMessage_; }
    // Not owned; null restores the default, which blocks.
    void SetWaitHook(TWaitHook* hook);

    // Starts opening the audio device in the background, so that the first
    // Open of a player created later finds it ready (or raises its error).
    static void PreopenDevice();

private:
    struct Outcome;
    void setError(int code, const std::string& detail = {});
    void endPlay();
    DeviceThread& device();
    void finishJob();
    void lostDevice();

    const PlayTiming timing_;
    std::unique_ptr<DeviceThread> device_; // owns the output, kept across files
    std::shared_ptr<ToneSource> source_;   // shared with a play that may outlive its wait
    bool deviceOpen_ = false;
    std::unique_ptr<TWaitHook> blockingHook_;
    TWaitHook* hook_;
    std::shared_ptr<Outcome> playing_; // of the play started last, until its end is recorded
    bool keptDevice_ = false; // the output was open before this file's Open
    int error_ = 0;
    std::string errorMessage_;
};
