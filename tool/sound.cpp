/*
 * Moves whole sounds between files and memory through libsndfile, finds the tones in them and
 * changes their rate and channel count. Samples are interleaved, so buffer sizes are frames times
 * channels. ReadSound and WriteSound report failures by exceptions, while ToneSpans and Converted
 * work on memory alone and leave their input as it is.
 */
#include "tool/sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

} // namespace

Sound ReadSound(const std::string& path)
{
    // Checked before libsndfile sees the path, so a missing file is reported with the system's own
    // reason and a folder or a pipe is refused.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error(path + ": not a regular file");
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1)
        throw std::runtime_error(path + ": no channels or no sample rate");
    Sound sound;
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file.get(), sound.samples.data(), info.frames);
    // Fewer frames may arrive than the header promised; the surplus zeros are cut off so that they
    // do not pass for silence.
    sound.samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
    return sound;
}

void WriteSound(const std::string& path, const Sound& sound)
{
    SF_INFO info{};
    info.samplerate = sound.rate;
    info.channels = sound.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // Without clipping, a sample beyond full scale would wrap round in the conversion to 16 bits.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (sf_writef_float(file.get(), sound.samples.data(), sound.Frames()) != sound.Frames())
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(file.get()));
}

std::vector<ToneSpan> ToneSpans(const Sound& sound, double silence)
{
    // One window holds a millisecond of all channels: 8 samples at 8000 Hz mono, 32 at 16000 Hz
    // stereo. The max keeps it from being empty below 1000 Hz.
    const auto window = static_cast<std::size_t>(std::max(1, sound.rate / 1000) * sound.channels);
    std::vector<double> level;
    for (std::size_t i = 0; i + window <= sound.samples.size(); i += window) {
        double sum = 0;
        for (std::size_t j = i; j < i + window; ++j)
            sum += double(sound.samples[j]) * sound.samples[j];
        level.push_back(std::sqrt(sum / double(window)));
    }
    std::vector<ToneSpan> spans;
    const double loudest = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
    if (loudest <= silence)
        return spans;
    long start = -1, lastLoud = -1;
    for (long ms = 0; ms < long(level.size()); ++ms) {
        if (level[std::size_t(ms)] < loudest / 10)
            continue;
        // With lastLoud at 9, a loud window at 14 bridges the four quiet ones between, while one
        // at 15 ends the span at 10. The end is exclusive.
        if (start >= 0 && ms - lastLoud > 5) {
            spans.push_back({start, lastLoud + 1});
            start = -1;
        }
        if (start < 0)
            start = ms;
        lastLoud = ms;
    }
    if (start >= 0)
        spans.push_back({start, lastLoud + 1});
    return spans;
}

Sound Converted(const Sound& sound, int rate, int channels)
{
    // A sound already in the wanted format must return here, or its channels would be averaged
    // into one.
    if (sound.rate == rate && sound.channels == channels)
        return sound;
    const long inFrames = sound.Frames();
    std::vector<float> mono(static_cast<std::size_t>(inFrames));
    for (long i = 0; i < inFrames; ++i) {
        float sum = 0;
        for (int c = 0; c < sound.channels; ++c)
            sum += sound.samples[static_cast<std::size_t>(i * sound.channels + c)];
        mono[static_cast<std::size_t>(i)] = sum / float(sound.channels);
    }
    // Adding half the divisor rounds to the nearest frame: 3 frames from 16000 to 8000 Hz give 2.
    // The long long keeps the product from overflowing a 32-bit long.
    const auto outFrames = static_cast<long>((static_cast<long long>(inFrames) * rate + sound.rate / 2) / sound.rate);
    Sound out;
    out.rate = rate;
    out.channels = channels;
    out.samples.resize(static_cast<std::size_t>(outFrames) * static_cast<std::size_t>(channels));
    for (long j = 0; j < outFrames; ++j) {
        // The output frame's place in the input: from 8000 to 16000 Hz, frame 3 falls at 1.5,
        // halfway between input frames 1 and 2. Past the last input frame its value is held.
        const double at = double(j) * sound.rate / rate;
        const auto i = static_cast<long>(at);
        const double frac = at - double(i);
        const float a = i < inFrames ? mono[static_cast<std::size_t>(i)] : 0.0f;
        const float b = i + 1 < inFrames ? mono[static_cast<std::size_t>(i + 1)] : a;
        const auto v = static_cast<float>(a + (b - a) * frac);
        for (int c = 0; c < channels; ++c)
            out.samples[static_cast<std::size_t>(j * channels + c)] = v;
    }
    return out;
}
