/*
 * Checks that the keypad's tone files hold the right tones and prints a table of the findings.
 * CheckToneFile() brings a file to kToneRate mono, lets spandsp's receiver decode it, then
 * measures the first tone span's length, the silence after it and its two levels. The first rule
 * broken becomes the report's `problem`; an empty one means the file passed. CheckToneFiles() does
 * this for each key in kKeys and returns true only if no report has a problem.
 */
#include "tool/check.h"

#include "tones/keytable.h"
#include "tool/dtmf.h"

#include <spandsp.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace {

struct DtmfPair {
    char key;
    double low, high;
};

// The DTMF frequency pairs (Hz): rows 697 to 941, columns 1209 to 1633.
constexpr std::array<DtmfPair, 16> kPairs{{
    {'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'A', 697, 1633},
    {'4', 770, 1209}, {'5', 770, 1336}, {'6', 770, 1477}, {'B', 770, 1633},
    {'7', 852, 1209}, {'8', 852, 1336}, {'9', 852, 1477}, {'C', 852, 1633},
    {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}, {'D', 941, 1633},
}};

struct DtmfRxFree {
    void operator()(dtmf_rx_state_t* s) const { dtmf_rx_free(s); }
};

// A sine of peak amplitude A, in 16-bit samples, is 20 log10(A / 32768) + 3.14 dBm0.
double dbm0(double peak)
{
    // A peak of 16384 gives -6.02 + 3.14 = -2.88. Zero has no logarithm, so -99 takes its place.
    return peak > 0 ? 20 * std::log10(peak / 32768.0) + 3.14 : -99;
}

// Peak amplitude of the component at `hz` (Goertzel).
double amplitudeAt(const std::vector<int16_t>& s, std::size_t from, std::size_t to, double hz)
{
    const double w = 2 * std::numbers::pi * hz / kToneRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double s0 = s[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of peak A over N samples comes out with magnitude A * N / 2, hence the factor 2 / N.
    // Rounding can push the power slightly below zero, which the square root must not see.
    return to > from ? 2 * std::sqrt(std::max(0.0, power)) / double(to - from) : 0;
}

std::string format(const char* f, double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

} // namespace

ToneReport CheckToneFile(const std::string& path, char key)
{
    ToneReport r;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    r.file = path.substr(path.find_last_of('/') + 1);
    struct stat st {};
    // Other stat errors fall through to ReadSound(), whose message then becomes the problem.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        r.problem = "missing";
        return r;
    }
    Sound sound;
    try {
        sound = Converted(ReadSound(path), kToneRate, 1);
    } catch (const std::exception& e) {
        r.problem = std::string("cannot be read: ") + e.what();
        return r;
    }
    std::vector<int16_t> pcm(sound.samples.size());
    std::transform(sound.samples.begin(), sound.samples.end(), pcm.begin(), [](float v) {
        // A sample of 1.0 scales to 32768, one more than 16 bits hold, so it is clamped to 32767.
        return static_cast<int16_t>(std::clamp(std::lround(double(v) * 32768.0), -32768L, 32767L));
    });

    // No callbacks are given: the receiver collects the digits itself, and dtmf_rx_get() fetches
    // them after the tail.
    std::unique_ptr<dtmf_rx_state_t, DtmfRxFree> rx(dtmf_rx_init(nullptr, nullptr, nullptr));
    dtmf_rx(rx.get(), pcm.data(), static_cast<int>(pcm.size()));
    std::vector<int16_t> tail(kToneRate / 10, 0); // lets the receiver see the tone end
    dtmf_rx(rx.get(), tail.data(), static_cast<int>(tail.size()));
    char digits[128] = {};
    r.heard.assign(digits, dtmf_rx_get(rx.get(), digits, sizeof digits - 1));

    // Quieter than about -60 dBm0 is silence.
    const std::vector<ToneSpan> spans = ToneSpans(sound, 30.0 / 32768);
    if (spans.empty()) {
        r.problem = "silence: no tone";
        return r;
    }
    constexpr std::size_t ms = kToneRate / 1000;
    // Spans are in milliseconds, at 8 samples each. With 1360 samples and a tone ending at 100 ms,
    // the silence is 170 - 100 = 70 ms.
    const long start = spans.front().startMs, end = spans.front().endMs;
    r.toneMs = double(end - start);
    r.silenceMs = double(long(pcm.size()) / long(ms) - end);

    // Levels are measured at the frequencies of the key heard, so a file with the wrong tone still
    // shows that tone's levels. `key` has to be in kPairs, since `pair` is used without a check.
    const auto pair = std::find_if(kPairs.begin(), kPairs.end(), [&](const DtmfPair& p) {
        return p.key == (r.heard.empty() ? key : r.heard.front());
    });
    const std::size_t from = std::size_t(start) * ms, to = std::size_t(end) * ms;
    r.lowDbm0 = dbm0(amplitudeAt(pcm, from, to, pair->low));
    r.highDbm0 = dbm0(amplitudeAt(pcm, from, to, pair->high));
    // Positive when the high tone is louder. Rounded before the limits are tested, so the verdict
    // agrees with the printed figure: 4.04 counts as 4.0.
    r.twistDb = std::round((r.highDbm0 - r.lowDbm0) * 10) / 10 + 0.0; // no "-0.0"

    // Which tone it is gets settled before length, level and twist, as those figures describe the
    // first span and the first key heard.
    if (r.heard.empty())
        r.problem = "no decodable tone";
    else if (r.heard.size() > 1)
        r.problem = "holds " + std::to_string(r.heard.size()) + " tones";
    else if (r.heard.front() != key)
        r.problem = std::string("holds key ") + r.heard + ", not " + key;
    else if (r.toneMs < kMinToneMs)
        r.problem = "tone shorter than " + format("%.0f", kMinToneMs) + " ms";
    else if (std::min(r.lowDbm0, r.highDbm0) < kMinLevelDbm0 || std::max(r.lowDbm0, r.highDbm0) > kMaxLevelDbm0)
        r.problem = "level outside " + format("%.0f", kMinLevelDbm0) + " to " + format("%.0f", kMaxLevelDbm0) + " dBm0";
    else if (r.twistDb > kMaxTwistDb || -r.twistDb > kMaxReverseTwistDb)
        r.problem = "twist outside -" + format("%.0f", kMaxReverseTwistDb) + " to +" + format("%.0f", kMaxTwistDb) + " dB";
    return r;
}

bool CheckToneFiles(const std::string& dir, std::ostream& out)
{
    char line[256];
    std::snprintf(line, sizeof line, "%-8s %-5s %8s %10s %9s %9s %8s  %s\n", "file", "heard", "tone ms", "silence ms",
                  "low dBm0", "high dBm0", "twist dB", "verdict");
    out << line;
    bool all = true;
    for (const Key& key : kKeys) {
        const ToneReport r = CheckToneFile(dir + "/" + ToneFileName(key), key.character);
        all = all && r.problem.empty();
        // Reports that ended early, for a missing, unreadable or silent file, have no measurements
        // and show dashes.
        if (r.toneMs > 0)
            std::snprintf(line, sizeof line, "%-8s %-5s %8.0f %10.0f %9.1f %9.1f %8.1f  ", r.file.c_str(),
                          r.heard.empty() ? "-" : r.heard.c_str(), r.toneMs, r.silenceMs, r.lowDbm0, r.highDbm0,
                          r.twistDb);
        else
            std::snprintf(line, sizeof line, "%-8s %-5s %8s %10s %9s %9s %8s  ", r.file.c_str(), "-", "-", "-", "-",
                          "-", "-");
        out << line << (r.problem.empty() ? "ok" : r.problem) << '\n';
    }
    return all;
}
