// Drives the media player from the command line, the same on every platform,
// so that one script can judge any backend by ear:
//   playfiles play FILE...   plays each file to its end; prints one line per
//                            file: "played FILE MS" or "error FILE: MESSAGE"
//   playfiles bare           opens the bare device; "bare ok" or "error: MESSAGE"

#include "tones/mediaplayer.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    TMediaPlayer player;
    if (mode == "bare") {
        try {
            player.Open();
            std::printf("bare ok\n");
        } catch (const std::exception& e) {
            std::printf("error: %s\n", e.what());
        }
        return 0;
    }
    if (mode != "play" || argc < 3) {
        std::fprintf(stderr, "usage: playfiles play FILE... | playfiles bare\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const auto start = std::chrono::steady_clock::now();
        try {
            player.FileName = argv[i];
            player.Open();
            player.Wait = true;
            player.Play();
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            std::printf("played %s %lld\n", argv[i], static_cast<long long>(ms));
        } catch (const std::exception& e) {
            std::printf("error %s: %s\n", argv[i], e.what());
        }
        std::fflush(stdout);
    }
    return 0;
}
