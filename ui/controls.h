#pragma once

// The four kinds of control the keypad window is made of.

#include "ui/control.h"

#include <functional>
#include <string>

class TButton : public TControl {
public:
    bool CanFocus() const override { return true; }
    // Enter clicks the default button while the focus is on no other button.
    bool Default() const { return default_; }
    // Presses it as a click of the user would.
    void Click();
    // The toolkit's button was pressed: OnClick runs when the event gate
    // lets it (ui/eventgate.h).
    void Clicked();
    std::function<void(TObject*)> OnClick;

private:
    friend class TForm;
    bool default_ = false;
};

// A single-line edit, with no limit on its length.
class TEdit : public TControl {
public:
    bool CanFocus() const override { return true; }
    // The current text, in UTF-8, without a copy: the edit keeps it up to date.
    const std::string& Text() const;
    void SetText(const std::string& text);
    // The toolkit's edit has changed; its text is read again when next asked for.
    void TextChanged() { stale_ = true; }

private:
    mutable std::string text_;
    mutable bool stale_ = false;
};

// Holds controls under a frame; reached by the arrows, passed over by Tab.
class TGroupBox : public TWinControl {
public:
    bool CanFocus() const override { return true; }
    bool TabStop() const override { return false; }
};

// A caption. With a FocusControl it names that control: a screen reader
// reads the caption as the control's description.
class TLabel : public TControl {
public:
    TControl* FocusControl() const { return focusControl_; }

private:
    friend class TForm;
    TControl* focusControl_ = nullptr;
};
