#pragma once

#include <QString>

#include <vector>

// Writes interleaved float frames in any libsndfile format.
void WriteSoundFile(const QString& path, int format, int rate, int channels, const std::vector<float>& frames);
// The tone pair of a DTMF key (frequencies in Hz) for `toneSeconds`, then
// silence up to `seconds`, at any rate and channel count.
std::vector<float> TonePair(double low, double high, int rate, int channels, double toneSeconds, double seconds);
