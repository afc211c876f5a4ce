#include "tones/mediaplayer.h"

#include "tones/devicethread.h"
#include "tones/play.h"
#include "tones/wavedevice.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// Opened at start-up while the window is built; the first player takes it.
std::unique_ptr<DeviceThread> preopened;

// A freshly opened output, set up for the source's format.
std::unique_ptr<WaveOut> preparedWaveOut(const ToneSource& source)
{
    std::unique_ptr<WaveOut> out = OpenWaveOut();
    out->Prepare(source);
    return out;
}

// Runs on the device's thread: the output kept from the last tone, if it is
// still usable, else a fresh one, set up for the source's format. Says
// whether the kept one was used.
bool openOutput(std::unique_ptr<WaveOut>& out, const ToneSource* source)
{
    if (out && out->Usable()) {
        if (!source)
            return true;
        try {
            out->Prepare(*source);
            return true;
        } catch (const EMCIDeviceError&) {
            // A kept device may have died while idle (the sound server
            // restarted) and refuse any format: a fresh one decides.
        }
    }
    out.reset();
    out = source ? preparedWaveOut(*source) : OpenWaveOut();
    return false;
}

class BlockingWait final : public TWaitHook {
public:
    bool Wait(const std::function<bool()>& finished) override
    {
        std::unique_lock lock(mutex_);
        while (!finished())
            woken_.wait_for(lock, kLookEvery);
        return true;
    }
    void Wake() override
    {
        { std::lock_guard lock(mutex_); }
        woken_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
};

} // namespace

// What a play hands back; shared with its job, which may outlive the wait.
struct TMediaPlayer::Outcome {
    PlayResult result;
    std::unique_ptr<EMCIDeviceError> reopenError;
};

TMediaPlayer::TMediaPlayer(const PlayTiming& timing) : timing_(timing), blockingHook_(std::make_unique<BlockingWait>()), hook_(blockingHook_.get()) {}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::SetWaitHook(TWaitHook* hook)
{
    endPlay();
    hook_ = hook ? hook : blockingHook_.get();
    if (device_)
        device_->SetWake([hook = hook_] { hook->Wake(); });
}

void TMediaPlayer::PreopenDevice()
{
    if (preopened)
        return;
    preopened = std::make_unique<DeviceThread>();
    preopened->Start([](std::unique_ptr<WaveOut>& out, const PlayStop&) {
        openOutput(out, nullptr);
        LoadToneReader();
    });
}

void TMediaPlayer::Loaded()
{
    if (AutoOpen)
        Open();
}

TMPState TMediaPlayer::State() const
{
    if (playing_ && !device_->Done())
        return TMPState::Playing;
    if (source_)
        return TMPState::FileOpen;
    return deviceOpen_ ? TMPState::DeviceOpen : TMPState::Closed;
}

DeviceThread& TMediaPlayer::device()
{
    if (!device_) {
        device_ = std::exchange(preopened, nullptr);
        if (!device_)
            device_ = std::make_unique<DeviceThread>(timing_);
        device_->SetWake([hook = hook_] { hook->Wake(); });
    }
    return *device_;
}

// Waits for the device's job, as a tone's end is waited for, and throws what
// it threw, or that the device does not respond, or EAbort when the wait
// was given up (the program is ending).
void TMediaPlayer::finishJob()
{
    DeviceThread& line = device();
    if (!hook_->Wait([&line] { return line.Done() || !line.Answering(); }))
        throw EAbort();
    if (!line.Done()) {
        lostDevice();
        throw EMCIDeviceError(mciDeviceNoAnswer);
    }
    line.Rethrow();
}

// The device stopped answering: it is let go with its thread, and the next
// key opens a fresh one.
void TMediaPlayer::lostDevice()
{
    playing_.reset();
    device_.reset();
    source_.reset();
    deviceOpen_ = false;
}

void TMediaPlayer::Open()
{
    Wait = false;
    endPlay();
    source_.reset();
    deviceOpen_ = false;

    std::shared_ptr<ToneSource> source;
    if (!FileName.empty())
        source = OpenToneSource(FileName);
    // The start-up's open may still be under way: its outcome counts first.
    finishJob();
    auto kept = std::make_shared<bool>(false);
    device_->Start([source, kept](std::unique_ptr<WaveOut>& out, const PlayStop&) { *kept = openOutput(out, source.get()); });
    finishJob();
    keptDevice_ = *kept;
    source_ = std::move(source);
    deviceOpen_ = true;
}

void TMediaPlayer::Play()
{
    const bool wait = std::exchange(Wait, false);
    endPlay();
    if (!source_) {
        setError(mciNotOpen);
        return;
    }
    playing_ = std::make_shared<Outcome>();
    device_->Start([source = source_, kept = std::exchange(keptDevice_, false), outcome = playing_,
                    timing = timing_](std::unique_ptr<WaveOut>& out, const PlayStop& stop) {
        PlayResult result = PlayTone(*out, *source, stop, timing);
        // A kept device that died while idle (the sound server restarted)
        // plays nothing: the tone goes to a fresh one instead.
        if (result.code && !result.reportedPlaying && kept && !stop.Look()) {
            out.reset();
            try {
                out = preparedWaveOut(*source);
                source->Rewind();
                result = PlayTone(*out, *source, stop, timing);
            } catch (const EMCIDeviceError& e) {
                outcome->reopenError = std::make_unique<EMCIDeviceError>(e);
                result = {};
            }
        }
        outcome->result = std::move(result);
    });
    if (!wait)
        return;
    DeviceThread& line = *device_;
    const bool finished = hook_->Wait([&line] { return line.Done() || !line.Answering(); });
    if (!finished) {
        endPlay();
        throw EAbort();
    }
    if (!line.Done()) {
        lostDevice();
        setError(mciDeviceNoAnswer);
        throw EMCIDeviceError(mciDeviceNoAnswer);
    }
    const std::shared_ptr<Outcome> outcome = playing_;
    endPlay();
    if (outcome->reopenError) {
        source_.reset();
        deviceOpen_ = false;
        throw EMCIDeviceError(*outcome->reopenError);
    }
    // A device that took the tone and played none of it is told, as one
    // that does not answer at all is; other failures leave the key silent.
    if (outcome->result.code == mciDeviceNoAnswer)
        throw EMCIDeviceError(mciDeviceNoAnswer);
}

void TMediaPlayer::Close()
{
    Wait = false;
    endPlay();
    source_.reset();
    device_.reset();
    deviceOpen_ = false;
}

// Stops a play still running, waits for its end and records its outcome.
void TMediaPlayer::endPlay()
{
    if (!playing_)
        return;
    device_->Stop();
    if (const DeviceThread::JobEnd end = device_->WaitDone(); end != DeviceThread::JobEnd::done) {
        lostDevice();
        // Let go in a drain, the device still answers: the stop is no error.
        setError(end == DeviceThread::JobEnd::unanswered ? int(mciDeviceNoAnswer) : 0);
        return;
    }
    const std::shared_ptr<Outcome> outcome = std::exchange(playing_, nullptr);
    setError(outcome->result.code, outcome->result.detail);
    if (source_ && AutoRewind)
        source_->Rewind();
}

void TMediaPlayer::setError(int code, const std::string& detail)
{
    error_ = code;
    errorMessage_ = code ? MCIErrorText(code, FileName, detail) : std::string();
}
