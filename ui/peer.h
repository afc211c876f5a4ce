#pragma once

// The seam between the window code and a toolkit: all that a toolkit's half
// (ui/qt/, ui/win32/) provides. A half makes native controls from the rows of
// the layout table, moves them, shows them, runs the event loop, shows a box
// and reports events back (TButton::Clicked, TEdit::TextChanged,
// TForm::KeyDown, TForm::CloseBoxClicked, TApplication::Terminate), handing
// the user's input to the event gate while it holds (ui/eventgate.h). Every
// rule of the window is decided on this side of the seam, once.

#include "ui/control.h"
#include "ui/layout.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class TButton;
class TForm;

// One native control.
class TPeer {
public:
    virtual ~TPeer() = default;
    // In the layout's pixels (designed at 96 dpi), in the parent's client
    // area; a half scales them to the screen.
    virtual void SetBounds(const TRect& bounds) = 0;
    // The width its caption needs to be shown whole, in the layout's pixels.
    virtual int CaptionWidth() const = 0;
    virtual void SetFocus() = 0;
    // A button pressed as the user would; the half reports the click back.
    virtual void Click() = 0;
    // An edit's text, in UTF-8.
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// The window's own native window.
class TFormPeer {
public:
    virtual ~TFormPeer() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // The whole screen and the window's outer frame, in screen pixels.
    virtual TRect Screen() const = 0;
    virtual TRect Frame() const = 0;
    virtual void MoveTo(int left, int top) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The window becomes the active one again (after a box of ours).
    virtual void Activate() = 0;
    // The control that has the focus in this window, kept while another
    // window is active; null if none.
    virtual TControl* FocusedControl() const = 0;
    // Every control is made and placed.
    virtual void Finish() = 0;
};

class TToolkit {
public:
    virtual ~TToolkit() = default;
    virtual std::unique_ptr<TFormPeer> MakeForm(TForm& form, const TFormLayout& layout) = 0;
    // The control's parent has its peer already.
    virtual std::unique_ptr<TPeer> MakeControl(TControl& control, const TLayoutItem& item, const TFormLayout& layout) = 0;
    virtual void SetTitle(const std::string& title) = 0;

    // Processes events until QuitLoop.
    virtual void RunLoop() = 0;
    virtual void QuitLoop() = 0;
    // Runs `job` from the event loop, after what it is doing now.
    virtual void Later(std::function<void()> job) = 0;

    // A modal box with the stop icon and one OK button, over `owner` if given.
    virtual void ShowBox(const TForm* owner, const std::string& caption, const std::string& text) = 0;
    // Every box of ours that is open goes, as if OK were pressed.
    virtual void DismissBoxes() = 0;

    // While a tone plays: processes what is not the user's input (painting,
    // the system's messages, the close box) and hands the user's input to
    // the event gate (ui/eventgate.h); returns when woken or after `most`.
    // Wake is called from another thread.
    virtual void WaitOnce(std::chrono::milliseconds most) = 0;
    virtual void Wake() = 0;
};

// Each half makes its own, with the process's arguments.
std::unique_ptr<TToolkit> MakeToolkit(int& argc, char** argv);
