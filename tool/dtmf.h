#pragma once

#include "tool/sound.h"

#include <string>

inline constexpr int kToneRate = 8000;

struct ToneTiming {
    int toneMs = 100;
    int silenceMs = 70;
};

// One key's DTMF tone (its standard frequency pair, made by spandsp's
// generator) followed by silence, mono at kToneRate.
Sound DtmfTone(char key, const ToneTiming& timing);

// Writes the sixteen tone files into `dir` under their names in the key table.
void MakeToneFiles(const std::string& dir, const ToneTiming& timing);
