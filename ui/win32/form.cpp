// The Win32 half of the window: a tool window with only a close box, a child
// window per control of the stored layout, each size scaled once by dpi/96.

#include "ui/form.h"

#include "ui/application.h"
#include "ui/peer.h"
#include "ui/win32/peer.h"

#include <commctrl.h>

namespace {

constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A small caption with a close box; the task bar still shows the program.
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

int scaled(int v, int dpi)
{
    return MulDiv(v, dpi, 96);
}

int screenDpi()
{
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

HFONT makeFont(const TFont& font, int dpi)
{
    const int height = font.height < 0 ? -scaled(-font.height, dpi) : scaled(font.height, dpi);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, Wide(font.name).c_str());
}

TForm* formOf(HWND hwnd)
{
    return dynamic_cast<TForm*>(ControlOf(hwnd));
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
        // The close box ends the program at once, even while a tone plays.
        if (Application && Application->InHandler())
            Application->Terminate();
        else if (TForm* form = formOf(hwnd))
            form->Close();
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return face(reinterpret_cast<HDC>(wParam));
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam && Application)
            Application->Terminate();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A group box passes its buttons' notifications on to the window, and paints
// its inside in the window's colour (a plain group box leaves it unpainted).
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

struct FormPeer : TPeer {
    int dpi = 96;
    bool shown = false;
};

FormPeer* formPeer(const TForm& form)
{
    return static_cast<FormPeer*>(form.Peer());
}

} // namespace

TForm::TForm()
{
    AttachPeer(new FormPeer);
}

TForm::~TForm()
{
    if (HWND h = Handle(this))
        DestroyWindow(h);
}

void TForm::SetCaption(const std::string& caption)
{
    caption_ = caption;
    SetWindowTextW(Handle(this), Wide(caption).c_str());
}

void TForm::Show()
{
    FormPeer* p = formPeer(*this);
    if (!p->shown) {
        p->shown = true;
        // Centred on the whole screen, not the work area.
        RECT r{};
        GetWindowRect(p->hwnd, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
        const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
        SetWindowPos(p->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(p->hwnd, SW_SHOW);
    SetForegroundWindow(p->hwnd);
    for (TControl* c : TabOrder())
        if (c->TabStop()) {
            c->SetFocus();
            break;
        }
}

TControl* TForm::ActiveControl() const
{
    TControl* c = ControlOf(GetFocus());
    return c && c->Form() == this && c != this ? c : nullptr;
}

void TForm::CloseNow()
{
    ShowWindow(Handle(this), SW_HIDE);
    PostQuitMessage(0);
}

void peer::LayOut(TForm& form, const TFormLayout& layout)
{
    FormPeer* p = formPeer(form);
    p->dpi = screenDpi();
    RECT r{0, 0, scaled(layout.clientWidth, p->dpi), scaled(layout.clientHeight, p->dpi)};
    AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
    p->hwnd = CreateWindowExW(kFormExStyle, registeredClass(layout.name), Wide(layout.caption).c_str(), kFormStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!p->hwnd)
        throw Exception("The window cannot be created");
    SetWindowLongPtrW(p->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&form));
    p->font = makeFont(layout.font, p->dpi);
    SendMessageW(p->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(p->font), FALSE);
}

void peer::Create(TControl& control, const TLayoutItem& item, const TFormLayout& layout)
{
    TForm* form = control.Form();
    const int dpi = formPeer(*form)->dpi;
    const HWND parent = Handle(control.Parent());
    const wchar_t* cls = L"BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    switch (item.kind) {
    case TControlKind::Edit:
        cls = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case TControlKind::Button:
        style |= WS_TABSTOP | (item.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    case TControlKind::GroupBox:
        style |= BS_GROUPBOX;
        exStyle = WS_EX_CONTROLPARENT;
        break;
    case TControlKind::Label:
        cls = L"STATIC";
        style |= SS_LEFT | SS_NOPREFIX;
        break;
    }
    auto* p = new TPeer;
    control.AttachPeer(p);
    const TRect& r = item.rect;
    p->hwnd = CreateWindowExW(exStyle, cls, Wide(item.caption).c_str(), style, scaled(r.left, dpi), scaled(r.top, dpi),
                              scaled(r.width, dpi), scaled(r.height, dpi), parent, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (!p->hwnd)
        throw Exception("The control " + std::string(item.name) + " cannot be created");
    SetWindowLongPtrW(p->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    HFONT font = formPeer(*form)->font;
    if (item.ownFont)
        font = p->font = makeFont(layout.font, dpi); // the keys carry their own font
    SendMessageW(p->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    switch (item.kind) {
    case TControlKind::Edit:
        SendMessageW(p->hwnd, EM_SETLIMITTEXT, 0, 0); // no limit on what may be typed or pasted
        break;
    case TControlKind::GroupBox:
        SetWindowSubclass(p->hwnd, groupProc, 1, 0);
        break;
    case TControlKind::Label: {
        // As wide as its text needs, from its stored corner, so no caption is cut.
        HDC dc = GetDC(p->hwnd);
        const HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        const std::wstring text = Wide(item.caption);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(p->hwnd, dc);
        if (size.cx > scaled(r.width, dpi))
            SetWindowPos(p->hwnd, nullptr, 0, 0, size.cx, scaled(r.height, dpi), SWP_NOMOVE | SWP_NOZORDER);
        break;
    }
    default:
        break;
    }
}

void peer::Finish(TForm&) {}
