#pragma once

// What a screen reader asks a control for (WM_GETOBJECT): the standard
// object of its window class, with the name, description and role the layout
// gives, and a press that clicks a button as a user's click does.
//
// The object wraps the standard one and forwards each IAccessible method to
// it, overriding a few, rather than annotating it (Dynamic Annotation,
// IAccPropServices), which would be shorter: Wine's standard objects do not
// read annotations, so a reader there would be given the captions ("5").

#include <windows.h>

void MakeAccessible(HWND hwnd);
// Presses a button once the message loop is next free: how a screen reader's
// press is handled, after its call has returned, so that the reader does not
// wait for the tone.
bool PressLater(HWND button);
