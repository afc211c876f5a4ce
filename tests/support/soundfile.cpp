/*
 * Makes sounds for tests: TonePair computes interleaved samples and WriteSoundFile stores them
 * through libsndfile. Both must be given the same rate and channel count, or the file plays at the
 * wrong pitch or length.
 */
#include "tests/support/soundfile.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

void WriteSoundFile(const QString& path, int format, int rate, int channels, const std::vector<float>& frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f)
        throw std::runtime_error(std::string("cannot write a test sound: ") + sf_strerror(nullptr));
    // The vector counts samples, libsndfile counts frames: 200 samples in 2 channels are 100
    // frames.
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size()) / channels);
    sf_close(f);
}

std::vector<float> TonePair(double low, double high, int rate, int channels, double toneSeconds, double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const auto toneFrames = static_cast<std::size_t>(toneSeconds * rate);
    // Filled with zeros, so whatever the loop doesn't reach is the silence after the tone.
    std::vector<float> data(frames * static_cast<std::size_t>(channels), 0.0f);
    for (std::size_t i = 0; i < toneFrames && i < frames; ++i) {
        const double t = double(i) / rate;
        // Two sines of 0.3 sum to at most 0.6, which leaves room below full scale.
        const auto v = float(0.3 * std::sin(2 * std::numbers::pi * low * t) + 0.3 * std::sin(2 * std::numbers::pi * high * t));
        for (int c = 0; c < channels; ++c)
            data[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return data;
}
