/*
 * Generates a key's tone with spandsp as 16-bit samples, in a zero-filled buffer long enough for
 * the silence too, and turns the whole into float samples. MakeToneFiles does this for each entry
 * of kKeys and writes the result at once, so an exception leaves the files already written in
 * place.
 */
#include "tool/dtmf.h"

#include "tones/keytable.h"

#include <spandsp.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct DtmfTxFree {
    void operator()(dtmf_tx_state_t* s) const { dtmf_tx_free(s); }
};

std::size_t samplesFor(int ms)
{
    // At 8000 Hz a millisecond is 8 samples, so 100 ms gives 800. A negative ms would become a
    // huge count, hence the check at the top of DtmfTone.
    return static_cast<std::size_t>(ms) * kToneRate / 1000;
}

} // namespace

Sound DtmfTone(char key, const ToneTiming& timing)
{
    if (timing.toneMs <= 0 || timing.silenceMs < 0)
        throw std::invalid_argument("tone length must be positive and silence not negative");
    std::unique_ptr<dtmf_tx_state_t, DtmfTxFree> tx(dtmf_tx_init(nullptr));
    if (!tx)
        throw std::runtime_error("cannot start the DTMF generator");
    dtmf_tx_set_timing(tx.get(), timing.toneMs, 0);
    const char digit[] = {key, '\0'};
    if (dtmf_tx_put(tx.get(), digit, 1) != 0)
        throw std::runtime_error(std::string("no DTMF tone for key ") + key);

    const std::size_t toneSamples = samplesFor(timing.toneMs);
    std::vector<int16_t> samples(toneSamples + samplesFor(timing.silenceMs), 0);
    std::size_t made = 0;
    while (made < toneSamples) {
        const int n = dtmf_tx(tx.get(), samples.data() + made, static_cast<int>(toneSamples - made));
        if (n <= 0)
            break;
        made += static_cast<std::size_t>(n);
    }
    Sound sound; // the rest stays silent
    sound.rate = kToneRate;
    sound.samples.reserve(samples.size());
    // Dividing by 32768 maps the int16 range to -1 up to just below 1.
    for (const int16_t s : samples)
        sound.samples.push_back(float(s) / 32768.0f);
    return sound;
}

void MakeToneFiles(const std::string& dir, const ToneTiming& timing)
{
    for (const Key& key : kKeys)
        WriteSound(dir + "/" + ToneFileName(key), DtmfTone(key.character, timing));
}
