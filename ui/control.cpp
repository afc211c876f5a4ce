/*
 * Keeps a control's bounds and passes them, like focus requests, to its peer once there is one.
 */
#include "ui/control.h"

#include "ui/form.h"
#include "ui/peer.h"

TControl::TControl() = default;
TControl::~TControl() = default;

TForm* TControl::Form()
{
    TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    // Null if the topmost ancestor is not a form.
    return dynamic_cast<TForm*>(c);
}

void TControl::SetBounds(const TRect& bounds)
{
    bounds_ = bounds;
    if (peer_)
        peer_->SetBounds(bounds);
}

void TControl::SetFocus()
{
    if (peer_)
        peer_->SetFocus();
}
