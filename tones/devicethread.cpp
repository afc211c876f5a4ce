#include "tones/devicethread.h"

#include "tones/play.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

// What the thread and its owner share; the thread keeps it alive after its
// owner has let go.
struct DeviceThread::Shared {
    explicit Shared(const PlayTiming& t) : timing(t) {}
    const PlayTiming timing;
    std::mutex mutex;
    std::condition_variable changed;
    Job job;             // to run next
    bool running = false; // a job has been taken and not yet ended
    bool quit = false;
    bool ended = false;   // the thread has closed its device and ends
    std::exception_ptr error;
    // Called with wakeMutex held and `mutex` free: the owner's hook may be
    // waiting under a lock of its own for Done(), which takes `mutex`.
    std::mutex wakeMutex;
    std::function<void()> wake;
    std::unique_ptr<WaveOut> out; // touched by the thread only
    PlayStop stop;
};

DeviceThread::DeviceThread(const PlayTiming& timing) : shared_(std::make_shared<Shared>(timing)), unanswered_(DeviceNow())
{
    std::thread(run, shared_).detach();
}

DeviceThread::~DeviceThread()
{
    {
        std::lock_guard wakeLock(shared_->wakeMutex);
        shared_->wake = nullptr;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
        shared_->stop.Request();
        shared_->changed.notify_all();
    }
    // The device closes on its thread; one that does not answer, or is in a
    // drain, is left to it.
    if (WaitDone() != JobEnd::done)
        return;
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait_for(lock, shared_->timing.answersWithin, [this] { return shared_->ended; });
}

void DeviceThread::run(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    // What an idle device has done since its last job: nothing, got ready, rested.
    enum class Idle { none, ready, rested } idle = Idle::rested;
    for (;;) {
        const auto ready = [&] { return shared->job || shared->quit; };
        if (idle == Idle::rested || !shared->out) {
            shared->changed.wait(lock, ready);
        } else if (const auto step = idle == Idle::none ? shared->timing.readyAfter
                                                        : shared->timing.restAfter - shared->timing.readyAfter;
                   !shared->changed.wait_for(lock, step, ready)) {
            lock.unlock();
            if (idle == Idle::none)
                shared->out->Ready();
            else
                shared->out->Rest();
            lock.lock();
            idle = idle == Idle::none ? Idle::ready : Idle::rested;
            continue;
        }
        if (shared->quit)
            break;
        Job job = std::exchange(shared->job, nullptr);
        lock.unlock();
        std::exception_ptr error;
        try {
            job(shared->out, shared->stop);
        } catch (...) {
            error = std::current_exception();
        }
        job = nullptr;
        lock.lock();
        shared->error = error;
        shared->running = false;
        idle = Idle::none;
        shared->changed.notify_all();
        lock.unlock();
        {
            std::lock_guard wakeLock(shared->wakeMutex);
            if (shared->wake)
                shared->wake();
        }
        lock.lock();
    }
    lock.unlock();
    shared->out.reset();
    lock.lock();
    shared->ended = true;
    shared->changed.notify_all();
}

void DeviceThread::Start(Job job)
{
    std::lock_guard lock(shared_->mutex);
    shared_->error = nullptr;
    shared_->stop.Clear();
    shared_->running = true;
    shared_->job = std::move(job);
    shared_->changed.notify_all();
    seenLooks_ = shared_->stop.Looks();
    unanswered_.Restart(DeviceNow());
}

bool DeviceThread::Done() const
{
    std::lock_guard lock(shared_->mutex);
    return !shared_->running;
}

WaveOut::Clock::duration DeviceThread::unanswered()
{
    const auto now = DeviceNow();
    if (const unsigned long looks = shared_->stop.Looks(); looks != seenLooks_) {
        seenLooks_ = looks;
        unanswered_.Restart(now);
    }
    return unanswered_.Look(now);
}

WaveOut::Clock::duration DeviceThread::answerLimit() const
{
    return shared_->timing.answersWithin + shared_->stop.MayHoldFor();
}

bool DeviceThread::Answering()
{
    return unanswered() < answerLimit();
}

void DeviceThread::Stop()
{
    shared_->stop.Request();
}

void DeviceThread::SetWake(std::function<void()> wake)
{
    std::lock_guard lock(shared_->wakeMutex);
    shared_->wake = std::move(wake);
}

DeviceThread::JobEnd DeviceThread::WaitDone()
{
    std::unique_lock lock(shared_->mutex);
    while (shared_->running) {
        shared_->changed.wait_for(lock, kLookEvery);
        if (!shared_->running)
            break;
        const PlayStop& stop = shared_->stop;
        const auto waited = unanswered();
        if (waited >= answerLimit())
            return JobEnd::unanswered;
        // A job in a drain sees a stop only once the drain returns, which may
        // wait for what the output holds ahead of its clock: it is let go,
        // and closes its device by itself.
        if (stop.Requested() && stop.MayHoldFor() > std::chrono::milliseconds::zero() && waited > 5 * kLookEvery)
            return JobEnd::inDrain;
    }
    return JobEnd::done;
}

void DeviceThread::Rethrow()
{
    std::exception_ptr error;
    {
        std::lock_guard lock(shared_->mutex);
        error = std::exchange(shared_->error, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}
