// Sound output through the wave-audio device (waveOut on WAVE_MAPPER). The
// device is kept open from tone to tone and opened again only when the format
// changes or after a failure, so that a dial is gapless.

#include "tones/mcierror.h"
#include "tones/play.h"
#include "tones/wavedevice.h"
#include "base/win32/handle.h"
#include "tones/winmm/winerror.h"

#include <mmsystem.h>
#include <mmreg.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The queue (kPlayTiming.queued), in buffers of kBufferMs.
constexpr int kBufferMs = 50;
constexpr int kBuffers = static_cast<int>(kPlayTiming.queued.count() / kBufferMs);
// Silence ahead of the first tone on a freshly opened device. Wine's driver
// splits that tone on a busy machine without it (with eight busy loops on two
// cores, every one of fifteen; so did MCI's open and play), and none with it.
constexpr int kLeadInMs = 30;

// KSDATAFORMAT_SUBTYPE_PCM, for more than two channels.
constexpr GUID kSubtypePcm{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

struct WaveOutCloser {
    void operator()(HWAVEOUT h) const { waveOutClose(h); }
};
using WaveOutHandle = std::unique_ptr<std::remove_pointer_t<HWAVEOUT>, WaveOutCloser>;

KernelHandle newEvent()
{
    KernelHandle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!e)
        throw EMCIDeviceError(mciDeviceOpenFailed, {}, SystemErrorText(GetLastError()));
    return e;
}

class WinmmWaveOut final : public WaveOut {
public:
    WinmmWaveOut() : done_(newEvent())
    {
        // The bare device: opened at once, so that a machine without one is told at start.
        if (const MMRESULT r = open(8000, 1); r != MMSYSERR_NOERROR)
            throw EMCIDeviceError(mciDeviceOpenFailed, {}, WaveOutErrorText(r));
    }
    ~WinmmWaveOut() override { reset(); }

    // The device is opened again only when the format changes.
    void Prepare(const ToneSource& source) override
    {
        if (preparedFor(source)) {
            // A device kept idle may have lost its sound server meanwhile and
            // would take the tone without a sound: resetting an idle device
            // costs nothing and is where a lost one tells.
            if (const MMRESULT r = idle() ? reset() : MMSYSERR_NOERROR; r != MMSYSERR_NOERROR) {
                Failed();
                throw EMCIDeviceError(mciDeviceOpenFailed, {}, WaveOutErrorText(r));
            }
            return;
        }
        close();
        if (const MMRESULT r = open(source.Rate(), source.Channels()); r != MMSYSERR_NOERROR) {
            Failed();
            throw EMCIDeviceError(mciDeviceOpenFailed, {}, WaveOutErrorText(r));
        }
    }

    // An open device keeps Wine's sound driver waking hundreds of times a
    // second even with nothing to play: it is closed, and the next tone
    // opens it again.
    void Rest() override { close(); }

    long QueueFrames() const override { return kBuffers * bufferFrames(); }

    void Begin(const ToneSource& source) override
    {
        if (!preparedFor(source))
            throw DeviceFailure{"not prepared for the tone's format"};
        // Buffers of the last tone may still be queued: this tone's frames
        // come after theirs.
        reclaim();
        if (std::exchange(fresh_, false)) {
            const std::vector<float> lead(static_cast<std::size_t>(rate_ * kLeadInMs / 1000 * channels_), 0.0f);
            Write(lead.data(), rate_ * kLeadInMs / 1000);
        }
        base_ = written_;
    }

    long Write(const float* frames, long count) override
    {
        reclaim();
        long taken = 0;
        for (Buffer& b : buffers_) {
            if (b.queued || taken == count)
                continue;
            const long n = std::min(count - taken, bufferFrames());
            b.samples.resize(static_cast<std::size_t>(n * channels_));
            const float* from = frames + taken * channels_;
            for (std::size_t k = 0; k < b.samples.size(); ++k)
                b.samples[k] = static_cast<std::int16_t>(std::lround(std::clamp(from[k], -1.0f, 1.0f) * 32767.0f));
            b.header = {};
            b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
            b.header.dwBufferLength = static_cast<DWORD>(b.samples.size() * sizeof(std::int16_t));
            MMRESULT r = waveOutPrepareHeader(out_.get(), &b.header, sizeof b.header);
            if (r == MMSYSERR_NOERROR)
                r = waveOutWrite(out_.get(), &b.header, sizeof b.header);
            if (r != MMSYSERR_NOERROR)
                throw DeviceFailure{WaveOutErrorText(r)};
            b.queued = true;
            written_ += static_cast<unsigned long long>(n);
            taken += n;
        }
        return taken;
    }

