// While a tone plays, the window paints and answers the system (sent and
// posted messages), but the user's input stays in the queue, in order, until
// the handler has returned. A click on the close box is looked for there:
// it ends the program at once.

#include "ui/tonewait.h"

#include "ui/application.h"

#include <windows.h>

struct TToneWait::Native {
    HANDLE woken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Native() { CloseHandle(woken); }
};

TToneWait::TToneWait() : native_(std::make_unique<Native>()) {}
TToneWait::~TToneWait() = default;

bool TToneWait::Wait(const std::function<bool()>& finished)
{
    constexpr DWORD kLookMs = 20;
    while (!finished() && !Application->Terminated()) {
        MsgWaitForMultipleObjects(1, &native_->woken, FALSE, kLookMs, QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE | PM_QS_PAINT)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (PeekMessageW(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE) && msg.wParam == HTCLOSE) {
            PeekMessageW(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE);
            Application->Terminate();
        }
    }
    return finished() && !Application->Terminated();
}

void TToneWait::Wake()
{
    SetEvent(native_->woken);
}
