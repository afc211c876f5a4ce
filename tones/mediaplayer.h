#pragma once

// The media player: opens the wave-audio device, bare or on one tone file,
// and plays the file to its end. A waited play returns only once the sound has
// ended; how the caller's thread spends that time is its TWaitHook's choice.

#include "tones/mcierror.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class ToneSource;
class WaveOut;

enum class TMPDeviceTypes { dtAutoSelect, dtWaveAudio };

enum class TMPState {
    Closed,     // nothing open
    DeviceOpen, // the bare device, no file
    FileOpen,   // open on FileName, idle
    Playing,
};

class TWaitHook {
public:
    virtual ~TWaitHook() = default;
    // Runs on the thread that asked to play; returns true once finished() is
    // true, or false when the wait was given up (the program is ending).
    virtual bool Wait(const std::function<bool()>& finished) = 0;
    // Called from the playback thread right after finished() became true.
    virtual void Wake() = 0;
};

class TMediaPlayer {
public:
    TMediaPlayer();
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
    // refusal counts. Throws EMCIDeviceError; the player is then closed.
    void Open();
    // Plays from the current position to the end. A failure is only recorded
    // in Error() and ErrorMessage(), never thrown, with two exceptions of a
    // waited play: a device kept from an earlier tone that turns out dead is
    // opened again, and that open's failure is thrown like Open's; a wait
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
    void setError(int code, const std::string& detail = {});
    void endPlay();

    std::unique_ptr<WaveOut> out_;      // kept across files; reopened after a failure
    std::unique_ptr<ToneSource> source_;
    bool deviceOpen_ = false;
    std::unique_ptr<TWaitHook> blockingHook_;
    TWaitHook* hook_;
    std::thread worker_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
    int playCode_ = 0;
    std::string playDetail_;
    bool keptDevice_ = false; // out_ was open before this file's Open
    std::unique_ptr<EMCIDeviceError> reopenError_;
    int error_ = 0;
    std::string errorMessage_;
};
