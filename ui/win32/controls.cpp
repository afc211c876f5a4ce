#include "ui/controls.h"

#include "ui/win32/peer.h"

void TPeerDeleter::operator()(TPeer* peer) const
{
    if (peer && peer->font)
        DeleteObject(peer->font);
    delete peer;
}

TControl* ControlOf(HWND hwnd)
{
    return hwnd ? reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void TControl::SetFocus()
{
    if (HWND h = Handle(this))
        ::SetFocus(h);
}

bool TControl::Focused() const
{
    const HWND h = Handle(this);
    return h && GetFocus() == h;
}

void TButton::Click()
{
    if (HWND h = Handle(this))
        SendMessageW(h, BM_CLICK, 0, 0);
}

const std::string& TEdit::Text() const
{
    if (stale_) {
        const HWND h = Handle(this);
        std::wstring text(static_cast<std::size_t>(h ? GetWindowTextLengthW(h) : 0), L'\0');
        if (!text.empty())
            text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()) + 1)));
        text_ = Utf8(text);
        stale_ = false;
    }
    return text_;
}

void TEdit::SetText(const std::string& text)
{
    if (HWND h = Handle(this))
        SetWindowTextW(h, Wide(text).c_str());
}
