// The Win32 half's controls: one child window for each row of the layout table.

#include "ui/controls.h"

#include "base/exception.h"
#include "base/win32/utf16.h"
#include "ui/form.h"
#include "ui/win32/accessible.h"
#include "ui/win32/classes.h"
#include "ui/win32/peers.h"

#include <utility>

// Null for a null handle and for a window whose user data is not yet set, as during
// CreateWindowExW. The cast back adjusts nothing, so the pointer must have been stored as a
// TControl*, not as a derived type.
TControl* ControlOf(HWND hwnd)
{
    return hwnd ? reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

// Layout sizes are for 96 dpi. The sign must survive scaling, since Windows reads a negative
// height as the character height and a positive one as the cell height: -12 at 144 dpi becomes
// -18.
FontHandle MakeFont(const TFont& font, int dpi)
{
    const int height = font.height < 0 ? -MulDiv(-font.height, dpi, 96) : MulDiv(font.height, dpi, 96);
    return FontHandle(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, Wide(font.name).c_str()));
}

namespace {

std::wstring windowText(HWND hwnd)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)), L'\0');
    // The size passed counts the terminating null: for "abc" the string holds 3 characters and 4
    // is passed, the null landing on the string's own. The reported length may exceed the real
    // one, so the text is cut to what was copied.
    if (!text.empty())
        text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()) + 1)));
    return text;
}

// A child window, destroyed with its parent, and the font it carries if its own.
class Win32ControlPeer final : public TPeer {
public:
    // Keeps a reference to the form's peer for its scale and shared font, so that peer must
    // outlive this one.
    Win32ControlPeer(const Win32FormPeer& form, HWND hwnd, FontHandle font)
        : form_(form), hwnd_(hwnd), font_(std::move(font))
    {
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(this->font()), FALSE);
    }
    HWND Handle() const { return hwnd_; }
    // At the window's new dpi; an own font is made again, the old one freed once replaced.
    void Refont()
    {
        const FontHandle old = font_ ? std::exchange(font_, MakeFont(form_.LayoutFont(), form_.Dpi())) : nullptr;
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    }

    void SetBounds(const TRect& r) override
    {
        // Takes layout units and scales them here; position is relative to the parent window. The
        // flags leave stacking order and activation alone.
        SetWindowPos(hwnd_, nullptr, form_.Scaled(r.left), form_.Scaled(r.top), form_.Scaled(r.width),
                     form_.Scaled(r.height), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int CaptionWidth() const override
    {
        HDC dc = GetDC(hwnd_);
        // A fresh DC carries the system font, so the control's own must be selected or the width
        // would be wrong. The old one goes back before the DC is released.
        const HGDIOBJ old = SelectObject(dc, font());
        SIZE size{};
        const std::wstring text = windowText(hwnd_);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        // Turns pixels back into layout units: 101 pixels at 144 dpi are 67.3 units, and (9696 +
        // 143) / 144 gives 68.
        return (size.cx * 96 + form_.Dpi() - 1) / form_.Dpi(); // rounded up: the caption is never cut
    }
    void SetFocus() override { ::SetFocus(hwnd_); }
    // Sent, so the click has been handled by the time this returns.
    void Click() override { SendMessageW(hwnd_, BM_CLICK, 0, 0); }
    std::string Text() const override { return Utf8(windowText(hwnd_)); }
    void SetText(const std::string& text) override { SetWindowTextW(hwnd_, Wide(text).c_str()); }

private:
    // A null font_ means the form's font, asked for at each use because the form may replace it.
    HFONT font() const { return font_ ? font_.get() : form_.Font(); }
    const Win32FormPeer& form_;
    HWND hwnd_;
    FontHandle font_;
};

} // namespace

// A form keeps its peer in Window(), other controls in Peer(), so the form is tested first. A null
// control, or one without a peer yet, gives null.
HWND Handle(const TControl* control)
{
    if (const auto* form = dynamic_cast<const TForm*>(control))
        return form->Window() ? static_cast<const Win32FormPeer*>(form->Window())->Handle() : nullptr;
    const auto* p = control ? static_cast<const Win32ControlPeer*>(control->Peer()) : nullptr;
    return p ? p->Handle() : nullptr;
}

// Controls that share the form's font are sent whatever it holds now, so the form must renew its
// font and dpi before this is called.
void RefontWin32Control(const TControl& control)
{
    if (auto* p = static_cast<Win32ControlPeer*>(control.Peer()))
        p->Refont();
}

std::unique_ptr<TPeer> MakeWin32Control(TControl& control, const TLayoutItem& item, const TFormLayout& layout)
{
    // The form's window must already exist, and so must the parent's peer: Handle() below finds
    // the parent through it, and a child window cannot be created without a parent.
    const auto& form = static_cast<const Win32FormPeer&>(*control.Form()->Window());
    const TWin32Class cls = ControlClassOf(item);
    const TRect& r = item.rect;
    HWND hwnd = CreateWindowExW(cls.exStyle, cls.name, Wide(item.caption).c_str(), cls.style, form.Scaled(r.left),
                                form.Scaled(r.top), form.Scaled(r.width), form.Scaled(r.height),
                                Handle(control.Parent()), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        throw Exception("The control " + std::string(item.name) + " cannot be created");
    // Stored as a TControl*, the type ControlOf() casts back to. The control must stay at this
    // address while the window lives.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    MakeAccessible(hwnd);
    switch (item.kind) {
    case TControlKind::Edit:
        SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0); // no limit on what may be typed or pasted
        break;
    case TControlKind::GroupBox:
        SubclassGroupBox(hwnd);
        break;
    default:
        break;
    }
    // The keys carry their own font.
    return std::make_unique<Win32ControlPeer>(form, hwnd, item.ownFont ? MakeFont(layout.font, form.Dpi()) : nullptr);
}
