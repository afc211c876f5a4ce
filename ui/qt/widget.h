#pragma once

// The Qt widget behind a control of the layer, for the Qt half and its tests.

#include "ui/control.h"

#include <QPointer>
#include <QWidget>

#include <memory>

struct TPeer {
    QPointer<QWidget> widget;       // owned by its Qt parent
    std::unique_ptr<QWidget> owned; // a window owns its top-level widget
};

inline QWidget* Widget(const TControl* control)
{
    return control && control->Peer() ? control->Peer()->widget.data() : nullptr;
}

template <class W> W* Widget(const TControl* control)
{
    return qobject_cast<W*>(Widget(control));
}
