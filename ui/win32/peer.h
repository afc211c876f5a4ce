#pragma once

// The Win32 window behind a control of the layer.

#include "ui/control.h"

#include <windows.h>

#include <string>
#include <string_view>

struct TPeer {
    HWND hwnd = nullptr;
    HFONT font = nullptr; // a control's own font, deleted with it
};

inline HWND Handle(const TControl* control)
{
    return control && control->Peer() ? control->Peer()->hwnd : nullptr;
}

// The control a window belongs to, or null.
TControl* ControlOf(HWND hwnd);

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
