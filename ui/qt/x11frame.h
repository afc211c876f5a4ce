#pragma once

// The frame an X window manager will put around a window, asked for before
// the window is first shown, so that the frame itself, not only the client
// area, can be centred. Qt learns it only once the window is on the screen.

#include <QMargins>

#include <optional>

class QWidget;

// The frame's width at each side; none where the window is no X window or
// no window manager answers the question (a bare X server has none).
std::optional<QMargins> X11FrameExtents(QWidget& window);
