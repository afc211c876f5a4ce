#pragma once

#include "base/exception.h"

#include <string>
#include <string_view>

// Error codes of the wave-audio device. Each has a text; a code without one
// reads "Unbekannter Fehlercode".
enum MCIErrorCode : int {
    mciNoError = 0,
    mciFileNotFound = 1,
    mciFileNotReadable,
    mciNotRegularFile,
    mciNotSoundFile,
    mciFileOpenFailed,
    mciDeviceOpenFailed,
    mciDeviceFailed,
    mciNotOpen,
    mciDeviceNoAnswer,
};

// The device's text for a code. `file` is the name it was asked to open,
// `detail` the cause as the system reported it (may be empty).
std::string MCIErrorText(int code, std::string_view file = {}, std::string_view detail = {});

class EMCIDeviceError : public Exception {
public:
    EMCIDeviceError(int code, std::string_view file = {}, std::string_view detail = {})
        : Exception(MCIErrorText(code, file, detail)), code_(code)
    {
    }
    const char* ClassName() const override { return "EMCIDeviceError"; }
    int Code() const { return code_; }

private:
    int code_;
};
