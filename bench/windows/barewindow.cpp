// The reference for start-up and memory on Windows: a bare Win32 window with
// a message loop, titled "Bare", and nothing else.

#include "plainwindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = QuitWithWindow;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"Bare";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"Bare", L"Bare", WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, 121,
                                240, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, show);
    RunMessageLoop();
    return 0;
}
