#pragma once

// What the plain reference programs share: a window procedure that ends the
// program with its window, and the message loop.

#include <windows.h>

inline LRESULT CALLBACK QuitWithWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs until the window is gone; with `dialog`, Tab and Enter move among its controls.
inline void RunMessageLoop(HWND dialog = nullptr)
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (dialog && IsDialogMessageW(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
