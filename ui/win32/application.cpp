// The Win32 half of the application object: DPI awareness, the message loop
// with the window's own keyboard rules, and the message boxes.

#include "ui/application.h"

#include "ui/tonewait.h"
#include "ui/win32/peer.h"

#include <commctrl.h>

namespace {

// Per-monitor awareness where Windows has it, else the older system-wide kind.
void becomeDpiAware()
{
    using SetContext = BOOL(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (auto set = reinterpret_cast<SetContext>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext"))))
        if (set(reinterpret_cast<HANDLE>(-4))) // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
            return;
    SetProcessDPIAware();
}

TKey keyOf(WPARAM vk)
{
    switch (vk) {
    case VK_LEFT: return TKey::Left;
    case VK_RIGHT: return TKey::Right;
    case VK_UP: return TKey::Up;
    case VK_DOWN: return TKey::Down;
    case VK_RETURN: return TKey::Return;
    case VK_TAB: return TKey::Tab;
    case VK_ESCAPE: return TKey::Escape;
    default: return TKey::Other;
    }
}

// A key pressed in the main window, offered to its own rules first.
bool windowRules(const MSG& msg, TForm* form)
{
    if (!form || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN))
        return false;
    const HWND top = Handle(form);
    if (msg.hwnd != top && !IsChild(top, msg.hwnd))
        return false;
    unsigned shift = ssNone;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    char32_t typed = 0;
    if (msg.wParam >= 'A' && msg.wParam <= 'Z')
        typed = U'a' + static_cast<char32_t>(msg.wParam - 'A');
    else if (msg.wParam >= '0' && msg.wParam <= '9')
        typed = static_cast<char32_t>(msg.wParam);
    TControl* focused = ControlOf(GetFocus());
    if (focused == form)
        focused = nullptr;
    return form->KeyDown(focused, keyOf(msg.wParam), shift, typed);
}

BOOL CALLBACK closeBox(HWND hwnd, LPARAM)
{
    wchar_t cls[16]{};
    GetClassNameW(hwnd, cls, 16);
    if (std::wstring_view(cls) == L"#32770" && IsWindowVisible(hwnd))
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}

} // namespace

struct TApplication::Native {};

TApplication::TApplication(int&, char**) : native_(std::make_unique<Native>())
{
    Application = this;
    becomeDpiAware();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    toneWait_ = std::make_unique<TToneWait>();
}

TApplication::~TApplication()
{
    mainForm_.reset();
    toneWait_.reset();
    Application = nullptr;
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
}

int TApplication::Run()
{
    if (!mainForm_ || terminated_)
        return 0;
    mainForm_->Show();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (windowRules(msg, mainForm_.get()))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

void TApplication::handlerDone() {}

void TApplication::quitLoop()
{
    PostQuitMessage(0);
}

void TApplication::dismissBoxes()
{
    // A message box waiting for OK would hold the end forever.
    EnumThreadWindows(GetCurrentThreadId(), closeBox, 0);
}

void TApplication::showErrorBox(const std::string& text)
{
    MessageBoxW(Handle(mainForm_.get()), Wide(text).c_str(), Wide(title_).c_str(), MB_OK | MB_ICONSTOP);
}

void TApplication::restoreFocus(TControl* control)
{
    if (HWND h = Handle(control))
        SetFocus(h);
}

void TApplication::showStartupBox(const std::string& text)
{
    MessageBoxW(nullptr, Wide(text).c_str(), L"Anwendungsfehler", MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}
