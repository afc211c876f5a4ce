#pragma once

// The Win32 half's peers: a child window per control, a tool window for the
// form. Rectangles come in the layout's pixels (96 dpi) and are scaled here
// by the window's dpi, again whenever that changes (WM_DPICHANGED).

#include "ui/peer.h"

#include <windows.h>

#include <memory>
#include <type_traits>

struct WindowCloser {
    void operator()(HWND hwnd) const { DestroyWindow(hwnd); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;
struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

class Win32FormPeer final : public TFormPeer {
public:
    Win32FormPeer(TForm& form, const TFormLayout& layout);
    HWND Handle() const { return hwnd_.get(); }
    HFONT Font() const { return font_.get(); }
    int Dpi() const { return dpi_; }
    int Scaled(int v) const { return MulDiv(v, dpi_, 96); }
    const TFont& LayoutFont() const { return layoutFont_; }
    // The window moved to a screen of another dpi: everything is scaled to it.
    void DpiChanged(int dpi, const RECT& suggested);

    void SetCaption(const std::string& caption) override;
    TRect Screen() const override;
    TRect Frame() const override;
    void MoveTo(int left, int top) override;
    void Show() override;
    void Hide() override;
    void Activate() override;
    TControl* FocusedControl() const override;
    void Finish() override {}

private:
    TForm& form_;
    int dpi_ = 96;
    TFont layoutFont_;
    FontHandle font_; // outlives the window that uses it
    WindowHandle hwnd_;
};

// A child window for one row of the layout table, its parent's already made.
std::unique_ptr<TPeer> MakeWin32Control(TControl& control, const TLayoutItem& item, const TFormLayout& layout);

// The control a window belongs to, or null.
TControl* ControlOf(HWND hwnd);
HWND Handle(const TControl* control);
// A control's font again, at its window's dpi.
void RefontWin32Control(const TControl& control);
// The layout's font at `dpi`.
FontHandle MakeFont(const TFont& font, int dpi);
// A group box passes its buttons' notifications on to the window.
void SubclassGroupBox(HWND hwnd);
