// Presses keys and clicks on KWin's Wayland, through its fake input protocol
// (Wayland grants no other client a way to), for tests/support/desktop.sh.
//   fake-input [-d MS] STEP...
// STEP: press CODE, release CODE (a key by its evdev code), move X Y (the
// pointer to screen position X,Y), click (the left button). Each step waits
// until the compositor has taken it, then MS (20) more, as a hand would.

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

constexpr uint32_t kLeftButton = 0x110; // BTN_LEFT

struct Globals {
    org_kde_kwin_fake_input* input = nullptr;
};

void noteGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::string_view(interface) == org_kde_kwin_fake_input_interface.name && version >= 4)
        static_cast<Globals*>(data)->input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void noteGlobalGone(void*, wl_registry*, uint32_t) {}

int usage()
{
    std::fprintf(stderr, "usage: fake-input [-d MS] press CODE | release CODE | move X Y | click ...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    long pause = 20;
    if (argc > 2 && std::strcmp(argv[1], "-d") == 0) {
        pause = std::atol(argv[2]);
        first = 3;
    }
    if (first >= argc)
        return usage();
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "fake-input: cannot reach the Wayland display\n");
        return 1;
    }
    Globals globals;
    static constexpr wl_registry_listener listener{noteGlobal, noteGlobalGone};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.input) {
        std::fprintf(stderr, "fake-input: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.input, "Pelorin tests", "driving the window under test");
    int status = 0;
    for (int i = first; i < argc && status == 0; ++i) {
        const std::string_view step = argv[i];
        const bool one = i + 1 < argc, two = i + 2 < argc;
        if ((step == "press" || step == "release") && one) {
            org_kde_kwin_fake_input_keyboard_key(globals.input, std::strtoul(argv[++i], nullptr, 0),
                step == "press" ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (step == "move" && two) {
            const double x = std::atof(argv[i + 1]), y = std::atof(argv[i + 2]);
            i += 2;
            org_kde_kwin_fake_input_pointer_motion_absolute(globals.input, wl_fixed_from_double(x),
                wl_fixed_from_double(y));
        } else if (step == "click") {
            org_kde_kwin_fake_input_button(globals.input, kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            org_kde_kwin_fake_input_button(globals.input, kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            status = usage();
            break;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "fake-input: the compositor closed the connection\n");
            status = 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    org_kde_kwin_fake_input_destroy(globals.input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
