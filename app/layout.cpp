// The window's stored layout: every control with its parent, position and
// size in pixels, caption, accessible name and tab order. Plain data: a
// program that only needs the table (the benchmark's reference) links it alone.

#include "app/layout.h"

namespace {

using enum TControlKind;

constexpr TLayoutItem kItems[] = {
    // kind, name, parent, {left, top, width, height}, caption, accessible name, tab order, own font, default,
    // and for a label the key it names
    {Edit, "ToDial", "", {5, 164, 105, 21}, "", "Dial string", 1},
    {Button, "Button10", "", {5, 190, 50, 25}, "Dial", "Dial", 2, false, true},
    {Button, "Button11", "", {61, 190, 50, 25}, "&Exit", "Exit", 3},
    {GroupBox, "GroupBox1", "", {5, 1, 105, 159}, "", "Keypad", 4},
    {Label, "Label2", "GroupBox1", {41, 9, 21, 13}, "ABC", "", -1, false, false, "Button2"},
    {Label, "Label3", "GroupBox1", {71, 9, 21, 13}, "DEF", "", -1, false, false, "Button3"},
    {Label, "Label4", "GroupBox1", {11, 45, 19, 13}, "GHI", "", -1, false, false, "Button4"},
    {Label, "Label5", "GroupBox1", {41, 45, 18, 13}, "JKL", "", -1, false, false, "Button5"},
    {Label, "Label6", "GroupBox1", {69, 45, 25, 13}, "MNO", "", -1, false, false, "Button6"},
    {Label, "Label7", "GroupBox1", {5, 81, 30, 13}, "PQRS", "", -1, false, false, "Button7"},
    {Label, "Label8", "GroupBox1", {40, 81, 22, 13}, "TUV", "", -1, false, false, "Button8"},
    {Label, "Label9", "GroupBox1", {65, 81, 32, 13}, "WXYZ", "", -1, false, false, "Button9"},
    {Label, "Label10", "GroupBox1", {39, 117, 23, 13}, "OPR", "", -1, false, false, "Button0"},
    {Button, "Button1", "GroupBox1", {11, 23, 20, 20}, "1", "one", 0, true},
    {Button, "Button2", "GroupBox1", {41, 23, 20, 20}, "2", "two", 1, true},
    {Button, "Button3", "GroupBox1", {71, 23, 20, 20}, "3", "three", 2, true},
    {Button, "Button4", "GroupBox1", {11, 59, 20, 20}, "4", "four", 3, true},
    {Button, "Button5", "GroupBox1", {41, 59, 20, 20}, "5", "five", 4, true},
    {Button, "Button6", "GroupBox1", {71, 59, 20, 20}, "6", "six", 5, true},
    {Button, "Button7", "GroupBox1", {11, 95, 20, 20}, "7", "seven", 6, true},
    {Button, "Button8", "GroupBox1", {41, 95, 20, 20}, "8", "eight", 7, true},
    {Button, "Button9", "GroupBox1", {71, 95, 20, 20}, "9", "nine", 8, true},
    {Button, "ButtonAst", "GroupBox1", {11, 131, 20, 20}, "*", "star", 9, true},
    {Button, "Button0", "GroupBox1", {40, 131, 20, 20}, "0", "zero", 10, true},
    {Button, "ButtonPound", "GroupBox1", {71, 131, 20, 20}, "#", "pound", 11, true},
};

} // namespace

// Designed at 96 dpi; the caption is replaced by the title in FormCreate.
const TFormLayout kForm1Layout{"Form1", "Form1", 115, 218, {"MS Sans Serif", -11}};
const std::span<const TLayoutItem> kForm1Controls{kItems};
