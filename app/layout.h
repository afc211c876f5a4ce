#pragma once

// The stored layout of Form1 (layout.cpp), plain data.

#include "ui/layout.h"

#include <span>

extern const TFormLayout kForm1Layout;
extern const std::span<const TLayoutItem> kForm1Controls;
