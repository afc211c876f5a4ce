// The keypad window moved to a screen of 144 dpi and back, told as Windows
// tells it (WM_DPICHANGED): at 144 the client, the controls and the fonts are
// half as big again and every caption fits; back at 96 the window is what it
// was, pixel for pixel. The client at 144 dpi is written as a BMP to the path
// given as the first argument, for a person to look at.
//   dpichange OUT.bmp

#include "app/main.h"
#include "ui/application.h"
#include "ui/win32/peers.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Expected {
    const char* name;
    TRect at144; // in the parent's client area
};
// The layout's rectangles, scaled by MulDiv(v, 144, 96).
constexpr Expected kAt144[] = {
    {"ToDial", {8, 246, 158, 32}},       {"Button10", {8, 285, 75, 38}}, {"Button11", {92, 285, 75, 38}},
    {"GroupBox1", {8, 2, 158, 239}},     {"Button1", {17, 35, 30, 30}},  {"ButtonPound", {107, 197, 30, 30}},
};
constexpr LONG kFontAt144 = -17; // the layout's -11 at 144 dpi

int failures = 0;

void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    failures += ok ? 0 : 1;
}

std::string text(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

HWND window() { return Handle(Form1); }

// Where a control is, in its parent's client area.
TRect placeOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::vector<TRect> places()
{
    std::vector<TRect> all;
    for (const TControl* c : Form1->TabOrder())
        all.push_back(placeOf(Handle(c)));
    return all;
}

TRect client()
{
    RECT r{};
    GetClientRect(window(), &r);
    return {0, 0, r.right, r.bottom};
}

HFONT fontOf(HWND hwnd) { return reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)); }

LONG heightOf(HFONT font)
{
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf.lfHeight;
}

void settle()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    RedrawWindow(window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// As Windows sends it: the new dpi and the window's rectangle scaled about its top-left corner.
void moveToDpi(int from, int to)
{
    RECT r{};
    GetWindowRect(window(), &r);
    RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, to, from),
                   r.top + MulDiv(r.bottom - r.top, to, from)};
    SendMessageW(window(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    settle();
    GetWindowRect(window(), &r);
    check(r.left == suggested.left && r.top == suggested.top,
          "at " + std::to_string(to) + " dpi the window keeps the suggested corner");
}

// The client area as drawn on screen: a 24-bit bottom-up DIB, as a BMP file holds it.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bits;
    bool operator==(const Picture&) const = default;
};

Picture capture()
{
    Picture p{client().width, client().height, {}};
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, p.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(window());
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, p.width, p.height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const std::uint8_t*>(bits);
    p.bits.assign(first, first + (p.width * 3 + 3) / 4 * 4 * p.height);
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(window(), screen);
    return p;
}

void writeBmp(const Picture& p, const char* path)
{
    BITMAPINFOHEADER info{sizeof info, p.width, p.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD offset = sizeof(BITMAPFILEHEADER) + sizeof info;
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(offset + p.bits.size()), 0, 0, offset};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(p.bits.data()), static_cast<std::streamsize>(p.bits.size()));
    check(out.good(), std::string("the 144-dpi picture is written to ") + path);
}

// Each label's caption, in the label's font, fits inside it.
void checkCaptionsFit()
{
    for (const TControl* c : Form1->TabOrder()) {
        if (!dynamic_cast<const TLabel*>(c))
            continue;
        HWND hwnd = Handle(c);
        HDC dc = GetDC(hwnd);
        const HGDIOBJ old = SelectObject(dc, fontOf(hwnd));
        const std::wstring caption(c->Caption().begin(), c->Caption().end()); // ASCII captions
        SIZE need{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &need);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        const TRect has = placeOf(hwnd);
        check(need.cx <= has.width && need.cy <= has.height,
              c->Name() + " shows \"" + c->Caption() + "\" (" + std::to_string(need.cx) + "x" +
                  std::to_string(need.cy) + ") whole in " + text(has));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dpichange OUT.bmp\n");
        return 2;
    }
    TApplication application(argc, argv);
    Application->SetTitle("Pelorin");
    Application->CreateForm(Form1);
    Form1->Show();
    Form1->ToDial->SetText("555-1234");
    Form1->Button1->SetFocus(); // no blinking caret in the pictures
    settle();
    check(static_cast<const Win32FormPeer*>(Form1->Window())->Dpi() == 96, "the window starts at 96 dpi");
    check(client() == TRect{0, 0, 115, 218}, "at 96 dpi the client is " + text(client()));
    const std::vector<TRect> before = places();
    const Picture at96 = capture();
    // The window's font, and a key's own.
    const TControl* const fonted[] = {Form1->ToDial, Form1->Button1};
    std::vector<HFONT> fontsAt96;
    for (const TControl* c : fonted)
        fontsAt96.push_back(fontOf(Handle(c)));

    moveToDpi(96, 144);
    check(client() == TRect{0, 0, 173, 327}, "at 144 dpi the client is " + text(client()));
    for (const Expected& e : kAt144) {
        const TRect has = placeOf(Handle(Form1->FindControl(e.name)));
        check(has == e.at144, std::string(e.name) + " is at " + text(has) + ", wanted " + text(e.at144));
    }
    for (const TControl* c : fonted) {
        const LONG height = heightOf(fontOf(Handle(c)));
        check(height == kFontAt144, c->Name() + "'s font is " + std::to_string(height) + " high");
    }
    for (HFONT old : fontsAt96)
        check(GetObjectType(old) == 0, "a font of 96 dpi is freed once replaced");
    checkCaptionsFit();
    writeBmp(capture(), argv[1]);

    moveToDpi(144, 96);
    check(client() == TRect{0, 0, 115, 218}, "back at 96 dpi the client is " + text(client()));
    check(places() == before, "back at 96 dpi every control is where it was");
    check(capture() == at96, "back at 96 dpi the window looks as it did, pixel for pixel");
    return failures ? 1 : 0;
}
