#pragma once

// The tests' sound backend: tone "files" and a device as a test scripts them,
// on a clock the test drives. Each file's frames carry its own value, so what
// the device played can be read back as keys, each with the times its first
// frame started and its last frame ended, as a recording of the sink would
// show them. Nothing here sleeps on the machine's clock but a hung device, for
// which the clock runs on at the machine's pace unless a test drives it.

#include "tones/wavedevice.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// What the next device opened does.
struct DeviceScript {
    bool opens = true;         // false: OpenWaveOut fails
    bool refuses = false;      // Prepare refuses any format
    long queueFrames = 4000;   // how much it queues
    bool drains = false;       // Tail plays all that is queued before it returns
    long reportsAhead = 0;     // reports this many frames more played than it has (Wine, PipeWire)
    long long stallAt = -1;    // plays nothing more after this many frames
    long long failAt = -1;     // fails once it has played this many frames
    // Holds sound ahead of its clock, as a sink that renders ahead does: for
    // this long after a play's first frames it takes nothing more and says it
    // has played all it took, while it plays on at its rate; its drain
    // returns once the hold is over.
    std::chrono::milliseconds holdsAhead{0};
    // "open", "prepare", "begin" or "tail": that call does not return until
    // Release(), and meanwhile the clock runs on: by itself, or by Advance
    // when driven.
    const char* hangsIn = nullptr;
};

class ScriptedSound {
public:
    using Clock = WaveOut::Clock;

    // A tone heard: its key, its first frame and the end of its last.
    struct Heard {
        char key;
        Clock::time_point from, to;
    };

    static ScriptedSound& Get();

    // Forgets every file, device and record; the clock runs by itself.
    void Reset();
    // A tone file: `tone` frames heard as `key`, then `silence` frames, at `rate`.
    void AddFile(const std::string& name, char key, long tone, long silence = 0, int rate = 8000);
    // The script of each device opened from now on.
    void SetScript(const DeviceScript& script);
    // With `driven` true the clock moves by Advance, which waits (a second at
    // most) for a device to wait for a time still to come, or by itself when a
    // device has waited for it 200 ms. Else each wait of a device moves the
    // clock at once.
    void SetDriven(bool driven);
    void Advance(std::chrono::microseconds by);
    // The clock moves on by `by` and no device is woken: the program was
    // stopped, and the thread that watches a device looks before the
    // device's own does. The next Advance wakes them.
    void Jump(std::chrono::microseconds by);
    Clock::time_point Now();
    // A hung device's call returns, as a failure.
    void Release();
    // Every device opened so far plays nothing more, as when its sound
    // server has gone away.
    void SilenceOpenDevices();

    // What was played, in order.
    std::vector<Heard> HeardTones();
    std::string HeardKeys();
    // What was asked of the devices, in order: "open", "prepare", "begin",
    // "drop", "ready", "rest", "close".
    std::vector<std::string> Calls();

private:
    friend class ScriptedOut;
    friend std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName);
    friend std::unique_ptr<WaveOut> OpenWaveOut();
    // Whether `call` hangs by `script`: it then returns once released,
    // having counted as a device waiting for the clock, which meanwhile runs
    // on at the machine's pace unless driven.
    bool hungIn(std::unique_lock<std::mutex>& lock, const DeviceScript& script, const char* call);
    struct File {
        char key;
        long tone, silence;
        int rate;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, File> files_;
    DeviceScript script_;
    bool driven_ = false;
    int releases_ = 0;
    std::multiset<Clock::time_point> waitingUntil_; // what devices wait for on the driven clock
    int opened_ = 0;   // devices opened so far
    int silenced_ = 0; // those before this one play nothing
    Clock::time_point now_ = Clock::time_point(std::chrono::hours(1));
    std::vector<Heard> heard_;
    std::vector<std::string> calls_;
};
