#include "ui/eventgate.h"

#include "base/exception.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/peer.h"

#include <utility>

void TEventGate::Press(TButton& button)
{
    if (BoxShown())
        return; // nothing behind a box of ours runs
    if (Running() || Holding()) {
        Hold([&button] { button.Clicked(); });
        return;
    }
    Run([&button] {
        if (button.OnClick)
            button.OnClick(&button);
    });
}

void TEventGate::CloseBox(TForm& form)
{
    if (Running())
        Terminate();
    else
        Close(form);
}

void TEventGate::Hold(std::function<void()> deliver)
{
    held_.push_back(std::move(deliver));
    // Held when nothing runs (a click whose press came during a tone and its
    // release after it): handed over from the loop, like what a handler left.
    if (!Running() && waits_ == 0 && !delivering_)
        askHandOver();
}

void TEventGate::Run(const std::function<void()>& handler)
{
    if (terminated_)
        return;
    ++depth_;
    Dispatch(handler);
    if (--depth_ == 0)
        afterOutermost();
}

void TEventGate::Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (!terminated_)
            ShowError(e);
    } catch (...) {
        if (!terminated_)
            ShowError(std::runtime_error("Unknown error"));
    }
}

std::string TEventGate::BoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

void TEventGate::ShowError(const std::exception& error)
{
    TControl* had = mainForm_ ? mainForm_->ActiveControl() : nullptr;
    ++boxes_;
    toolkit_.ShowBox(mainForm_, title_, BoxText(error.what()));
    --boxes_;
    // The focus goes back where it was, the window active again.
    if (had && !terminated_) {
        had->Form()->Window()->Activate();
        had->SetFocus();
    }
}

void TEventGate::Close(TForm& form)
{
    if (Running())
        closeHeld_ = &form;
    else
        closeNow(form);
}

void TEventGate::Terminate()
{
    if (terminated_)
        return;
    terminated_ = true;
    held_.clear();
    toolkit_.DismissBoxes();
    // A handler that runs gives up its wait and unwinds; the loop ends after it.
    toolkit_.Wake();
    if (!Running())
        toolkit_.QuitLoop();
}

bool TEventGate::Wait(const std::function<bool()>& finished)
{
    ++waits_;
    // A wake left over from an earlier tone may end a pass early: look again.
    while (!finished() && !terminated_)
        toolkit_.WaitOnce(kLookEvery);
    --waits_;
    return finished() && !terminated_;
}

void TEventGate::Wake()
{
    toolkit_.Wake();
}

void TEventGate::afterOutermost()
{
    if (terminated_) {
        closeHeld_ = nullptr;
        held_.clear();
        toolkit_.QuitLoop();
    } else if (TForm* form = std::exchange(closeHeld_, nullptr)) {
        held_.clear();
        closeNow(*form);
    } else if (!held_.empty()) {
        askHandOver();
    }
}

// From the event loop, once it has finished what it does now.
void TEventGate::askHandOver()
{
    if (std::exchange(handOverAsked_, true))
        return;
    toolkit_.Later([this] {
        handOverAsked_ = false;
        handOver();
    });
}

// What waited goes on, in order; an item that plays a tone holds what comes
// meanwhile behind the rest.
void TEventGate::handOver()
{
    if (Running() || waits_ > 0 || delivering_)
        return;
    while (!held_.empty() && !terminated_) {
        std::function<void()> next = std::move(held_.front());
        held_.pop_front();
        delivering_ = true;
        next();
        delivering_ = false;
    }
}

void TEventGate::closeNow(TForm& form)
{
    form.CloseNow();
    if (&form == mainForm_)
        toolkit_.QuitLoop();
}
