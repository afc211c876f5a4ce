/*
 * Makes one WAV file for each key in the table: spandsp generates the tone, silence is added
 * behind it, and libsndfile writes the samples as 16-bit mono. Failures are thrown as exceptions,
 * so a run that fails part-way leaves the files already written.
 */
#include "tones/tool/dtmf.h"

#include "tones/keytable.h"

#include <sndfile.h>
#include <spandsp.h>

#include <memory>
#include <stdexcept>

namespace {

struct DtmfTxFree {
    void operator()(dtmf_tx_state_t* s) const { dtmf_tx_free(s); }
};
struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// Multiplies before dividing, so 60 ms at 8000 Hz gives exactly 480. A negative length would wrap
// to a huge size, so DtmfTone checks its timing first.
std::size_t samplesFor(int ms)
{
    return static_cast<std::size_t>(ms) * kToneRate / 1000;
}

} // namespace

std::vector<int16_t> DtmfTone(char key, const ToneTiming& timing)
{
    if (timing.toneMs <= 0 || timing.silenceMs < 0)
        throw std::invalid_argument("tone length must be positive and silence not negative");
    std::unique_ptr<dtmf_tx_state_t, DtmfTxFree> tx(dtmf_tx_init(nullptr));
    if (!tx)
        throw std::runtime_error("cannot start the DTMF generator");
    // The generator gets no pause of its own, as the silence comes from the zeros already in the
    // buffer.
    dtmf_tx_set_timing(tx.get(), timing.toneMs, 0);
    const char digit[] = {key, '\0'};
    if (dtmf_tx_put(tx.get(), digit, 1) != 0)
        throw std::runtime_error(std::string("no DTMF tone for key ") + key);

    const std::size_t toneSamples = samplesFor(timing.toneMs);
    std::vector<int16_t> samples(toneSamples + samplesFor(timing.silenceMs), 0);
    std::size_t made = 0;
    // The generator may return fewer samples than asked for, so it is called until the tone is
    // full or it has no more.
    while (made < toneSamples) {
        const int n = dtmf_tx(tx.get(), samples.data() + made, static_cast<int>(toneSamples - made));
        if (n <= 0)
            break;
        made += static_cast<std::size_t>(n);
    }
    return samples; // the rest stays silent
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    SF_INFO info{};
    info.samplerate = kToneRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    const auto count = static_cast<sf_count_t>(samples.size());
    // A short count, as on a full disk, is an error too.
    if (sf_write_short(file.get(), samples.data(), count) != count)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(file.get()));
}

void MakeToneFiles(const std::string& dir, const ToneTiming& timing)
{
    for (const Key& key : kKeys)
        WriteWav(dir + "/" + std::string(key.stem) + std::string(kToneSuffix), DtmfTone(key.character, timing));
}
