// pelorin-tones: makes the keypad's tone files.

#include "tones/tool/dtmf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr const char* kUsage =
    "Usage: pelorin-tones make DIR [--tone-ms N] [--silence-ms N]\n"
    "  Writes the sixteen DTMF tone files (1.WAV ... 0.WAV, Ast.WAV, #.WAV, A.WAV ... D.WAV)\n"
    "  into DIR, creating it if needed: N ms of tone (default 100), then N ms of\n"
    "  silence (default 70), 16-bit mono PCM at 8000 Hz.\n";

// The 2 becomes the exit status through main, which keeps a bad command line apart from a failed
// run, which returns 1.
int usageError(const std::string& why)
{
    std::fprintf(stderr, "pelorin-tones: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool parseMs(std::string_view text, int& out)
{
    // Six digits at most keep the value to 999999, so std::stoi cannot overflow. A sign, a space
    // or an empty text is refused, and `out` then keeps its default.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    out = std::stoi(std::string(text));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3 || std::string_view(argv[1]) != "make")
        return usageError("expected: make DIR");
    const std::string dir = argv[2];
    ToneTiming timing;
    // Options come as name and value pairs, hence the step of two; a repeated option overwrites
    // its earlier value.
    for (int i = 3; i < argc; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc)
            return usageError("missing value for " + std::string(option));
        int* target = option == "--tone-ms" ? &timing.toneMs : option == "--silence-ms" ? &timing.silenceMs : nullptr;
        if (!target)
            return usageError("unknown option " + std::string(option));
        if (!parseMs(argv[i + 1], *target))
            return usageError("not a number of milliseconds: " + std::string(argv[i + 1]));
    }
    // parseMs lets 0 through because it is valid for the silence; only the tone needs a length.
    if (timing.toneMs == 0)
        return usageError("--tone-ms must be at least 1");
    try {
        // EEXIST is let through so that a run can be repeated into the same directory. mkdir
        // creates just the last part of the path, so its parents must exist.
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + dir);
        MakeToneFiles(dir, timing);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelorin-tones: %s\n", e.what());
        return 1;
    }
    return 0;
}
