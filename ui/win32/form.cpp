// The Win32 half of the window: a tool window with only a close box, whose
// window procedure reports the controls' events to the layer.

#include "ui/form.h"

#include "base/exception.h"
#include "base/win32/utf16.h"
#include "ui/application.h"
#include "ui/win32/classes.h"
#include "ui/win32/peers.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace {

// The dpi of the screen the window is on; on Windows 7, which has one dpi
// for every screen, the system's.
int windowDpi(HWND hwnd)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    if (auto get = reinterpret_cast<GetDpiForWindow>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"))))
        if (const UINT dpi = get(hwnd))
            return static_cast<int>(dpi);
    HDC dc = GetDC(hwnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(hwnd, dc);
    return dpi > 0 ? dpi : 96;
}

// The window's face colour behind the labels and inside the group box.
LRESULT face(HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// A notification from a control: a button was pressed, the edit changed.
void command(WPARAM wParam, LPARAM lParam)
{
    TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
    if (auto* button = dynamic_cast<TButton*>(control); button && HIWORD(wParam) == BN_CLICKED)
        button->Clicked();
    else if (auto* edit = dynamic_cast<TEdit*>(control); edit && HIWORD(wParam) == EN_CHANGE)
        edit->TextChanged();
}

LRESULT CALLBACK formProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        command(wParam, lParam);
        return 0;
    case WM_CLOSE:
        if (auto* form = dynamic_cast<TForm*>(ControlOf(hwnd)))
            form->CloseBoxClicked();
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return face(reinterpret_cast<HDC>(wParam));
    case WM_DPICHANGED:
        if (auto* form = dynamic_cast<TForm*>(ControlOf(hwnd)); form && form->Window())
            static_cast<Win32FormPeer*>(form->Window())->DpiChanged(HIWORD(wParam), *reinterpret_cast<RECT*>(lParam));
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Once this is answered Windows may end the process at any moment, and
        // one that Wine ends so now and then exits with 1 or lingers: the
        // program has nothing to save and ends itself first, the tone with it.
        // It ends at once, without the DLLs' detach that ExitProcess runs:
        // there Wine's sound driver, its thread cut off in a call, now and
        // then crashed or kept the process alive on a busy machine.
        if (wParam)
            TerminateProcess(GetCurrentProcess(), 0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A plain group box leaves its inside unpainted: it is painted in the window's colour.
LRESULT CALLBACK groupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_COMMAND:
        command(wParam, lParam);
        return 0;
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return face(reinterpret_cast<HDC>(wParam));
    default:
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
}

const wchar_t* registeredClass(std::string_view name)
{
    static std::wstring className;
    if (className.empty()) {
        className = L"T" + Wide(name);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = formProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, L"MAINICON");
        wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = className.c_str();
        RegisterClassExW(&wc);
    }
    return className.c_str();
}

// The outer size of a window with this client size.
SIZE outerSize(int width, int height)
{
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
    return {r.right - r.left, r.bottom - r.top};
}

// Gives the window this client size around the frame it has now.
void setClientSize(HWND hwnd, int width, int height)
{
    RECT outer{}, client{};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left + width - client.right,
                 outer.bottom - outer.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void SubclassGroupBox(HWND hwnd)
{
    SetWindowSubclass(hwnd, groupProc, 1, 0);
}

Win32FormPeer::Win32FormPeer(TForm& form, const TFormLayout& layout) : form_(form), layoutFont_(layout.font)
{
    hwnd_.reset(CreateWindowExW(kFormExStyle, registeredClass(layout.name), Wide(layout.caption).c_str(), kFormStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!hwnd_)
        throw Exception("The window cannot be created");
    SetWindowLongPtrW(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&form));
    // Sized once it is on a screen, for that screen's dpi.
    dpi_ = windowDpi(Handle());
    const SIZE size = outerSize(Scaled(layout.clientWidth), Scaled(layout.clientHeight));
    SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    font_ = MakeFont(layout.font, dpi_);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
}

void Win32FormPeer::DpiChanged(int dpi, const RECT& suggested)
{
    dpi_ = dpi;
    const FontHandle old = std::exchange(font_, MakeFont(layoutFont_, dpi_)); // freed when no control uses it
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    for (const TControl* control : form_.TabOrder())
        RefontWin32Control(*control);
    form_.Rescaled();
    // The suggested size allows for a frame drawn at the new dpi, which Wine does not do: the window
    // takes the suggested rectangle, then its client the layout's size inside the frame it really has.
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    setClientSize(Handle(), Scaled(form_.Bounds().width), Scaled(form_.Bounds().height));
    // The group box paints its whole inside, over its labels: all is painted again, parents first.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Win32FormPeer::SetCaption(const std::string& caption)
{
    SetWindowTextW(Handle(), Wide(caption).c_str());
}

// The whole of the monitor the window is on (or nearest to).
TRect Win32FormPeer::Screen() const
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &info))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT& r = info.rcMonitor;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TRect Win32FormPeer::Frame() const
{
    RECT r{};
    GetWindowRect(Handle(), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Win32FormPeer::MoveTo(int left, int top)
{
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32FormPeer::Show()
{
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
}

void Win32FormPeer::Hide()
{
    ShowWindow(Handle(), SW_HIDE);
}

void Win32FormPeer::Activate()
{
    SetActiveWindow(Handle());
}

TControl* Win32FormPeer::FocusedControl() const
{
    TControl* c = ControlOf(GetFocus());
    return c && c != &form_ && c->Form() == &form_ ? c : nullptr;
}
