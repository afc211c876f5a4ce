// Prints where tones are in a recording: one line "ONSET_MS END_MS" per tone.
//   tonespans FILE [RATE]   FILE: a WAV, or raw 16-bit mono at RATE (default 22050)

#include "tool/sound.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tonespans FILE [RATE]\n");
        return 2;
    }
    const std::string path = argv[1];
    SF_INFO info{};
    if (path.size() > 4 && path.substr(path.size() - 4) == ".raw") {
        info.samplerate = argc > 2 ? std::atoi(argv[2]) : 22050;
        info.channels = 1;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16;
    }
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        std::fprintf(stderr, "tonespans: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return 1;
    }
    Sound sound;
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    float frame[4096];
    const int frames = 4096 / info.channels;
    for (sf_count_t n; (n = sf_readf_float(f, frame, frames)) > 0;)
        sound.samples.insert(sound.samples.end(), frame, frame + n * info.channels);
    sf_close(f);
    for (const ToneSpan& span : ToneSpans(sound))
        std::printf("%ld %ld\n", span.startMs, span.endMs);
    return 0;
}
