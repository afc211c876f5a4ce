#pragma once

// Every call into the sound device runs on a thread of its own, so that a
// sound server that stops answering holds up that thread and never the
// window. The owner waits for a job only as long as the device answers; past
// that it lets go of the thread, which keeps the device and ends by itself
// once the call it is stuck in returns.
//
// Between jobs the thread lets an idle device rest: a dial's tones follow
// one another on a running stream, and a keypad left alone costs nothing.

#include "tones/play.h"
#include "tones/wavedevice.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class DeviceThread {
public:
    // A job may throw; the owner gets the error from Rethrow().
    using Job = std::function<void(std::unique_ptr<WaveOut>& out, const PlayStop& stop)>;

    // `timing`: the figures it waits by, the platform's unless a test's.
    explicit DeviceThread(const PlayTiming& timing = kPlayTiming);
    // Closes the device on the thread and ends it, or lets both go when the
    // device does not answer.
    ~DeviceThread();
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // Starts `job`; the last one must be Done(). Its stop request is cleared.
    void Start(Job job);
    // The job started last has ended.
    bool Done() const;
    // The job running now has heard from the device within the answer
    // figure (tones/play.h), and what its last look allowed beside it for a
    // drain, counted in time the program ran: called by the owner as it
    // waits, each call a look of its own.
    bool Answering();
    // Asks the running job to stop.
    void Stop();
    // Called on the thread each time a job ends.
    void SetWake(std::function<void()> wake);
    // How a wait for a job ended: it is done, or it is let go, as the device
    // stopped answering or as it was asked to stop while in a drain (which
    // sees no stop).
    enum class JobEnd { done, unanswered, inDrain };
    // Waits for the job started last without a hook.
    JobEnd WaitDone();
    // Throws what the last job threw, if anything.
    void Rethrow();

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    // How long, in time the program ran, the running job has not looked.
    WaveOut::Clock::duration unanswered();
    // How long it may not look before the device counts as not answering.
    WaveOut::Clock::duration answerLimit() const;

    std::shared_ptr<Shared> shared_;
    // The owner's watch over the job that runs: the last of its looks seen,
    // and how long the owner has waited for a new one.
    unsigned long seenLooks_ = 0;
    RunningWait unanswered_;
};
