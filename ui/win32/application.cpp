// The Win32 half of the application: DPI awareness, the message loop, which
// hands every key to the window's rules first and the user's input to the
// event gate while it holds, the message boxes, and the wait while a tone plays.

#include "ui/application.h"

#include "base/exception.h"
#include "base/win32/handle.h"
#include "base/win32/utf16.h"
#include "ui/peer.h"
#include "ui/win32/accessible.h"
#include "ui/win32/peers.h"

#include <commctrl.h>

#include <deque>
#include <functional>
#include <utility>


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

// The modifiers held with a key, read right after it was taken from the
// queue; none for any other message.
unsigned shiftOf(const MSG& msg)
{
    unsigned shift = ssNone;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return shift;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

// A key pressed in the main window, offered to its rules first.
bool offer(const MSG& msg, unsigned shift, TForm* form)
{
    if (!form || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN))
        return false;
    const HWND top = Handle(form);
    if (msg.hwnd != top && !IsChild(top, msg.hwnd))
        return false;
    char32_t typed = 0;
    if (msg.wParam >= 'A' && msg.wParam <= 'Z')
        typed = U'a' + static_cast<char32_t>(msg.wParam - 'A');
    else if (msg.wParam >= '0' && msg.wParam <= '9')
        typed = static_cast<char32_t>(msg.wParam);
    return form->KeyDown(form->ActiveControl(), keyOf(msg.wParam), shift, typed);
}

// A message taken from the queue, delivered: the window's rules first.
void deliver(MSG msg, unsigned shift)
{
    if (offer(msg, shift, Application->MainForm()))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

bool isInput(const MSG& msg)
{
    return (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
           (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
           (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCXBUTTONDBLCLK);
}

// The user's input that came while the gate holds: the close box at once,
// moves dropped, the rest handed to the gate with the modifiers it came with.
void holdInput(const MSG& msg)
{
    if (msg.message == WM_NCLBUTTONDOWN && msg.wParam == HTCLOSE) {
        if (auto* form = dynamic_cast<TForm*>(ControlOf(msg.hwnd)))
            form->CloseBoxClicked();
        return;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE || msg.message == WM_MOUSEWHEEL)
        return;
    Application->Gate().Hold([msg, shift = shiftOf(msg)] { deliver(msg, shift); });
}

// Jobs for the loop, run from a thread timer: its message reaches the timer's
// procedure from any message loop, a box's too.
std::deque<std::function<void()>> laterJobs;

void CALLBACK runLater(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    while (!laterJobs.empty()) {
        const std::function<void()> job = std::move(laterJobs.front());
        laterJobs.pop_front();
        job();
    }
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
            if (isInput(msg) && Application->Gate().Holding())
                holdInput(msg);
            else
                deliver(msg, shiftOf(msg));
        }
    }

    void QuitLoop() override { PostQuitMessage(0); }

    void Later(std::function<void()> job) override
    {
        laterJobs.push_back(std::move(job));
        SetTimer(nullptr, 0, 0, runLater);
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

    // Takes the user's input from the queue for the gate, in order, before
    // what was posted (a screen reader's press among it) joins it there;
    // paints and answers the system meanwhile.
    void WaitOnce(std::chrono::milliseconds most) override
    {
        HANDLE woken = woken_.get();
        MsgWaitForMultipleObjects(1, &woken, FALSE, static_cast<DWORD>(most.count()), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT))
            holdInput(msg);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE | PM_QS_PAINT)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    void Wake() override { SetEvent(woken_.get()); }

private:
    KernelHandle woken_;
};

} // namespace

std::unique_ptr<TToolkit> MakeToolkit(int&, char**)
{
    return std::make_unique<Win32Toolkit>();
}
