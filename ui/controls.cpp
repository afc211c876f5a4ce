#include "ui/controls.h"

#include "ui/application.h"

void TButton::Clicked()
{
    Application->Dispatch([this] {
        if (OnClick)
            OnClick(this);
    });
}
