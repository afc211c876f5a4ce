// Sound output through ALSA's "default" PCM, which on a desktop reaches
// PipeWire or PulseAudio. The handle is kept from tone to tone. Where the
// route can take back queued frames, the stream keeps running on a little
// silence after each tone, which the next tone takes back, so a dial follows
// at once without the stream starting again; elsewhere a tone ends with a drain.
//
// A stream whose sound server went away while it was idle looks different on
// each route: an error, an underrun that every recovery repeats (PipeWire), or
// a buffer that takes frames and never plays them. Each ends the play with
// nothing heard, so the player can open a fresh device for the same tone.

#include "tones/mcierror.h"
#include "tones/wavedevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A tone is queued whole, up to this much, before the stream starts: a
// dropout in the middle of a tone is heard as two keys, and a busy machine
// may not run the player's thread for a few hundred milliseconds. The sound
// starts as soon as the queue is filled, so a longer queue costs no latency.
constexpr unsigned kBufferUs = 500'000;
constexpr unsigned kPeriodUs = 10'000;
// A tone that ends with a drain is played out to this much before the drain,
// which does not see a stop.
constexpr long kDrainFromUs = 40'000;
constexpr long kChunkFrames = 1024;
constexpr int kPollMs = 20;
// A stream that plays nothing for this long is dead; a working one on a busy
// machine never stalls a whole second, and a server that did so has lost the sound anyway.
constexpr auto kStall = std::chrono::milliseconds(1000);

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

    bool Usable() const override { return usable_; }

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
        silence_.assign(static_cast<std::size_t>(periodFrames_) * channels, 0.0f);
        buffer_.resize(static_cast<std::size_t>(bufferFrames_) * channels);
        configured_ = true;
        channels_ = channels;
        rate_ = rate;
    }

    PlayResult Play(ToneSource& source, const PlayStop& stop) override
    {
        Progress p;
        if (!preparedFor(source))
            return fail(-EINVAL, p);
        // Decoded before the first write, so that the stream starts on as
        // much of the tone as it holds.
        long frames = readUpTo(source, static_cast<long>(bufferFrames_));
        if (const int err = resume(); err < 0)
            return fail(err, p);
        while (frames > 0) {
            if (const Step s = write(buffer_.data(), frames, stop, p); s != Step::Done)
                return end(s, p);
            p.toneFrames += frames;
            frames = readUpTo(source, kChunkFrames);
        }
        return end(heardToTheEnd(stop, p), p);
    }

    void Rest() override
    {
        // A stream left running on silence, or PipeWire's after an underrun,
        // keeps the sound server and the device awake: it stops here. A
        // drained one stays open (PulseAudio's plugin asks its server for its
        // timing about once a second): closed, the first key after idle
        // would be heard tens of milliseconds later.
        const snd_pcm_state_t state = snd_pcm_state(pcm_.get());
        if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_XRUN)
            snd_pcm_drop(pcm_.get());
    }

