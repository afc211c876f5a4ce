#pragma once

// What a screen reader asks a control for (WM_GETOBJECT): the standard
// object of its window class, with the name, description and role the layout
// gives, and a press that clicks a button as a user's click does.

#include <windows.h>

void MakeAccessible(HWND hwnd);
