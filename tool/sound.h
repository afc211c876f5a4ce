#pragma once

#include <string>
#include <vector>

// A whole sound in memory: interleaved float frames. Tone files are short.
struct Sound {
    int rate = 8000;
    int channels = 1;
    std::vector<float> samples;

    long Frames() const { return channels ? static_cast<long>(samples.size()) / channels : 0; }
    double Seconds() const { return rate ? double(Frames()) / rate : 0; }
};

// Any file libsndfile reads; throws std::runtime_error naming the file and the cause.
Sound ReadSound(const std::string& path);
// 16-bit PCM WAV; throws std::runtime_error naming the file and the cause.
void WriteSound(const std::string& path, const Sound& sound);
struct ToneSpan {
    long startMs;
    long endMs;
};

// The tones in a sound: stretches whose level over each millisecond stays
// above a tenth of the loudest, dips of under 5 ms bridged. A sound whose
// loudest millisecond is not above `silence` (RMS, full scale 1) holds none.
std::vector<ToneSpan> ToneSpans(const Sound& sound, double silence = 0);

// The same sound at another rate (linear interpolation) and channel count
// (channels averaged, then copied to each output channel).
Sound Converted(const Sound& sound, int rate, int channels);
