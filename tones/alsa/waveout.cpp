// Sound output through ALSA's "default" PCM, which on a desktop reaches
// PipeWire or PulseAudio. The handle is kept from tone to tone. Where the
// route can take back queued frames, the stream keeps running on silence
// after each tone, which the next tone takes back, so a dial follows at once
// without the stream starting again; elsewhere a tone ends with a drain.
// Either way, once no tone follows, the stream is kept prepared until it
// rests, so that a key only writes: a prepare on the key's path costs up to
// tens of milliseconds where the plugin connects a new stream to its server.
//
// A stream whose sound server went away while it was idle looks different on
// each route: an error, an underrun that every recovery repeats (PipeWire), or
// a buffer that takes frames and never plays them (which the play loop sees
// as a stall). Each ends the play with nothing heard, so the player can open
// a fresh device for the same tone.

#include "tones/mcierror.h"
#include "tones/play.h"
#include "tones/wavedevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The queue (kPlayTiming.queued), in periods of kPeriodUs.
constexpr auto kBufferUs = static_cast<unsigned>(std::chrono::microseconds(kPlayTiming.queued).count());
constexpr unsigned kPeriodUs = 10'000;
// A tone that ends with a drain is played out to this much before the drain,
// which does not see a stop.
constexpr long kDrainFromUs = 40'000;
// Of the silence queued behind a tone, this much is never taken back:
// PipeWire's plugin hands frames to its resampler before its pointer says so
// (32 frames, 4 ms of an 8 kHz tone), and a tone written over them would lose
// its beginning.
constexpr long kResamplerFrames = 32;
// Silence kept queued behind a tone where the stream runs on after it: it
// lasts until the device is made ready for a single key (kPlayTiming).
constexpr long kRunOnUs = 200'000;

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};

