/*
 * Looks up Windows' text for an error code in a fixed wide buffer, converts it to UTF-8 and strips
 * the closing line end and period; a failed lookup gives an empty string.
 */
#include "tones/winmm/winerror.h"

#include "base/win32/utf16.h"

#include <mmsystem.h>

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::string SystemErrorText(DWORD code)
{
    wchar_t buffer[512]{};
    // Inserts are ignored because a text containing %1 would call for arguments, and none are
    // passed.
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 512, nullptr))
        return {};
    return trimmed(Utf8(buffer));
}

std::string WaveOutErrorText(UINT code)
{
    wchar_t buffer[MAXERRORLENGTH]{};
    if (waveOutGetErrorTextW(code, buffer, MAXERRORLENGTH) != MMSYSERR_NOERROR)
        return {};
    return trimmed(Utf8(buffer));
}