private:
    enum class Step { Done, Stopped, Failed };

    // What the stream did during this play: how much it took and played, and
    // when it last moved.
    struct Progress {
        snd_pcm_sframes_t written = 0; // frames since this play's prepare, silence included
        snd_pcm_sframes_t played = 0;  // of those, how many the stream has played
        snd_pcm_sframes_t toneFrames = 0; // the tone's own frames written
        std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
        bool heard = false;
        bool recovering = false; // a recovery is not yet followed by a write that took frames
        bool stalled = false;    // the stream played nothing for kStall
        int err = 0;
        std::chrono::steady_clock::time_point moved = std::chrono::steady_clock::now();
    };

    // Reads up to `frames` frames (at most the buffer) into buffer_.
    long readUpTo(ToneSource& source, long frames)
    {
        long got = 0;
        while (got < frames) {
            const long n = source.Read(buffer_.data() + got * channels_, std::min(frames - got, kChunkFrames));
            if (n <= 0)
                break;
            got += n;
        }
        return got;
    }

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

    // Sleeps until about `frames` more frames have played, kPollMs at most,
    // so that a stop is seen.
    void sleepFor(snd_pcm_sframes_t frames) const
    {
        const long us = std::clamp<long>(static_cast<long>(frames * 1'000'000LL / rate_), 1'000, kPollMs * 1'000);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    }

    // Writes `frames` frames, only as much as fits at a time, so that a stop
    // is seen within kPollMs even at a very low sample rate.
    Step write(const float* at, long frames, const PlayStop& stop, Progress& p)
    {
        while (frames > 0) {
            if (stop)
                return Step::Stopped;
            const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_.get());
            if (room < 0) {
                if (!recover(static_cast<int>(room), p))
                    return Step::Failed;
                continue;
            }
            if (room == 0) {
                if (!waitForRoom(p))
                    return Step::Failed;
                continue;
            }
            const auto want = static_cast<snd_pcm_uframes_t>(room < frames ? room : frames);
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), at, want);
            if (n == -EAGAIN)
                continue;
            if (n < 0) {
                if (!recover(static_cast<int>(n), p))
                    return Step::Failed;
                continue;
            }
            p.written += n;
            p.recovering = p.recovering && n == 0;
            at += n * channels_;
            frames -= n;
        }
        return Step::Done;
    }

    // Waits until the last frame of the tone has been played. Where the route
    // takes back queued frames, the stream is fed silence meanwhile and stays
    // running after it; elsewhere it drains.
    Step heardToTheEnd(const PlayStop& stop, Progress& p)
    {
        // Asked once per device, while the tone's own frames still fill the buffer.
        if (!probed_ && snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING) {
            if (const Step s = write(silence_.data(), static_cast<long>(periodFrames_), stop, p); s != Step::Done)
                return s;
            probed_ = true;
            drains_ = !takesBack(p);
        }
        if (drains_ || !probed_)
            return drained(stop, p);
        snd_pcm_sframes_t after = 0; // silence written after the tone's last frame
        // A tone shorter than the buffer has not started the stream yet.
        if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(pcm_.get());
        for (;;) {
            if (stop)
                return Step::Stopped;
            // An underrun here means the tone has been played out.
            if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_XRUN)
                return Step::Done;
            snd_pcm_sframes_t queued = 0;
            if (const int err = snd_pcm_delay(pcm_.get(), &queued); err < 0) {
                if (err == -EPIPE)
                    return Step::Done;
                p.err = err;
                return Step::Failed;
            }
            // PipeWire's delay, read on a busy machine, now and then falls short
            // of what is still to play: no stream plays faster than real time.
            if (queued <= after && !tooSoon(p))
                return Step::Done;
            if (!moving(queued, p))
                return Step::Failed;
            const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_.get());
            if (room >= 0 && static_cast<snd_pcm_uframes_t>(room) + periodFrames_ > bufferFrames_) {
                // Less than a period left in the buffer: one period of silence keeps it running.
                const Step s = write(silence_.data(), static_cast<long>(periodFrames_), stop, p);
                if (s != Step::Done)
                    return s;
                after += static_cast<snd_pcm_sframes_t>(periodFrames_);
                continue;
            }
            sleepFor(std::min(queued - after, queued - static_cast<snd_pcm_sframes_t>(periodFrames_)));
        }
    }

    // Plays out what is queued beyond the usual latency here, where a stop is
    // seen, then drains.
    Step drained(const PlayStop& stop, Progress& p)
    {
        const auto drainFrom = static_cast<snd_pcm_sframes_t>(rate_ * kDrainFromUs / 1'000'000);
        for (snd_pcm_sframes_t queued = 0; snd_pcm_delay(pcm_.get(), &queued) == 0 && queued > drainFrom;) {
            if (stop)
                return Step::Stopped;
            if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_XRUN)
                return Step::Done; // played out
            if (!moving(queued, p))
                return Step::Failed;
            sleepFor(queued - drainFrom);
        }
        if (stop)
            return Step::Stopped;
        if (const int err = snd_pcm_drain(pcm_.get()); err < 0) {
            p.err = err;
            return Step::Failed;
        }
        p.heard = true;
        return Step::Done;
    }

    // An underrun or a suspend is recovered from, unless the last recovery
    // has not let a single frame through since: the stream is dead.
    bool recover(int err, Progress& p)
    {
        p.err = err;
        if (p.recovering || snd_pcm_recover(pcm_.get(), err, 1) < 0)
            return false;
        p.recovering = true;
        return true;
    }

    // A full buffer that plays nothing for kStall is a dead stream.
    bool waitForRoom(Progress& p)
    {
        snd_pcm_wait(pcm_.get(), kPollMs);
        snd_pcm_sframes_t queued = 0;
        if (snd_pcm_delay(pcm_.get(), &queued) < 0)
            queued = p.written - p.played; // nothing new known: counts as not moving
        return moving(queued, p);
    }

    // Whether the route can take back frames it has queued but not played:
    // the period of silence just written after the tone, well behind its last
    // frame, is taken back at once. PipeWire's plugin holds queued frames in
    // its own buffer and can; PulseAudio's has handed them to the server
    // already (the delay does not fall), so there the silence is put back.
    bool takesBack(Progress& p)
    {
        snd_pcm_sframes_t before = 0;
        snd_pcm_sframes_t after = 0;
        if (snd_pcm_delay(pcm_.get(), &before) < 0)
            return false;
        const snd_pcm_sframes_t back = snd_pcm_rewind(pcm_.get(), periodFrames_);
        if (back <= 0)
            return false;
        p.written -= back;
        if (snd_pcm_delay(pcm_.get(), &after) == 0 && before - after >= back / 2)
            return true;
        p.written += snd_pcm_forward(pcm_.get(), static_cast<snd_pcm_uframes_t>(back));
        return false;
    }

    // What is queued is the last tone's silence: it is taken back, so the
    // tone follows the last one at once.
    void takeBackSilence()
    {
        snd_pcm_sframes_t queued = 0;
        const snd_pcm_sframes_t rewindable = snd_pcm_rewindable(pcm_.get());
        if (rewindable > 0 && snd_pcm_delay(pcm_.get(), &queued) == 0 && queued > 0)
            snd_pcm_rewind(pcm_.get(), static_cast<snd_pcm_uframes_t>(std::min(rewindable, queued)));
    }

    // Notes what the stream has played, with `queued` frames still to play;
    // false once it has played nothing for kStall: a dead stream.
    static bool moving(snd_pcm_sframes_t queued, Progress& p)
    {
        const auto now = std::chrono::steady_clock::now();
        if (p.written - queued > p.played) {
            p.played = p.written - queued;
            p.heard = true;
            p.moved = now;
        }
        if (now - p.moved <= kStall)
            return true;
        p.stalled = true;
        return false;
    }

    // Whether less time has passed since the play began than its tone lasts.
    bool tooSoon(const Progress& p) const
    {
        const auto lasts = std::chrono::microseconds(p.toneFrames * 1'000'000LL / rate_);
        return std::chrono::steady_clock::now() - p.began < lasts;
    }

    bool preparedFor(const ToneSource& source) const
    {
        return configured_ && static_cast<unsigned>(source.Channels()) == channels_ &&
            static_cast<unsigned>(source.Rate()) == rate_;
    }

    // Ready to take the tone's first frame.
    int resume()
    {
        // Still running on the last tone's silence: the tone follows it at once.
        if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING) {
            takeBackSilence();
            return 0;
        }
        return snd_pcm_prepare(pcm_.get());
    }

    PlayResult end(Step s, const Progress& p)
    {
        if (s == Step::Stopped) {
            snd_pcm_drop(pcm_.get());
            return {};
        }
        if (s == Step::Failed)
            return fail(p.err ? p.err : -EIO, p);
        return {};
    }

    PlayResult fail(int err, const Progress& p)
    {
        usable_ = false;
        if (p.stalled)
            return {mciDeviceNoAnswer, {}, p.heard};
        return {mciDeviceFailed, snd_strerror(err), p.heard};
    }

    std::unique_ptr<snd_pcm_t, PcmCloser> pcm_;
    std::vector<float> buffer_;
    std::vector<float> silence_;
    bool configured_ = false;
    bool usable_ = true;
    unsigned channels_ = 0;
    unsigned rate_ = 0;
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
    bool probed_ = false;
    bool drains_ = false; // the route cannot take back silence: tones end with a drain
};

} // namespace

// Opening a PCM through PulseAudio's plugin, or draining one, waits for the
// server's answer without a timeout; none takes this long on a working one.
const std::chrono::milliseconds kDeviceAnswersWithin{2000};

std::unique_ptr<WaveOut> OpenWaveOut()
{
    return std::make_unique<AlsaWaveOut>();
}
