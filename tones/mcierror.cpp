/*
 * Builds the message for an error code by looking up its row in a fixed table, putting the file
 * name into the text and adding the system's detail in brackets.
 */
#include "tones/mcierror.h"

#include <algorithm>
#include <array>

namespace {

struct ErrorText {
    int code;
    std::string_view text; // "%f" stands for the file name
};

// No text ends in a full stop: the error box adds it.
constexpr std::array<ErrorText, 9> kTexts{{
    {mciFileNotFound, "Cannot play \"%f\": the file does not exist"},
    {mciFileNotReadable, "Cannot play \"%f\": the file is not readable"},
    {mciNotRegularFile, "Cannot play \"%f\": it is not a regular file"},
    {mciNotSoundFile, "Cannot play \"%f\": it is not a sound file that can be read"},
    {mciFileOpenFailed, "Cannot play \"%f\": the file cannot be opened"},
    {mciDeviceOpenFailed, "The audio device cannot be opened"},
    {mciDeviceFailed, "The audio device failed while playing"},
    {mciNotOpen, "No tone file is open"},
    {mciDeviceNoAnswer, "The audio device does not respond"},
}};

} // namespace

std::string MCIErrorText(int code, std::string_view file, std::string_view detail)
{
    const auto it = std::find_if(kTexts.begin(), kTexts.end(), [code](const ErrorText& e) { return e.code == code; });
    // mciNoError has no row either, so 0 ends here too; file and detail are then dropped.
    if (it == kTexts.end())
        return "Unbekannter Fehlercode";
    std::string text(it->text);
    // Device texts carry no placeholder and ignore the file name. One search only, so a "%f"
    // within the name itself stays as it is.
    if (const auto at = text.find("%f"); at != std::string::npos)
        text.replace(at, 2, file);
    // Code 3 with "1.WAV" and detail "x" gives: Cannot play "1.WAV": it is not a regular file (x)
    if (!detail.empty())
        text.append(" (").append(detail).append(")");
    return text;
}
