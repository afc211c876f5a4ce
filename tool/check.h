#pragma once

#include <iosfwd>
#include <string>

// What a DTMF receiver makes of one tone file.
struct ToneReport {
    std::string file;
    std::string heard;      // the keys spandsp's receiver decoded
    double toneMs = 0;      // the first tone's length
    double silenceMs = 0;   // from its end to the end of the file
    double lowDbm0 = -99;   // level of the key's row frequency
    double highDbm0 = -99;  // level of the key's column frequency
    double twistDb = 0;     // high minus low
    std::string problem;    // empty when the file passes
};

// The receiver limits a tone must meet.
inline constexpr double kMinToneMs = 40;
inline constexpr double kMinLevelDbm0 = -25;
inline constexpr double kMaxLevelDbm0 = 0;
inline constexpr double kMaxTwistDb = 4;        // column louder than row
inline constexpr double kMaxReverseTwistDb = 8; // row louder than column

ToneReport CheckToneFile(const std::string& path, char key);

// Checks the sixteen tone files in `dir` and prints a table; true when all pass.
bool CheckToneFiles(const std::string& dir, std::ostream& out);
