#pragma once

// What Qt's own accessible interfaces do not say: the default button's Press
// is bound to Enter, as the keyboard has it, and the error box is modal.
void InstallAccessibleInterfaces();

class QPushButton;
// A button has just been made the default one.
void BecameDefault(QPushButton* button);
