#pragma once

// The Qt widget behind a control or a window of the layer, for the Qt half
// and its tests.

#include "ui/control.h"

#include <QWidget>

QWidget* Widget(const TControl* control);

template <class W> W* Widget(const TControl* control)
{
    return qobject_cast<W*>(Widget(control));
}
