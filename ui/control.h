#pragma once

// The controls of a window, as the program's own code sees them: a name, a
// parent, a rectangle in the parent's client area, a caption and a place in
// the tab order. What a control looks like on screen is its toolkit peer's
// business (ui/peer.h); the peer is made when the control is placed.

#include <memory>
#include <string>
#include <vector>

struct TRect {
    int left, top, width, height;
    bool operator==(const TRect&) const = default;
};

// The base of everything that sends an event.
class TObject {
public:
    virtual ~TObject() = default;
};

class TForm;
class TWinControl;
class TPeer;

class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    TWinControl* Parent() const { return parent_; }
    const TRect& Bounds() const { return bounds_; }
    const std::string& Caption() const { return caption_; }
    const std::string& AccessibleName() const { return accessibleName_; }
    // What a screen reader reads after the name: the caption of a label that names it.
    const std::string& AccessibleDescription() const { return accessibleDescription_; }
    // Whether the keyboard focus can rest on it (Tab may still pass it over).
    virtual bool CanFocus() const { return false; }
    // Whether Tab stops on it.
    virtual bool TabStop() const { return CanFocus(); }

    void SetBounds(const TRect& bounds);
    void SetFocus();
    TForm* Form();

    // The toolkit's object, for the toolkit's half and its tests.
    TPeer* Peer() const { return peer_.get(); }

protected:
    TControl();

private:
    friend class TForm;
    friend class TWinControl;
    std::string name_;
    TWinControl* parent_ = nullptr;
    TRect bounds_{};
    std::string caption_;
    std::string accessibleName_;
    std::string accessibleDescription_;
    std::unique_ptr<TPeer> peer_;
};

// A control that holds others, in tab order.
class TWinControl : public TControl {
public:
    const std::vector<TControl*>& Controls() const { return controls_; }

private:
    friend class TForm;
    std::vector<TControl*> controls_;
};
