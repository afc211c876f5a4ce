// Sound output through ALSA's "default" PCM, which on a desktop reaches
// PipeWire or PulseAudio. The handle is kept from tone to tone and set up
// again only when the format changes, so consecutive tones follow closely.

#include "tones/mcierror.h"
#include "tones/wavedevice.h"

#include <alsa/asoundlib.h>

#include <vector>

namespace {

// Small enough that a key is heard at once, large enough not to underrun.
constexpr unsigned kLatencyUs = 40'000;
constexpr long kChunkFrames = 1024;
constexpr int kPollMs = 20;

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

    PlayResult Play(ToneSource& source, const std::atomic<bool>& stop) override
    {
        bool took = false;
        if (const int err = prepareFor(source); err < 0)
            return fail(err, took);
        const int channels = source.Channels();
        buffer_.resize(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(channels));
        for (;;) {
            const long frames = source.Read(buffer_.data(), kChunkFrames);
            if (frames <= 0)
                break;
            const float* at = buffer_.data();
            long left = frames;
            while (left > 0) {
                if (stop)
                    return dropped();
                // Only as much as fits, so that a stop is seen within kPollMs
                // even at a very low sample rate.
                const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_.get());
                if (room == 0) {
                    snd_pcm_wait(pcm_.get(), kPollMs);
                    continue;
                }
                const auto want = static_cast<snd_pcm_uframes_t>(room > 0 && room < left ? room : left);
                snd_pcm_sframes_t n = room < 0 ? room : snd_pcm_writei(pcm_.get(), at, want);
                if (n == -EAGAIN)
                    continue;
                if (n < 0) {
                    // An underrun or a suspend is recovered from; anything else ends the tone.
                    if (const int err = snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1); err < 0)
                        return fail(err, took);
                    continue;
                }
                took = took || n > 0;
                at += n * channels;
                left -= n;
            }
        }
        // What is still queued beyond the usual latency plays out here, where a stop is seen.
        for (snd_pcm_sframes_t queued = 0;
             snd_pcm_delay(pcm_.get(), &queued) == 0 && queued > static_cast<snd_pcm_sframes_t>(rate_ * kLatencyUs / 1'000'000);) {
            if (stop)
                return dropped();
            snd_pcm_wait(pcm_.get(), kPollMs);
        }
        if (stop)
            return dropped();
        if (const int err = snd_pcm_drain(pcm_.get()); err < 0)
            return fail(err, took);
        return {};
    }

private:
    int prepareFor(const ToneSource& source)
    {
        const auto channels = static_cast<unsigned>(source.Channels());
        const auto rate = static_cast<unsigned>(source.Rate());
        if (configured_ && channels == channels_ && rate == rate_)
            return snd_pcm_prepare(pcm_.get());
        configured_ = false;
        const int err = snd_pcm_set_params(pcm_.get(), SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                                           rate, 1, kLatencyUs);
        if (err < 0)
            return err;
        configured_ = true;
        channels_ = channels;
        rate_ = rate;
        return 0;
    }

    PlayResult fail(int err, bool took)
    {
        usable_ = false;
        return {mciDeviceFailed, snd_strerror(err), took};
    }

    PlayResult dropped()
    {
        snd_pcm_drop(pcm_.get());
        return {};
    }

    std::unique_ptr<snd_pcm_t, PcmCloser> pcm_;
    std::vector<float> buffer_;
    bool configured_ = false;
    bool usable_ = true;
    unsigned channels_ = 0;
    unsigned rate_ = 0;
};

} // namespace

std::unique_ptr<WaveOut> OpenWaveOut()
{
    return std::make_unique<AlsaWaveOut>();
}
