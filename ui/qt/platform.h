#pragma once

// Which of Qt's window-system plugins the keypad runs on, and a start that
// fails for want of one.

// Made before QApplication, it chooses the plugin and watches Qt's start.
//
// On a Wayland desktop whose compositor draws no frame around a window
// (GNOME), Qt would draw its own, with a maximize button and a title cut to
// its first letter on a window this narrow: there the keypad runs as an X
// window under the desktop's Xwayland, framed and placed by the desktop like
// any other. A platform the user chose (QT_QPA_PLATFORM) is kept.
//
// When no plugin can start, the program ends with exit code 1 and the
// start-up failure report naming the cause, instead of Qt's abort. Qt's
// messages of a start that works are passed on when it is done.
class QtPlatformStart {
public:
    QtPlatformStart();
    ~QtPlatformStart();
    QtPlatformStart(const QtPlatformStart&) = delete;
    QtPlatformStart& operator=(const QtPlatformStart&) = delete;

    // Qt's window system is up.
    void Done();
};
