/*
 * Counts nested handlers so that a held close, or else waiting input, proceeds only after the
 * outermost returns.
 */
#include "ui/handlers.h"

#include "ui/application.h"
#include "ui/form.h"
#include "ui/peer.h"

#include <utility>

void THandlers::Run(const std::function<void()>& handler)
{
    if (Application->Terminated())
        return;
    ++depth_;
    Application->Dispatch(handler);
    if (--depth_ == 0)
        afterOutermost();
}

void THandlers::Close(TForm& form)
{
    // Of several closes held, only the last form is kept.
    if (Running())
        closeHeld_ = &form;
    else
        form.CloseNow();
}

void THandlers::afterOutermost()
{
    // Ending the program outranks a held close, which is forgotten.
    if (Application->Terminated()) {
        closeHeld_ = nullptr;
        toolkit_.HandlerDone(false);
        Application->QuitLoop();
    } else if (TForm* form = std::exchange(closeHeld_, nullptr)) {
        toolkit_.HandlerDone(false);
        form->CloseNow();
    } else {
        toolkit_.HandlerDone(true);
    }
}
