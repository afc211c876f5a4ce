#include "ui/controls.h"

#include "ui/application.h"

void TButton::Clicked()
{
    if (Application->BoxShown())
        return;
    Application->Dispatch([this] {
        if (OnClick)
            OnClick(this);
    });
}
