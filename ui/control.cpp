#include "ui/control.h"

#include "ui/form.h"

TControl::~TControl() = default;

TForm* TControl::Form()
{
    TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm*>(c);
}
