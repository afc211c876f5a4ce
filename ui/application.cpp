#include "ui/application.h"

#include "ui/controls.h"
#include "ui/peer.h"
#include "ui/tonewait.h"

#include <cstdio>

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
    handlers_ = std::make_unique<THandlers>(*toolkit_);
    toneWait_ = std::make_unique<TToneWait>();
}

TApplication::~TApplication()
{
    mainForm_.reset();
    toneWait_.reset();
    handlers_.reset();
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

void TApplication::QuitLoop()
{
    toolkit_->QuitLoop();
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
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
        QuitLoop();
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