class AlsaWaveOut final : public WaveOut {
public:
    AlsaWaveOut()
    {
        snd_pcm_t* pcm = nullptr;
        if (const int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0); err < 0)
            throw EMCIDeviceError(mciDeviceOpenFailed, {}, snd_strerror(err));
        pcm_.reset(pcm);
    }

    // The stream's format is set only when it changes: a kept stream with
    // the last tone's format stays as it is, so that the tone follows at once.
    void Prepare(const ToneSource& source) override
    {
        if (preparedFor(source))
            return;
        const auto channels = static_cast<unsigned>(source.Channels());
        const auto rate = static_cast<unsigned>(source.Rate());
        configured_ = false;
        snd_pcm_drop(pcm_.get());
        if (const int err = configure(channels, rate); err < 0)
            throw EMCIDeviceError(mciDeviceOpenFailed, {}, snd_strerror(err));
        runOnFrames_ = std::min<long>(static_cast<long>(rate) * kRunOnUs / 1'000'000,
                                      static_cast<long>(bufferFrames_ - periodFrames_));
        silence_.assign(static_cast<std::size_t>(std::max<long>(runOnFrames_, static_cast<long>(periodFrames_))) * channels,
                        0.0f);
        configured_ = true;
        channels_ = channels;
        rate_ = rate;
    }

    // A stream running on silence stops; one drained or after an underrun
    // is prepared: the next tone's write starts it.
    void Ready() override
    {
        if (!configured_)
            return;
        const snd_pcm_state_t state = snd_pcm_state(pcm_.get());
        if (state == SND_PCM_STATE_RUNNING)
            snd_pcm_drop(pcm_.get());
        if (state != SND_PCM_STATE_PREPARED)
            snd_pcm_prepare(pcm_.get());
    }

    void Rest() override
    {
        // A prepared stream, one running on silence, or PipeWire's after an
        // underrun, keeps the sound server and the device awake: it stops
        // here, and stays open (PulseAudio's plugin asks its server for its
        // timing about once a second): closed, the first key after idle
        // would be heard tens of milliseconds later.
        const snd_pcm_state_t state = snd_pcm_state(pcm_.get());
        if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_PREPARED)
            snd_pcm_drop(pcm_.get());
    }

    long QueueFrames() const override { return static_cast<long>(bufferFrames_); }

    void Begin(const ToneSource& source) override
    {
        if (!preparedFor(source))
            throw DeviceFailure{snd_strerror(-EINVAL)};
        written_ = 0;
        recovering_ = drained_ = drainNext_ = false;
        // Still running on the last tone's silence: the tone follows it at
        // once. Prepared already: its write starts it.
        const snd_pcm_state_t state = snd_pcm_state(pcm_.get());
        if (state == SND_PCM_STATE_RUNNING)
            takeBackSilence();
        else if (state != SND_PCM_STATE_PREPARED)
            if (const int err = snd_pcm_prepare(pcm_.get()); err < 0)
                throw DeviceFailure{snd_strerror(err)};
    }

    long Write(const float* frames, long count) override
    {
        for (;;) {
            const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_.get());
            if (room < 0) {
                recover(static_cast<int>(room));
                continue;
            }
            if (room == 0 || count == 0)
                return 0;
            const auto want = static_cast<snd_pcm_uframes_t>(std::min<snd_pcm_sframes_t>(room, count));
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), frames, want);
            if (n == -EAGAIN)
                return 0;
            if (n < 0) {
                recover(static_cast<int>(n));
                continue;
            }
            written_ += n;
            recovering_ = recovering_ && n == 0;
            return static_cast<long>(n);
        }
    }

    long long Played() override
    {
        // An underrun once the tone is written means it has been played out.
        if (drained_ || snd_pcm_state(pcm_.get()) == SND_PCM_STATE_XRUN)
            return written_;
        snd_pcm_sframes_t queued = 0;
        if (const int err = snd_pcm_delay(pcm_.get(), &queued); err < 0) {
            if (err == -EPIPE)
                return written_;
            throw DeviceFailure{snd_strerror(err)};
        }
        return std::max<long long>(0, written_ - queued);
    }

    // Where the route takes back queued frames, the stream is fed silence and
    // stays running after the tone; elsewhere it drains.
    void Tail() override
    {
        if (drained_)
            return;
        const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_.get());
        // Asked once per device, while the tone's own frames still fill the buffer.
        if (!probed_ && snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING && room >= static_cast<long>(periodFrames_)) {
            Write(silence_.data(), static_cast<long>(periodFrames_));
            probed_ = true;
            drains_ = !takesBack();
        }
        if (drains_ || !probed_) {
            if (drainNext_)
                drain();
            return;
        }
        // A tone shorter than the buffer has not started the stream yet.
        if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(pcm_.get());
        // Silence behind the tone, which the next tone takes back, keeps it
        // running until the device is made ready for a single key.
        const long queued = room < 0 ? 0 : static_cast<long>(bufferFrames_) - static_cast<long>(room);
        if (room >= 0 && queued < runOnFrames_)
            ownSilence_ += Write(silence_.data(), runOnFrames_ - queued);
    }

    void Wait(std::chrono::microseconds most) override
    {
        // A full buffer: until a period has room (the stream's wake-up), else a sleep.
        const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_.get());
        if (room < 0)
            return; // the next call recovers or ends
        if (!drained_ && static_cast<snd_pcm_uframes_t>(room) < periodFrames_)
            snd_pcm_wait(pcm_.get(), static_cast<int>(std::max<long long>(1, most.count() / 1000)));
        else
            std::this_thread::sleep_for(most);
    }

    // Where a tone ends with a drain: once no more than the usual latency
    // here is queued.
    bool DrainsNext() override
    {
        drainNext_ = false;
        if (drained_ || (probed_ && !drains_))
            return false;
        const auto drainFrom = static_cast<snd_pcm_sframes_t>(rate_ * kDrainFromUs / 1'000'000);
        snd_pcm_sframes_t queued = 0;
        drainNext_ = snd_pcm_delay(pcm_.get(), &queued) != 0 || queued <= drainFrom;
        return drainNext_;
    }

    void Drop() override { snd_pcm_drop(pcm_.get()); }

