// Prints where tones are in a recording: one line "ONSET_MS END_MS" per tone.
//   tonespans FILE [RATE]   FILE: a WAV, or raw 16-bit mono at RATE (default 22050)
// A tone is a stretch whose 1 ms level stays above a tenth of the loudest;
// dips shorter than 5 ms inside a tone do not split it.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    const int window = std::max(1, info.samplerate / 1000);
    std::vector<float> frame(static_cast<std::size_t>(window * info.channels));
    std::vector<double> level;
    while (sf_readf_float(f, frame.data(), window) == window) {
        double sum = 0;
        for (float v : frame)
            sum += double(v) * v;
        level.push_back(std::sqrt(sum / double(frame.size())));
    }
    sf_close(f);
    const double loudest = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
    if (loudest <= 0)
        return 0;
    const double threshold = loudest / 10;
    long start = -1, lastLoud = -1;
    for (long ms = 0; ms < long(level.size()); ++ms) {
        if (level[std::size_t(ms)] < threshold)
            continue;
        if (start >= 0 && ms - lastLoud > 5) {
            std::printf("%ld %ld\n", start, lastLoud + 1);
            start = -1;
        }
        if (start < 0)
            start = ms;
        lastLoud = ms;
    }
    if (start >= 0)
        std::printf("%ld %ld\n", start, lastLoud + 1);
    return 0;
}
