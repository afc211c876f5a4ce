// The reference for the Windows benchmarks: plays each file given through
// MCI in one process, as a plain program would: open, play and wait, close.
//   mciplay FILE...

#include <windows.h>
#include <mmsystem.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring open = L"open \"" + std::wstring(argv[i]) + L"\" type waveaudio alias tone";
        if (mciSendStringW(open.c_str(), nullptr, 0, nullptr) != 0)
            return 1;
        mciSendStringW(L"play tone wait", nullptr, 0, nullptr);
        mciSendStringW(L"close tone", nullptr, 0, nullptr);
    }
    return 0;
}
