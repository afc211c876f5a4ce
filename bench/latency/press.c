/* Presses a key through XTest for each line on standard input and prints when:
 *   press t0=NS t1=NS xms=MS dms=MS
 * t0: CLOCK_MONOTONIC right before XTestFakeKeyEvent, t1: after the XSync
 * that follows it (the server has taken the press by then); xms: the
 * server's own timestamp of the KeyPress as delivered to the focus window
 * (ms of the server's monotonic clock, low 32 bits), -1 if it did not come;
 * dms: xms minus t0 in ms, which must lie within about [-4, t1-t0] ms (the
 * server may read a coarse clock). The release follows after the print.
 * Kept running, so no process start falls into a measurement.
 *   press KEYSYM
 */
#include "lat.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <stdio.h>

static long long server_ms(Display *d, Window focus, int64_t deadline)
{
    XEvent ev;
    for (;;) {
        while (XPending(d)) {
            XNextEvent(d, &ev);
            if (ev.type == KeyPress && ev.xkey.window == focus)
                return (long long)ev.xkey.time;
        }
        const int64_t left = deadline - now_ns();
        if (left <= 0)
            return -1;
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, (int)(left / 1000000) + 1);
    }
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: press KEYSYM\n");
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    int ev, er, maj, min;
    if (!XTestQueryExtension(d, &ev, &er, &maj, &min))
        return 1;
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[1]));
    if (!code)
        return 1;
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        /* A copy of the KeyPress comes to us too (KeyPress may be selected
         * by many clients), carrying the server's timestamp. */
        Window focus;
        int revert;
        XGetInputFocus(d, &focus, &revert);
        if (focus != None && focus != PointerRoot)
            XSelectInput(d, focus, KeyPressMask);
        XSync(d, False);
        const int64_t t0 = now_ns();
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XSync(d, False);
        const int64_t t1 = now_ns();
        long long xms = focus != None && focus != PointerRoot ? server_ms(d, focus, t1 + 200000000) : -1;
        long long dms = -1000000;
        if (xms >= 0)
            dms = (long long)(int32_t)((uint32_t)xms - (uint32_t)(t0 / 1000000));
        printf("press t0=%lld t1=%lld xms=%lld dms=%lld\n", (long long)t0, (long long)t1, xms, dms);
        fflush(stdout);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (focus != None && focus != PointerRoot)
            XSelectInput(d, focus, NoEventMask);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return 0;
}
