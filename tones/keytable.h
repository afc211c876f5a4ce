#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The sixteen keys of the keypad, in the order a dial string is tested against
// them. The letters have no button: only dialling reaches them.
struct Key {
    char character;                  // as it stands in a dial string, compared exactly
    std::string_view button;         // object name of its keypad button; empty for A to D
    std::string_view stem;           // the tone file is the stem plus ".WAV"
};

inline constexpr std::array<Key, 16> kKeys{{
    {'1', "Button1", "1"},
    {'2', "Button2", "2"},
    {'3', "Button3", "3"},
    {'4', "Button4", "4"},
    {'5', "Button5", "5"},
    {'6', "Button6", "6"},
    {'7', "Button7", "7"},
    {'8', "Button8", "8"},
    {'9', "Button9", "9"},
    {'0', "Button0", "0"},
    {'*', "ButtonAst", "Ast"},
    {'#', "ButtonPound", "#"},
    {'A', "", "A"},
    {'B', "", "B"},
    {'C', "", "C"},
    {'D', "", "D"},
}};

inline constexpr std::string_view kToneSuffix = ".WAV";

// The tone file of a key: its stem and the suffix, with no directory.
inline std::string ToneFileName(const Key& key)
{
    return std::string(key.stem) + std::string(kToneSuffix);
}
