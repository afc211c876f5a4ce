// The Win32 half of the application: DPI awareness, the message loop, which
// hands every key to the window's rules first, the message boxes, and the
// wait while a tone plays.

#include "ui/application.h"

#include "base/exception.h"
#include "base/win32/handle.h"
#include "base/win32/utf16.h"
#include "ui/peer.h"
#include "ui/win32/accessible.h"
#include "ui/win32/peers.h"

#include <commctrl.h>

#include <utility>
#include <vector>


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
    case VK_SPACE: return TKey::Space;
    default: return TKey::Other;
    }
}

// A key pressed in the main window, offered to its rules first.
bool offer(const MSG& msg, TForm* form)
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
    return form->KeyDown(form->ActiveControl(), keyOf(msg.wParam), shift, typed);
}

BOOL CALLBACK dismissMessageBox(HWND hwnd, LPARAM)
{
    wchar_t cls[16]{};
    GetClassNameW(hwnd, cls, 16);
    if (std::wstring_view(cls) == L"#32770" && IsWindowVisible(hwnd))
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}

class Win32Toolkit final : public TToolkit {
public:
    Win32Toolkit() : woken_(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        if (!woken_)
            throw Exception("The window system cannot be set up");
        becomeDpiAware();
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
    }

    std::unique_ptr<TFormPeer> MakeForm(TForm& form, const TFormLayout& layout) override
    {
        return std::make_unique<Win32FormPeer>(form, layout);
    }

    std::unique_ptr<TPeer> MakeControl(TControl& control, const TLayoutItem& item, const TFormLayout& layout) override
    {
        return MakeWin32Control(control, item, layout);
    }

    // The task bar shows the window's own caption.
    void SetTitle(const std::string&) override {}

    void RunLoop() override
    {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (offer(msg, Application->MainForm()))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    void QuitLoop() override { PostQuitMessage(0); }

    // The user's input made during a tone has stayed in the queue, in order;
    // a screen reader's presses, taken from it meanwhile, are posted again.
    void HoldPress(TButton& button) override { pressesHeld_.push_back(Handle(&button)); }
    void HandlerDone(bool handOver) override
    {
        for (HWND button : std::exchange(pressesHeld_, {}))
            if (handOver)
                PressLater(button);
    }

    void ShowBox(const TForm* owner, const std::string& caption, const std::string& text) override
    {
        MessageBoxW(Handle(owner), Wide(text).c_str(), Wide(caption).c_str(),
                    MB_OK | MB_ICONSTOP | (owner ? 0 : MB_SETFOREGROUND));
    }

    void DismissBoxes() override
    {
        // A message box waiting for OK would hold the end forever.
        EnumThreadWindows(GetCurrentThreadId(), dismissMessageBox, 0);
    }

    void BeginToneWait() override {}
    void EndToneWait() override {}

    // Paints and answers the system (sent and posted messages), but leaves the
    // user's input in the queue. A click on the close box is looked for there.
    void WaitOnce(std::chrono::milliseconds most) override
    {
        HANDLE woken = woken_.get();
        MsgWaitForMultipleObjects(1, &woken, FALSE, static_cast<DWORD>(most.count()), QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE | PM_QS_PAINT)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (PeekMessageW(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE) && msg.wParam == HTCLOSE) {
            PeekMessageW(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE);
            if (auto* form = dynamic_cast<TForm*>(ControlOf(msg.hwnd)))
                form->CloseBoxClicked();
        }
    }

    void Wake() override { SetEvent(woken_.get()); }

private:
    KernelHandle woken_;
    std::vector<HWND> pressesHeld_;
};

} // namespace

std::unique_ptr<TToolkit> MakeToolkit(int&, char**)
{
    return std::make_unique<Win32Toolkit>();
}
