#include "tones/mediaplayer.h"

#include "tones/wavedevice.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <utility>

namespace {

std::future<std::unique_ptr<WaveOut>> preopened;

// A freshly opened output, set up for the source's format.
std::unique_ptr<WaveOut> preparedWaveOut(const ToneSource& source)
{
    std::unique_ptr<WaveOut> out = OpenWaveOut();
    out->Prepare(source);
    return out;
}

class BlockingWait final : public TWaitHook {
public:
    bool Wait(const std::function<bool()>& finished) override
    {
        std::unique_lock lock(mutex_);
        woken_.wait(lock, finished);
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

TMediaPlayer::TMediaPlayer() : blockingHook_(std::make_unique<BlockingWait>()), hook_(blockingHook_.get()) {}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::SetWaitHook(TWaitHook* hook)
{
    endPlay();
    hook_ = hook ? hook : blockingHook_.get();
}

void TMediaPlayer::PreopenDevice()
{
    if (!preopened.valid())
        preopened = std::async(std::launch::async, OpenWaveOut);
}

void TMediaPlayer::Loaded()
{
    if (AutoOpen)
        Open();
}

TMPState TMediaPlayer::State() const
{
    if (worker_.joinable() && !finished_)
        return TMPState::Playing;
    if (source_)
        return TMPState::FileOpen;
    return deviceOpen_ ? TMPState::DeviceOpen : TMPState::Closed;
}

void TMediaPlayer::Open()
{
    Wait = false;
    endPlay();
    source_.reset();
    deviceOpen_ = false;

    std::unique_ptr<ToneSource> source;
    if (!FileName.empty())
        source = OpenToneSource(FileName);
    // The output is kept from tone to tone; only a failed one is replaced.
    keptDevice_ = out_ && out_->Usable();
    if (!keptDevice_) {
        out_.reset();
        out_ = preopened.valid() ? preopened.get() : OpenWaveOut();
    }
    if (source) {
        try {
            out_->Prepare(*source);
        } catch (const EMCIDeviceError&) {
            // A kept device may have died while idle (the sound server
            // restarted) and refuse any format: a fresh one decides.
            if (!keptDevice_)
                throw;
            keptDevice_ = false;
            out_.reset();
            out_ = preparedWaveOut(*source);
        }
    }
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
    finished_ = false;
    stop_ = false;
    reopenError_.reset();
    worker_ = std::thread([this, kept = std::exchange(keptDevice_, false)] {
        PlayResult result = out_->Play(*source_, stop_);
        // A kept device that died while idle (the sound server restarted)
        // takes nothing: the tone goes to a fresh one instead.
        if (result.code && !result.tookSound && kept && !stop_) {
            out_.reset();
            try {
                out_ = preparedWaveOut(*source_);
                source_->Rewind();
                result = out_->Play(*source_, stop_);
            } catch (const EMCIDeviceError& e) {
                reopenError_ = std::make_unique<EMCIDeviceError>(e);
                result = {};
            }
        }
        playCode_ = result.code;
        playDetail_ = std::move(result.detail);
        finished_ = true;
        hook_->Wake();
    });
    if (wait) {
        const bool finished = hook_->Wait([this] { return finished_.load(); });
        endPlay();
        if (!finished)
            throw EAbort();
        if (reopenError_) {
            source_.reset();
            deviceOpen_ = false;
            throw EMCIDeviceError(*std::exchange(reopenError_, nullptr));
        }
    }
}

void TMediaPlayer::Close()
{
    Wait = false;
    endPlay();
    source_.reset();
    out_.reset();
    deviceOpen_ = false;
}

// Stops a play still running, joins its thread and records its outcome.
void TMediaPlayer::endPlay()
{
    if (!worker_.joinable())
        return;
    stop_ = true;
    worker_.join();
    setError(playCode_, playDetail_);
    if (source_ && AutoRewind)
        source_->Rewind();
}

void TMediaPlayer::setError(int code, const std::string& detail)
{
    error_ = code;
    errorMessage_ = code ? MCIErrorText(code, FileName, detail) : std::string();
}
