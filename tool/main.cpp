// pelorin-tones: makes, checks and renders the keypad's tone files.

#include "tool/check.h"
#include "tool/dtmf.h"
#include "tool/render.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  pelorin-tones make DIR [--tone-ms N] [--silence-ms N]\n"
    "      Writes the sixteen DTMF tone files (1.WAV ... 9.WAV, 0.WAV, Ast.WAV, #.WAV,\n"
    "      A.WAV ... D.WAV) into DIR, creating it if needed: N ms of tone (default 100),\n"
    "      then N ms of silence (default 70); 16-bit mono PCM at 8000 Hz.\n"
    "  pelorin-tones check DIR\n"
    "      Decodes each of the sixteen files with a DTMF receiver and prints the key\n"
    "      heard, tone and silence lengths, the level of each tone group and the twist.\n"
    "      Fails (exit 1) when a file is missing, holds another key or no tone, or a tone\n"
    "      is shorter than 40 ms, a level lies outside -25 to 0 dBm0, or the twist\n"
    "      outside -8 to +4 dB.\n"
    "  pelorin-tones render STRING OUT.wav [DIR]\n"
    "      Writes what dialling STRING plays with the files in DIR (default: the working\n"
    "      directory) into one WAV, as the keypad dials it: every other character is\n"
    "      passed over.\n"
    "Exit codes: 0 done, 1 failed, 2 bad arguments.\n";

// The usage text goes to standard error here, after the reason; --help prints the same text to
// standard output and returns 0.
int usageError(const std::string& why)
{
    std::fprintf(stderr, "pelorin-tones: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Digits alone pass, so a sign, a space or a unit is refused. The limit of six digits keeps the
// value at 999999 or less, which std::stoi converts without overflow. On refusal `out` keeps its
// value.
bool parseMs(std::string_view text, int& out)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    out = std::stoi(std::string(text));
    return true;
}

// UTF-8 to code points; a byte that starts no valid sequence stands for itself
// as U+FFFD, which is no key.
std::u32string decodeUtf8(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes: 0xC2 >> 5 is 6, so one
        // follows. A stray continuation byte such as 0x80 gives -1.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The whole sequence must lie inside the string, or the loop below would read past its
        // end.
        bool ok = extra >= 0 && i + std::size_t(extra) < s.size() + (extra == 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[i + std::size_t(k)]);
            ok = (t >> 6) == 2;
            // Each continuation byte adds six bits: for C2 BD, 2 shifted by six is 0x80, and 0x3D
            // makes it 0xBD.
            c = (c << 6) | (t & 0x3F);
        }
        out += ok ? c : U'\uFFFD';
        // A failed sequence skips just its first byte, so C2 followed by "5" gives U+FFFD and then
        // the key 5.
        i += ok ? std::size_t(extra) + 1 : 1;
    }
    return out;
}

int make(const std::vector<std::string_view>& args)
{
    if (args.empty())
        return usageError("make: expected a folder");
    const std::string dir(args[0]);
    ToneTiming timing;
    // Options come in pairs of name and value, hence the step of two. Of a repeated option the
    // last value counts.
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string option(args[i]);
        if (i + 1 >= args.size())
            return usageError("missing value for " + option);
        int* target = option == "--tone-ms" ? &timing.toneMs : option == "--silence-ms" ? &timing.silenceMs : nullptr;
        if (!target)
            return usageError("unknown option " + option);
        if (!parseMs(args[i + 1], *target))
            return usageError("not a number of milliseconds: " + std::string(args[i + 1]));
    }
    // Caught here so that it counts as a bad argument with exit code 2; the exception from
    // DtmfTone would end in code 1. A silence of zero is allowed.
    if (timing.toneMs == 0)
        return usageError("--tone-ms must be at least 1");
    // Comes after all argument checks, so a mistyped command creates no folder. EEXIST is accepted
    // to let an existing folder be filled again; mkdir makes one level, so the parent must exist.
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + dir + ": " + std::strerror(errno));
    MakeToneFiles(dir, timing);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The views point into argv, which outlives them.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.empty())
        return usageError("expected a command: make, check or render");
    const std::string_view command = args[0];
    const std::vector<std::string_view> rest(args.begin() + 1, args.end());
    try {
        if (command == "make")
            return make(rest);
        if (command == "check") {
            if (rest.size() != 1)
                return usageError("check: expected one folder");
            return CheckToneFiles(std::string(rest[0]), std::cout) ? 0 : 1;
        }
        if (command == "render") {
            if (rest.size() < 2 || rest.size() > 3)
                return usageError("render: expected STRING OUT.wav [DIR]");
            // The command line names the output before the folder, while RenderDial takes the
            // folder first.
            RenderDial(decodeUtf8(rest[0]), rest.size() == 3 ? std::string(rest[2]) : ".", std::string(rest[1]));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelorin-tones: %s\n", e.what());
        return 1;
    }
    // Reached just for an unknown command, as every branch above returns or throws.
    return usageError("unknown command " + std::string(command));
}
