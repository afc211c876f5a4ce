// Asks a window, as a desktop does, whether it still answers: sends it
// _NET_WM_PING every INTERVAL ms (default 50) for SECONDS and catches the
// answers its toolkit sends to the root window. Prints
// "sent N answered M longest_ms L": L is the longest a ping waited, an
// unanswered one counted until the end.   xping WINDOW-ID SECONDS [INTERVAL]

#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0; // the window may go meanwhile
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xping WINDOW-ID SECONDS [INTERVAL]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xping: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const auto duration = std::chrono::duration<double>(std::atof(argv[2]));
    const auto interval = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 50);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);

    struct Ping {
        Clock::time_point sent, answered;
        bool back = false;
    };
    std::vector<Ping> pings;
    const Clock::time_point began = Clock::now();
    const Clock::time_point end = began + std::chrono::duration_cast<Clock::duration>(duration);
    Clock::time_point next = began;
    while (Clock::now() < end) {
        if (Clock::now() >= next) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = static_cast<long>(pings.size());
            event.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            pings.push_back({Clock::now(), {}, false});
            next += interval;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols ||
                static_cast<Atom>(event.xclient.data.l[0]) != ping)
                continue;
            const long id = event.xclient.data.l[1];
            if (id >= 0 && id < static_cast<long>(pings.size()) && !pings[id].back)
                pings[id] = {pings[id].sent, Clock::now(), true};
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    long answered = 0;
    Clock::duration longest{};
    for (const Ping& p : pings) {
        answered += p.back;
        longest = std::max(longest, (p.back ? p.answered : end) - p.sent);
    }
    std::printf("sent %zu answered %ld longest_ms %lld\n", pings.size(), answered,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    XCloseDisplay(display);
    return 0;
}
