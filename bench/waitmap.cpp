// Waits until a window with the given title is mapped and prints the moment,
// in nanoseconds of CLOCK_REALTIME (as `date +%s%N`).   waitmap TITLE SECONDS
// Prints "ready" once it is watching, so the caller can start the program.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

namespace {

bool titled(Display* d, Window w, const char* title)
{
    char* name = nullptr;
    const bool match = XFetchName(d, w, &name) && name && std::strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return match;
}

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: waitmap TITLE SECONDS\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    const long long deadline = nowNs() + std::atoll(argv[2]) * 1'000'000'000LL;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    while (nowNs() < deadline) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && titled(d, e.xmap.window, argv[1])) {
                std::printf("%lld\n", nowNs());
                return 0;
            }
        }
        poll(&p, 1, 50);
    }
    return 1;
}
