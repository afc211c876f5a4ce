// Presses a key through XTest each time a line arrives on standard input, and
// prints the moment it sent the press, in nanoseconds of CLOCK_REALTIME (as
// `date +%s%N`). Kept running, so no process start falls into the measurement.
//   keypress KEYSYM   (for example: keypress Return)

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: keypress KEYSYM\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[1]));
    if (!code)
        return 1;
    for (std::string line; std::getline(std::cin, line);) {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec);
        std::fflush(stdout);
    }
    XCloseDisplay(d);
    return 0;
}
