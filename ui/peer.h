#pragma once

// What each toolkit half provides to build a window from its layout; the
// shared code calls these, ui/qt/ and ui/win32/ define them.

#include "ui/control.h"
#include "ui/layout.h"

class TForm;

namespace peer {
// The window itself: name, caption, client size and font, before any control.
void LayOut(TForm& form, const TFormLayout& layout);
// One control, its parent's peer already made.
void Create(TControl& control, const TLayoutItem& item, const TFormLayout& layout);
// Every control is made.
void Finish(TForm& form);
} // namespace peer