private:
    // The stream's format, a buffer of kBufferUs and periods of kPeriodUs;
    // it starts with the first frame written.
    int configure(unsigned channels, unsigned rate)
    {
        snd_pcm_t* pcm = pcm_.get();
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        unsigned bufferUs = kBufferUs;
        unsigned periodUs = kPeriodUs;
        int err = snd_pcm_hw_params_any(pcm, hw);
        if (err >= 0)
            err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
        if (err >= 0)
            err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (err >= 0)
            err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT);
        if (err >= 0)
            err = snd_pcm_hw_params_set_channels(pcm, hw, channels);
        if (err >= 0)
            err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0);
        if (err >= 0)
            err = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
        if (err >= 0)
            err = snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
        if (err >= 0)
            err = snd_pcm_hw_params(pcm, hw);
        if (err >= 0)
            err = snd_pcm_get_params(pcm, &bufferFrames_, &periodFrames_);
        if (err < 0)
            return err;
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        err = snd_pcm_sw_params_current(pcm, sw);
        if (err >= 0)
            err = snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
        if (err >= 0)
            err = snd_pcm_sw_params_set_avail_min(pcm, sw, periodFrames_);
        if (err >= 0)
            err = snd_pcm_sw_params(pcm, sw);
        return err;
    }

    void drain()
    {
        if (const int err = snd_pcm_drain(pcm_.get()); err < 0)
            throw DeviceFailure{snd_strerror(err)};
        drained_ = true;
        // Ready for the next tone at once, which a key soon after finds; an
        // error here is the next tone's to report.
        snd_pcm_prepare(pcm_.get());
    }

    // An underrun or a suspend is recovered from, unless the last recovery
    // has not let a single frame through since: the stream is dead.
    void recover(int err)
    {
        if (recovering_ || snd_pcm_recover(pcm_.get(), err, 1) < 0)
            throw DeviceFailure{snd_strerror(err)};
        recovering_ = true;
    }

    // Whether the route can take back frames it has queued but not played:
    // the period of silence just written after the tone, well behind its last
    // frame, is taken back at once. PipeWire's plugin holds queued frames in
    // its own buffer and can; PulseAudio's has handed them to the server
    // already (the delay does not fall), so there the silence is put back.
    bool takesBack()
    {
        snd_pcm_sframes_t before = 0;
        snd_pcm_sframes_t after = 0;
        if (snd_pcm_delay(pcm_.get(), &before) < 0)
            return false;
        const snd_pcm_sframes_t back = snd_pcm_rewind(pcm_.get(), periodFrames_);
        if (back <= 0)
            return false;
        written_ -= back;
        if (snd_pcm_delay(pcm_.get(), &after) == 0 && before - after >= back / 2)
            return true;
        written_ += snd_pcm_forward(pcm_.get(), static_cast<snd_pcm_uframes_t>(back));
        return false;
    }

    // The silence queued behind the last tone is taken back, so the tone
    // follows the last one at once; never more than this output wrote
    // itself, so none of the last tone's own frames is lost where the delay
    // said too early that it had been played, and never what the plugin may
    // already have taken, so none of this tone's.
    void takeBackSilence()
    {
        snd_pcm_sframes_t queued = 0;
        const snd_pcm_sframes_t rewindable = snd_pcm_rewindable(pcm_.get()) - kResamplerFrames;
        if (rewindable > 0 && snd_pcm_delay(pcm_.get(), &queued) == 0 && queued > 0)
            snd_pcm_rewind(pcm_.get(), static_cast<snd_pcm_uframes_t>(std::min({rewindable, queued, ownSilence_})));
        ownSilence_ = 0;
    }

    bool preparedFor(const ToneSource& source) const
    {
        return configured_ && static_cast<unsigned>(source.Channels()) == channels_ &&
            static_cast<unsigned>(source.Rate()) == rate_;
    }

    std::unique_ptr<snd_pcm_t, PcmCloser> pcm_;
    std::vector<float> silence_;
    bool configured_ = false;
    unsigned channels_ = 0;
    unsigned rate_ = 0;
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
    long runOnFrames_ = 0;
    bool probed_ = false;
    bool drains_ = false; // the route cannot take back silence: tones end with a drain
    // This play: frames written since its prepare, silence included.
    long long written_ = 0;
    long ownSilence_ = 0; // of the last tone's run-on silence, written since its last frame
    bool recovering_ = false; // a recovery is not yet followed by a write that took frames
    bool drained_ = false;
    bool drainNext_ = false; // the next Tail drains (DrainsNext)
};

} // namespace

std::unique_ptr<WaveOut> OpenWaveOut()
{
    return std::make_unique<AlsaWaveOut>();
}

WaveOut::Clock::time_point DeviceNow()
{
    return WaveOut::Clock::now();
}
