// The reference for the keypad's own start-up and memory on Windows: a plain
// Win32 program titled "Reference" with the keypad's controls, made straight
// from its stored layout (app/layout.cpp) with CreateWindowEx, in its font,
// that first opens the wave-audio device as the keypad does at start
// (WAVE_MAPPER, 8000 Hz mono 16-bit) and then shows the window. Built twice:
// with the keypad's manifest, so that its controls are the same common
// controls 6 the keypad's are, and without, with user32's classic ones. No
// icon, threads or DPI scaling (the benchmark's prefix has 96 dpi).

#include "app/layout.h"
#include "base/win32/utf16.h"
#include "plainwindow.h"
#include "ui/win32/classes.h"

#include <windows.h>
#include <mmsystem.h>

#include <map>
#include <string_view>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEOUT out = nullptr;
    if (waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return 1;

    WNDCLASSW wc{};
    wc.lpfnWndProc = QuitWithWindow;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"Reference";
    RegisterClassW(&wc);
    RECT r{0, 0, kForm1Layout.clientWidth, kForm1Layout.clientHeight};
    AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
    HWND window = CreateWindowExW(kFormExStyle, L"Reference", L"Reference", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    HFONT font = CreateFontW(kForm1Layout.font.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             Wide(kForm1Layout.font.name).c_str());
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // A parent comes before its children in the table.
    std::map<std::string_view, HWND> made{{std::string_view{}, window}};
    for (const TLayoutItem& item : kForm1Controls) {
        const TWin32Class cls = ControlClassOf(item);
        const TRect& b = item.rect;
        HWND control = CreateWindowExW(cls.exStyle, cls.name, Wide(item.caption).c_str(), cls.style, b.left, b.top,
                                       b.width, b.height, made.at(item.parent), nullptr, instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        made[item.name] = control;
    }

    ShowWindow(window, show);
    RunMessageLoop(window);
    DeleteObject(font);
    waveOutClose(out);
    return 0;
}
