#pragma once

// The base of a window: built from a stored layout, it owns every control on
// it, and holds the window's own rules, whatever the toolkit: where it first
// shows, where the focus starts, and the keyboard: Tab in tab order, Enter on
// the focused or the default button, Space on the focused button, the arrows
// among the controls of one parent in tab order, and a button's accelerator
// letter with Alt anywhere and without it on a button or a group box. Whether
// an event may run now is the event gate's (ui/eventgate.h).

#include "ui/control.h"
#include "ui/controls.h"
#include "ui/keys.h"
#include "ui/layout.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class TFormPeer;

class TForm : public TWinControl {
public:
    TForm();
    ~TForm() override;

    void SetCaption(const std::string& caption);
    // The first show centres the window on the whole screen and focuses the
    // first control in tab order.
    void Show();
    // Hides the window; for the main window the program then ends. Asked for
    // while a handler runs, it is carried out when the handler has returned.
    void Close();
    // The close box: the event gate decides (at once even while a tone plays).
    void CloseBoxClicked();

    TControl* FindControl(std::string_view name) const;
    template <class T> T* Find(std::string_view name) const { return dynamic_cast<T*>(FindControl(name)); }
    TButton* DefaultButton() const;
    // The control that has the focus in this window (kept while another
    // window is active), or null.
    TControl* ActiveControl() const;
    // Every control in tab order, depth first, labels last within their parent.
    std::vector<TControl*> TabOrder() const;

    // A key pressed on `focused` (null: the window itself), before the
    // toolkit handles it; true when one of the window's rules took it.
    // `typed` is the character it types, case-folded, 0 if none.
    bool KeyDown(TControl* focused, TKey key, unsigned shift, char32_t typed);

    std::function<void(TObject*)> OnCreate;

    // The window's scale changed (a screen of another dpi) and its fonts with
    // it: every control is placed again.
    void Rescaled();

    // The toolkit's window, for the toolkit's half and its tests.
    TFormPeer* Window() const { return window_.get(); }

protected:
    void Load(const TFormLayout& form, std::span<const TLayoutItem> items);
    // The stored layout is complete: OnCreate runs, its errors shown in the box.
    void Loaded();

private:
    friend class TEventGate;
    void CloseNow();
    void makeChildren(TWinControl* parent, std::span<const TLayoutItem* const> order, const TFormLayout& form);
    static TRect fitted(const TControl& control);
    bool moveInTabOrder(TControl* from, bool forward);
    bool moveAmongSiblings(TControl* from, bool forward);
    bool clickAccelerator(char32_t typed);

    std::vector<std::unique_ptr<TControl>> owned_;
    std::unique_ptr<TFormPeer> window_; // goes first, with its native controls
    bool shown_ = false;
};

// The letter a caption marks with "&" (a doubled "&&" is a plain "&"), or 0.
char32_t AcceleratorOf(std::string_view caption);
