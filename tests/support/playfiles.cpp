// Drives the media player from the command line, the same on every platform,
// so that one script can judge any backend by ear:
//   playfiles play FILE...   plays each file to its end; prints one line per
//                            file: "played FILE MS", "error FILE: MESSAGE"
//                            (what the open or the waited play raised) or
//                            "failed FILE: MESSAGE" (what the play recorded)
//   playfiles bare           opens the bare device; "bare ok" or "error: MESSAGE"
//   playfiles lines          plays each file named on a line of standard input,
//                            keeping the player (and its device) between them

#include "tones/mediaplayer.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void playOne(TMediaPlayer& player, const char* name)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        player.FileName = name;
        player.Open();
        player.Wait = true;
        player.Play();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (player.Error())
            std::printf("failed %s: %s\n", name, player.ErrorMessage().c_str());
        else
            std::printf("played %s %lld\n", name, static_cast<long long>(ms));
    } catch (const std::exception& e) {
        std::printf("error %s: %s\n", name, e.what());
    }
    std::fflush(stdout);
}

} // namespace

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
    if (mode == "lines") {
        for (std::string line; std::getline(std::cin, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            playOne(player, line.c_str());
        }
        return 0;
    }
    if (mode != "play" || argc < 3) {
        std::fprintf(stderr, "usage: playfiles play FILE... | playfiles lines | playfiles bare\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i)
        playOne(player, argv[i]);
    return 0;
}
