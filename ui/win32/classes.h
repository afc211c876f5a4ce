#pragma once

// The window classes and styles the Win32 half makes its windows with, as
// plain data (the benchmark's reference window makes the same ones).

#include "ui/layout.h"

#include <windows.h>

// A small caption with a close box; the task bar still shows the program.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

struct TWin32Class {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

// The child window a row of the layout table is made as.
constexpr TWin32Class ControlClassOf(const TLayoutItem& item)
{
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    switch (item.kind) {
    case TControlKind::Edit:
        return {L"EDIT", kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE};
    case TControlKind::Button:
        return {L"BUTTON", kChild | WS_TABSTOP | (item.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0};
    case TControlKind::GroupBox:
        return {L"BUTTON", kChild | BS_GROUPBOX, WS_EX_CONTROLPARENT};
    case TControlKind::Label:
        return {L"STATIC", kChild | SS_LEFT | SS_NOPREFIX, 0};
    }
    return {L"STATIC", kChild, 0};
}
