/*
 * Runs the forms and controls with no window system, from posted events. Events wait in a queue
 * until RunLoop() or WaitOnce() takes them; deliver() then hands them to the form's rules, the
 * controls or the application. The peers draw nothing: they write what was asked of them to the
 * toolkit's log and keep focus and visibility in the toolkit, where the next event finds them.
 */
#include "ui/scripted/scripted.h"

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"

#include <algorithm>

namespace {

// The toolkit made last. The destructor clears it only if it still points to itself, so an older
// toolkit going away leaves a newer one current. Current() needs one to exist.
ScriptedToolkit* current = nullptr;

} // namespace

class ScriptedPeer final : public TPeer {
public:
    ScriptedPeer(ScriptedToolkit& toolkit, TControl& control) : toolkit_(toolkit), control_(control) {}
    void SetBounds(const TRect&) override {}
    // Six units for each byte, the mnemonic marks left out: "&OK" has 3 bytes less 1 mark, giving
    // 12.
    int CaptionWidth() const override
    {
        const std::string& caption = control_.Caption();
        return 6 * static_cast<int>(caption.size() - std::count(caption.begin(), caption.end(), '&'));
    }
    void SetFocus() override
    {
        toolkit_.focused_ = &control_;
        toolkit_.log.push_back("focus " + control_.Name());
    }
    void Click() override
    {
        if (auto* button = dynamic_cast<TButton*>(&control_))
            button->Clicked();
    }
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override
    {
        // Stored before the edit is told, so a handler that reads the text sees the new one. The
        // edit is told even when the text is the same.
        text_ = text;
        if (auto* edit = dynamic_cast<TEdit*>(&control_))
            edit->TextChanged();
    }

private:
    ScriptedToolkit& toolkit_;
    TControl& control_;
    std::string text_;
};

class ScriptedFormPeer final : public TFormPeer {
public:
    ScriptedFormPeer(ScriptedToolkit& toolkit, const TFormLayout& layout) : toolkit_(toolkit), layout_(layout) {}
    void SetCaption(const std::string& caption) override { toolkit_.log.push_back("caption " + caption); }
    TRect Screen() const override { return toolkit_.screen; }
    TRect Frame() const override
    {
        // The border's width and height stand for its right and bottom sides. With a border of 1,
        // 20, 1, 1 and a client area of 200 by 100 the frame is 202 by 121.
        const TRect& b = toolkit_.border;
        return {left_, top_, b.left + layout_.clientWidth + b.width, b.top + layout_.clientHeight + b.height};
    }
    void MoveTo(int left, int top) override
    {
        left_ = left;
        top_ = top;
        toolkit_.log.push_back("move " + std::to_string(left) + "," + std::to_string(top));
    }
    void Show() override
    {
        toolkit_.visible_ = true;
        toolkit_.log.push_back("show");
    }
    void Hide() override
    {
        toolkit_.visible_ = false;
        toolkit_.log.push_back("hide");
    }
    void Activate() override { toolkit_.log.push_back("activate"); }
    TControl* FocusedControl() const override { return toolkit_.focused_; }
    void Finish() override {}

private:
    ScriptedToolkit& toolkit_;
    const TFormLayout layout_;
    int left_ = 0, top_ = 0;
};

ScriptedToolkit::ScriptedToolkit()
{
    current = this;
}

ScriptedToolkit::~ScriptedToolkit()
{
    if (current == this)
        current = nullptr;
}

ScriptedToolkit& ScriptedToolkit::Current()
{
    return *current;
}

void ScriptedToolkit::Post(const ScriptedEvent& event)
{
    queue_.push_back(event);
}

void ScriptedToolkit::PostChars(std::string_view chars)
{
    for (const char c : chars)
        PostKey(c == ' ' ? TKey::Space : TKey::Other, ssNone, static_cast<char32_t>(c));
}

std::unique_ptr<TFormPeer> ScriptedToolkit::MakeForm(TForm& form, const TFormLayout& layout)
{
    // Events go to the form made last, so it must outlive their delivery.
    form_ = &form;
    return std::make_unique<ScriptedFormPeer>(*this, layout);
}

std::unique_ptr<TPeer> ScriptedToolkit::MakeControl(TControl& control, const TLayoutItem&, const TFormLayout&)
{
    return std::make_unique<ScriptedPeer>(*this, control);
}

// What the loop was asked to do later goes before input yet to come.
void ScriptedToolkit::RunLoop()
{
    // A quit from before the loop does not count. The loop also ends by itself when no job and no
    // event is left.
    quit_ = false;
    while (!quit_ && (!later_.empty() || !queue_.empty())) {
        if (!later_.empty()) {
            // Taken off the queue before it runs, since a job may add another.
            const std::function<void()> job = std::move(later_.front());
            later_.pop_front();
            job();
            continue;
        }
        const ScriptedEvent event = queue_.front();
        queue_.pop_front();
        deliver(event);
    }
}

void ScriptedToolkit::QuitLoop()
{
    log.push_back("quit");
    quit_ = true;
}

void ScriptedToolkit::ShowBox(const TForm*, const std::string& caption, const std::string& text)
{
    log.push_back("box " + caption + "|" + text);
    // No box stays open: the hook runs in the place of the wait for OK, and the call returns.
    if (whileBox)
        whileBox();
}

// One event of what waits, then a look's time on the tone's clock.
void ScriptedToolkit::WaitOnce(std::chrono::milliseconds most)
{
    // Jobs for later are not run here, only in RunLoop().
    if (!queue_.empty()) {
        const ScriptedEvent event = queue_.front();
        queue_.pop_front();
        deliver(event);
    }
    if (onLook)
        onLook(most);
    // Locked only now, so the event or the hook may call Wake() itself. The flag remembers such an
    // early wake, and the wait then returns at once.
    std::unique_lock lock(wakeMutex_);
    woken_.wait_for(lock, most, [this] { return wake_; });
    wake_ = false;
}

void ScriptedToolkit::Wake()
{
    {
        std::lock_guard lock(wakeMutex_);
        wake_ = true;
    }
    woken_.notify_all();
}

void ScriptedToolkit::deliver(const ScriptedEvent& event)
{
    // The event is copied into the job, which comes back through here and tests the gate again.
    if (event.UserInput() && Gate().Holding()) {
        Gate().Hold([this, event] { deliver(event); });
        return;
    }
    switch (event.kind) {
    case ScriptedEvent::Key:
        // The form's rules come first. Only a character they refuse, without Alt or Ctrl, is added
        // to the end of the focused edit.
        if (!form_->KeyDown(focused_, event.key, event.shift, event.typed) && event.typed && !(event.shift & (ssAlt | ssCtrl)))
            if (auto* edit = dynamic_cast<TEdit*>(focused_))
                edit->SetText(edit->Text() + static_cast<char>(event.typed));
        break;
    case ScriptedEvent::Click:
        if (TControl* control = form_->FindControl(event.control)) {
            control->SetFocus(); // a click takes the focus
            control->Peer()->Click();
        }
        break;
    case ScriptedEvent::ReaderPress:
        // Unlike a click, this leaves the focus where it is and bypasses the peer.
        if (auto* button = form_->Find<TButton>(event.control))
            button->Clicked();
        break;
    case ScriptedEvent::CloseBox:
        form_->CloseBoxClicked();
        break;
    case ScriptedEvent::Quit:
        Application->Terminate();
        break;
    }
}

// The Qt half defines the same function, so a program links one or the other.
std::unique_ptr<TToolkit> MakeToolkit(int&, char**)
{
    return std::make_unique<ScriptedToolkit>();
}
