#pragma once

#include <windows.h>

#include <string>

// The system's text for an error code of GetLastError, without its line end.
std::string SystemErrorText(DWORD code);
// The wave-audio device's text for an MMRESULT, or empty when it has none.
std::string WaveOutErrorText(UINT code);
