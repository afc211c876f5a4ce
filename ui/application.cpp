#include "ui/application.h"

#include "ui/controls.h"
#include "ui/peer.h"
#include "ui/tonewait.h"

#include <cstdio>
#include <utility>

TApplication* Application = nullptr;

namespace {

const char* classNameOf(const std::exception& error)
{
    if (const auto* e = dynamic_cast<const Exception*>(&error))
        return e->ClassName();
    return "Exception";
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
{
    Application = this;
    toolkit_ = MakeToolkit(argc, argv);
    toneWait_ = std::make_unique<TToneWait>();
}

TApplication::~TApplication()
{
    mainForm_.reset();
    toneWait_.reset();
    toolkit_.reset();
    Application = nullptr;
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    toolkit_->SetTitle(title);
}

int TApplication::Run()
{
    if (!mainForm_ || terminated_)
        return 0;
    mainForm_->Show();
    toolkit_->RunLoop();
    return 0;
}

void TApplication::quitLoop()
{
    toolkit_->QuitLoop();
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    if (terminated_)
        return;
    ++depth_;
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (!terminated_)
            ShowException(e);
    } catch (...) {
        if (!terminated_)
            ShowException(std::runtime_error("Unknown error"));
    }
    if (--depth_ > 0)
        return;
    if (terminated_) {
        pressesHeld_.clear();
        quitLoop();
    } else if (TForm* form = std::exchange(closeHeld_, nullptr)) {
        pressesHeld_.clear();
        form->CloseNow();
    } else {
        toolkit_->HandlerDone();
        if (!pressesHeld_.empty()) {
            TButton* next = pressesHeld_.front();
            pressesHeld_.pop_front();
            next->Clicked();
        }
    }
}

void TApplication::Terminate()
{
    if (terminated_)
        return;
    terminated_ = true;
    toolkit_->DismissBoxes();
    // A handler that runs gives up its wait and unwinds; the loop ends after it.
    toneWait_->Wake();
    if (!InHandler())
        quitLoop();
}

std::string TApplication::BoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

void TApplication::ShowException(const std::exception& error)
{
    TControl* had = mainForm_ ? mainForm_->ActiveControl() : nullptr;
    ++boxes_;
    toolkit_->ShowBox(mainForm_.get(), title_, BoxText(error.what()));
    --boxes_;
    // The focus goes back where it was, the window active again.
    if (had && !terminated_) {
        had->Form()->Window()->Activate();
        had->SetFocus();
    }
}

std::string TApplication::StartupFailureText(const std::exception& error)
{
    return std::string(classNameOf(error)) + ": " + error.what();
}

void TApplication::ReportStartupFailure(const std::exception& error)
{
    const std::string text = StartupFailureText(error);
    std::fprintf(stderr, "Anwendungsfehler: %s\n", text.c_str());
    std::fflush(stderr);
    if (Application && Application->toolkit_) // no box while the window system itself fails to start
        Application->toolkit_->ShowBox(nullptr, "Anwendungsfehler", text);
}
