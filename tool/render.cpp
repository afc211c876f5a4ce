/*
 * Joins the tone files of a dial string in memory and writes the result once all have been read.
 * The first file sets the format, and later ones are converted to it. Text without a key leaves
 * the default Sound, which has no samples, to be written.
 */
#include "tool/render.h"

#include "dialing/dialrule.h"
#include "tool/sound.h"

#include <cstdio>
#include <stdexcept>

void RenderDial(const std::u32string& text, const std::string& dir, const std::string& out)
{
    Sound all;
    bool first = true;
    for (const std::size_t k : DialedKeys(text)) {
        Sound tone = ReadSound(dir + "/" + ToneFileName(kKeys[k]));
        if (first) {
            all.rate = tone.rate;
            all.channels = tone.channels;
            first = false;
        }
        tone = Converted(tone, all.rate, all.channels);
        all.samples.insert(all.samples.end(), tone.samples.begin(), tone.samples.end());
    }
    // Written beside the target, then moved: a failure leaves no half file.
    const std::string partial = out + ".partial";
    try {
        WriteSound(partial, all);
    } catch (...) {
        std::remove(partial.c_str());
        throw;
    }
    // Both names share a folder, so the move normally stays within one file system, as rename
    // requires.
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
        std::remove(partial.c_str());
        throw std::runtime_error("cannot write " + out);
    }
}