    // The device's position tells the end sooner than the last buffer's
    // completion, so that the next tone follows at once; buffers still
    // marked queued then are taken back by the next play.
    long long Played() override
    {
        reclaim();
        if (idle())
            return static_cast<long long>(written_ - base_);
        MMTIME t{};
        t.wType = TIME_SAMPLES;
        if (waveOutGetPosition(out_.get(), &t, sizeof t) != MMSYSERR_NOERROR || t.wType != TIME_SAMPLES)
            return 0;
        // The position is a 32-bit count that wraps; compared within its range.
        const auto past = static_cast<LONG>(t.u.sample - static_cast<DWORD>(base_));
        return std::clamp<long long>(past, 0, static_cast<long long>(written_ - base_));
    }

    void Tail() override {}

    void Wait(std::chrono::microseconds most) override
    {
        WaitForSingleObject(done_.get(), static_cast<DWORD>(std::max<long long>(1, most.count() / 1000)));
    }

    void Drop() override { reset(); }

private:
    struct Buffer {
        WAVEHDR header{};
        std::vector<std::int16_t> samples;
        bool queued = false;
    };

    bool preparedFor(const ToneSource& source) const
    {
        return out_ && source.Rate() == rate_ && source.Channels() == channels_;
    }

    long bufferFrames() const { return std::max(1, rate_ * kBufferMs / 1000); }

    // Buffers the device is done with are its again.
    void reclaim()
    {
        for (Buffer& b : buffers_)
            if (b.queued && (b.header.dwFlags & WHDR_DONE)) {
                waveOutUnprepareHeader(out_.get(), &b.header, sizeof b.header);
                b.queued = false;
            }
    }

    MMRESULT open(int rate, int channels)
    {
        WAVEFORMATEXTENSIBLE f{};
        f.Format.wFormatTag = channels > 2 ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
        f.Format.nChannels = static_cast<WORD>(channels);
        f.Format.nSamplesPerSec = static_cast<DWORD>(rate);
        f.Format.wBitsPerSample = 16;
        f.Format.nBlockAlign = static_cast<WORD>(channels * 2);
        f.Format.nAvgBytesPerSec = f.Format.nSamplesPerSec * f.Format.nBlockAlign;
        if (channels > 2) {
            f.Format.cbSize = sizeof f - sizeof f.Format;
            f.Samples.wValidBitsPerSample = 16;
            f.dwChannelMask = 0;
            f.SubFormat = kSubtypePcm;
        }
        HWAVEOUT h = nullptr;
        const MMRESULT r =
            waveOutOpen(&h, WAVE_MAPPER, &f.Format, reinterpret_cast<DWORD_PTR>(done_.get()), 0, CALLBACK_EVENT);
        if (r == MMSYSERR_NOERROR) {
            out_.reset(h);
            rate_ = rate;
            channels_ = channels;
            written_ = base_ = 0;
            fresh_ = true;
        }
        return r;
    }

    // Whether the device has nothing left to play.
    bool idle() const
    {
        return std::none_of(buffers_.begin(), buffers_.end(),
                            [](const Buffer& b) { return b.queued && !(b.header.dwFlags & WHDR_DONE); });
    }

    // Returns every queued buffer: the device can then be closed.
    MMRESULT reset()
    {
        if (!out_)
            return MMSYSERR_NOERROR;
        const MMRESULT r = waveOutReset(out_.get());
        written_ = base_ = 0;
        for (Buffer& b : buffers_)
            if (b.queued) {
                waveOutUnprepareHeader(out_.get(), &b.header, sizeof b.header);
                b.queued = false;
            }
        return r;
    }

    void close()
    {
        reset();
        out_.reset();
    }

    KernelHandle done_; // signalled by the device, so it outlives out_
    WaveOutHandle out_;
    int rate_ = 0, channels_ = 0;
    bool fresh_ = false; // opened, and no tone begun on it yet
    unsigned long long written_ = 0; // frames given to the device since it was opened or reset
    unsigned long long base_ = 0;    // of those, the ones before this play's
    std::array<Buffer, kBuffers> buffers_{};
};

} // namespace

std::unique_ptr<WaveOut> OpenWaveOut()
{
    return std::make_unique<WinmmWaveOut>();
}

WaveOut::Clock::time_point DeviceNow()
{
    return WaveOut::Clock::now();
}
