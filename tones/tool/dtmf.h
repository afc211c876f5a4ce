#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kToneRate = 8000;

struct ToneTiming {
    int toneMs = 100;
    int silenceMs = 70;
};

// One key's DTMF tone (the standard frequency pair) followed by silence,
// as 16-bit samples at kToneRate.
std::vector<int16_t> DtmfTone(char key, const ToneTiming& timing);

// Writes 16-bit mono PCM WAV; throws std::runtime_error with the cause.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples);

// Writes the sixteen tone files into `dir` under their names in the key table.
void MakeToneFiles(const std::string& dir, const ToneTiming& timing);
