#pragma once

// A window's stored layout as plain data: the window itself, and each control
// with its parent, rectangle, caption, accessible name and tab order. Each
// toolkit builds the same window from the same table.

#include "ui/control.h"

#include <string_view>

enum class TControlKind { Edit, Button, GroupBox, Label };

struct TFont {
    std::string_view name;
    int height; // negative: the character height in pixels at 96 dpi
};

struct TFormLayout {
    std::string_view name;
    std::string_view caption;
    int clientWidth, clientHeight;
    TFont font;
};

struct TLayoutItem {
    TControlKind kind;
    std::string_view name;
    std::string_view parent; // empty: the window itself
    TRect rect;              // in the parent's client area
    std::string_view caption;
    std::string_view accessibleName;
    int tabOrder;            // among the controls of the same parent; -1 for a label
    bool ownFont = false;    // carries its own copy of the window's font
    bool isDefault = false;  // the default button
    std::string_view focusControl = {}; // a label: the control it names, which it describes to a screen reader
};
