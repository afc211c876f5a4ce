#pragma once

// The tests' toolkit half: it makes no window, but keeps what the window code
// asks of a toolkit (a log of moves, shows, focus and boxes) and feeds the
// input a test posts, in order, as a toolkit half does: the user's input
// goes to the event gate while it holds; a screen reader's press and the
// close box are reported at once.

#include "ui/peer.h"
#include "ui/keys.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ScriptedEvent {
    enum Kind { Key, Click, ReaderPress, CloseBox, Quit } kind;
    std::string control; // Click, ReaderPress: the button's name
    TKey key = TKey::Other;
    unsigned shift = ssNone;
    char32_t typed = 0;

    bool UserInput() const { return kind == Key || kind == Click; }
};

class ScriptedToolkit final : public TToolkit {
public:
    ScriptedToolkit();
    ~ScriptedToolkit() override;
    // The one made last by TApplication.
    static ScriptedToolkit& Current();

    // Input and the system's events, delivered in order by the loop.
    void Post(const ScriptedEvent& event);
    void PostKey(TKey key, unsigned shift = ssNone, char32_t typed = 0) { Post({ScriptedEvent::Key, {}, key, shift, typed}); }
    void PostChars(std::string_view chars);
    void PostClick(std::string control) { Post({ScriptedEvent::Click, std::move(control)}); }
    void PostReaderPress(std::string control) { Post({ScriptedEvent::ReaderPress, std::move(control)}); }
    void PostCloseBox() { Post({ScriptedEvent::CloseBox, {}}); }
    void PostQuit() { Post({ScriptedEvent::Quit, {}}); }

    // What the window code asked for, in order: "move X,Y", "show", "hide",
    // "activate", "focus NAME", "box CAPTION|TEXT", "dismiss", "quit".
    std::vector<std::string> log;
    // The screen the window is on.
    TRect screen{0, 0, 1280, 1024};
    // The window's frame around its client area, at the left, top, right, bottom.
    TRect border{4, 26, 4, 4};
    // Called at each look of a tone's wait, with the look's length.
    std::function<void(std::chrono::milliseconds)> onLook;
    // Called while each box is shown.
    std::function<void()> whileBox;
    TControl* Focused() const { return focused_; }
    bool Visible() const { return visible_; }

    std::unique_ptr<TFormPeer> MakeForm(TForm& form, const TFormLayout& layout) override;
    std::unique_ptr<TPeer> MakeControl(TControl& control, const TLayoutItem& item, const TFormLayout& layout) override;
    void SetTitle(const std::string&) override {}
    // Delivers what was posted until the queue is empty or QuitLoop.
    void RunLoop() override;
    void QuitLoop() override;
    void Later(std::function<void()> job) override { later_.push_back(std::move(job)); }
    void ShowBox(const TForm* owner, const std::string& caption, const std::string& text) override;
    void DismissBoxes() override { log.push_back("dismiss"); }
    void WaitOnce(std::chrono::milliseconds most) override;
    void Wake() override;

private:
    friend class ScriptedFormPeer;
    friend class ScriptedPeer;
    void deliver(const ScriptedEvent& event);

    TForm* form_ = nullptr;
    TControl* focused_ = nullptr;
    bool visible_ = false;
    bool quit_ = false;
    std::deque<ScriptedEvent> queue_;
    std::deque<std::function<void()>> later_;
    std::mutex wakeMutex_;
    std::condition_variable woken_;
    bool wake_ = false;
};
