// Ends the session for the keypad as Windows does at log-off: asks its
// window whether it may end (WM_QUERYENDSESSION), then tells it that it ends
// (WM_ENDSESSION). Started ahead, it sends once a line comes on its input, so
// that a test times the program's end and not a Windows program's start.
//   endsession      prints "ready", then waits for a line; exit code 0 once
//                   both were sent, 1 without a window

#include <windows.h>

#include <cstdio>

int main()
{
    std::puts("ready");
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    HWND form = FindWindowW(nullptr, L"Pelorin");
    if (!form) {
        std::fprintf(stderr, "endsession: no window titled Pelorin\n");
        return 1;
    }
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
    // The program may end inside this call, which then reports a failure.
    SendMessageTimeoutW(form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
    return 0;
}
