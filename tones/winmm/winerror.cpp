#include "tones/winmm/winerror.h"

#include <mmsystem.h>

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string utf8(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

std::string SystemErrorText(DWORD code)
{
    wchar_t buffer[512]{};
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 512, nullptr))
        return {};
    return trimmed(utf8(buffer));
}

std::string WaveOutErrorText(UINT code)
{
    wchar_t buffer[MAXERRORLENGTH]{};
    if (waveOutGetErrorTextW(code, buffer, MAXERRORLENGTH) != MMSYSERR_NOERROR)
        return {};
    return trimmed(utf8(buffer));
}
