#include "ui/form.h"

#include "ui/eventgate.h"
#include "ui/peer.h"

#include <algorithm>
#include <utility>

namespace {

std::unique_ptr<TControl> make(TControlKind kind)
{
    switch (kind) {
    case TControlKind::Edit:
        return std::make_unique<TEdit>();
    case TControlKind::Button:
        return std::make_unique<TButton>();
    case TControlKind::GroupBox:
        return std::make_unique<TGroupBox>();
    case TControlKind::Label:
        return std::make_unique<TLabel>();
    }
    return nullptr;
}

char32_t folded(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

} // namespace

TForm::TForm() = default;

TForm::~TForm() = default;

void TForm::Load(const TFormLayout& form, std::span<const TLayoutItem> items)
{
    name_ = std::string(form.name);
    caption_ = std::string(form.caption);
    bounds_ = {0, 0, form.clientWidth, form.clientHeight};
    window_ = Gate().Toolkit().MakeForm(*this, form);

    // Made parent first and, within a parent, in tab order (labels last), which
    // is also the order that toolkits follow for Tab.
    std::vector<const TLayoutItem*> order;
    for (const TLayoutItem& item : items)
        order.push_back(&item);
    std::stable_sort(order.begin(), order.end(), [](const TLayoutItem* a, const TLayoutItem* b) {
        const auto rank = [](const TLayoutItem* i) { return i->tabOrder < 0 ? 1'000'000 : i->tabOrder; };
        return rank(a) < rank(b);
    });
    makeChildren(this, order, form);
    for (const TLayoutItem& item : items)
        if (auto* label = Find<TLabel>(item.name); label && !item.focusControl.empty())
            if ((label->focusControl_ = FindControl(item.focusControl)))
                label->focusControl_->accessibleDescription_ = label->Caption();
    window_->Finish();
}

void TForm::makeChildren(TWinControl* parent, std::span<const TLayoutItem* const> order, const TFormLayout& form)
{
    const std::string_view parentName = parent == this ? std::string_view{} : std::string_view(parent->Name());
    for (const TLayoutItem* item : order) {
        if (item->parent != parentName)
            continue;
        std::unique_ptr<TControl> control = make(item->kind);
        control->name_ = std::string(item->name);
        control->parent_ = parent;
        control->bounds_ = item->rect;
        control->caption_ = std::string(item->caption);
        control->accessibleName_ = std::string(item->accessibleName);
        if (auto* button = dynamic_cast<TButton*>(control.get()))
            button->default_ = item->isDefault;
        parent->controls_.push_back(control.get());
        control->peer_ = Gate().Toolkit().MakeControl(*control, *item, form);
        if (const TRect r = fitted(*control); r.width != item->rect.width)
            control->SetBounds(r);
        TControl* made = control.get();
        owned_.push_back(std::move(control));
        if (auto* holder = dynamic_cast<TWinControl*>(made))
            makeChildren(holder, order, form);
    }
}

// A label is as wide as its text needs, from its stored corner, so no caption is cut.
TRect TForm::fitted(const TControl& control)
{
    TRect r = control.Bounds();
    if (dynamic_cast<const TLabel*>(&control) && control.Peer())
        r.width = std::max(r.width, control.Peer()->CaptionWidth());
    return r;
}

void TForm::Rescaled()
{
    // Text does not grow exactly with the scale: a label its caption outgrew
    // is widened on screen only, so that its bounds, and the window back at
    // the first scale, stay what they were.
    for (TControl* control : TabOrder())
        if (TPeer* peer = control->Peer())
            peer->SetBounds(fitted(*control));
}

void TForm::Loaded()
{
    if (OnCreate)
        Gate().Run([this] { OnCreate(this); });
}

void TForm::SetCaption(const std::string& caption)
{
    caption_ = caption;
    window_->SetCaption(caption);
}

void TForm::Show()
{
    TFormPeer* p = window_.get();
    const bool first = !std::exchange(shown_, true);
    if (first) {
        // Centred on the whole screen, not the work area.
        const TRect screen = p->Screen();
        const TRect frame = p->Frame();
        p->MoveTo(screen.left + std::max(0, (screen.width - frame.width) / 2),
                  screen.top + std::max(0, (screen.height - frame.height) / 2));
    }
    p->Show();
    if (first)
        moveInTabOrder(nullptr, true); // the first tab stop
}

TControl* TForm::ActiveControl() const
{
    return window_ ? window_->FocusedControl() : nullptr;
}

void TForm::CloseBoxClicked()
{
    Gate().CloseBox(*this);
}

void TForm::CloseNow()
{
    window_->Hide();
}

TControl* TForm::FindControl(std::string_view name) const
{
    for (const auto& c : owned_)
        if (c->Name() == name)
            return c.get();
    return nullptr;
}

TButton* TForm::DefaultButton() const
{
    for (const auto& c : owned_)
        if (auto* b = dynamic_cast<TButton*>(c.get()); b && b->Default())
            return b;
    return nullptr;
}

std::vector<TControl*> TForm::TabOrder() const
{
    std::vector<TControl*> all;
    const auto walk = [&](auto& self, const TWinControl* parent) -> void {
        for (TControl* c : parent->Controls()) {
            all.push_back(c);
            if (auto* holder = dynamic_cast<TWinControl*>(c))
                self(self, holder);
        }
    };
    walk(walk, this);
    return all;
}

void TForm::Close()
{
    Gate().Close(*this);
}

bool TForm::KeyDown(TControl* focused, TKey key, unsigned shift, char32_t typed)
{
    // Alt and a button's letter click it wherever the focus is.
    if ((shift & ssAlt) && !(shift & ssCtrl) && typed && clickAccelerator(typed))
        return true;
    if (key == TKey::Tab && !(shift & (ssAlt | ssCtrl)))
        return moveInTabOrder(focused, !(shift & ssShift));
    // Enter clicks the focused button, else the default one.
    if (key == TKey::Return && shift == ssNone) {
        auto* button = dynamic_cast<TButton*>(focused);
        if (!button)
            button = DefaultButton();
        if (button)
            button->Click();
        return true;
    }
    if (key == TKey::Escape)
        return true; // the window has no cancel button
    // The other rules hold on a button or a group box; the edit takes its keys itself.
    if (!focused || (!dynamic_cast<TButton*>(focused) && !dynamic_cast<TGroupBox*>(focused)))
        return false;
    if (!(shift & ssAlt)) {
        switch (key) {
        case TKey::Right:
        case TKey::Down:
            return moveAmongSiblings(focused, true);
        case TKey::Left:
        case TKey::Up:
            return moveAmongSiblings(focused, false);
        default:
            break;
        }
    }
    if (key == TKey::Space && shift == ssNone) {
        if (auto* button = dynamic_cast<TButton*>(focused))
            button->Click();
        return true;
    }
    if (!(shift & (ssCtrl | ssAlt)) && typed)
        return clickAccelerator(typed);
    return false;
}

// The next or previous tab stop of the whole window from `from`, wrapping.
// From a control Tab passes over (the group box) it is the next stop after
// it in tab order (its first key); from nowhere, the first or the last stop.
bool TForm::moveInTabOrder(TControl* from, bool forward)
{
    const std::vector<TControl*> all = TabOrder();
    const std::size_t n = all.size();
    const auto at = std::find(all.begin(), all.end(), from);
    std::size_t i = at == all.end() ? (forward ? n - 1 : 0) : static_cast<std::size_t>(at - all.begin());
    for (std::size_t step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : (i + n - 1) % n;
        if (all[i]->TabStop()) {
            all[i]->SetFocus();
            return true;
        }
    }
    return false;
}

// The next or previous control of the same parent in tab order, wrapping,
// including those that Tab passes over (the group box).
bool TForm::moveAmongSiblings(TControl* from, bool forward)
{
    std::vector<TControl*> siblings;
    for (TControl* c : from->Parent()->Controls())
        if (c->CanFocus())
            siblings.push_back(c);
    const auto at = std::find(siblings.begin(), siblings.end(), from);
    if (at == siblings.end() || siblings.size() < 2)
        return false;
    const std::size_t i = static_cast<std::size_t>(at - siblings.begin());
    const std::size_t n = siblings.size();
    siblings[forward ? (i + 1) % n : (i + n - 1) % n]->SetFocus();
    return true;
}

bool TForm::clickAccelerator(char32_t typed)
{
    for (const auto& c : owned_)
        if (auto* b = dynamic_cast<TButton*>(c.get()); b && AcceleratorOf(b->Caption()) == folded(typed)) {
            b->Click();
            return true;
        }
    return false;
}

char32_t AcceleratorOf(std::string_view caption)
{
    for (std::size_t at = caption.find('&'); at != std::string_view::npos && at + 1 < caption.size();
         at = caption.find('&', at + 2)) {
        if (caption[at + 1] != '&')
            return folded(static_cast<unsigned char>(caption[at + 1]));
    }
    return 0;
}
