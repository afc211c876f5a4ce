/*
 * Owns the toolkit, the event gate and the main form, and publishes itself through the global
 * Application for as long as it lives. Gate() dereferences that pointer, so it needs a living
 * application. Run shows the form and enters the toolkit's loop, or returns at once when there is
 * no form or the program has already been terminated.
 */
#include "ui/application.h"

#include "ui/peer.h"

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

TEventGate& Gate()
{
    return Application->Gate();
}

TApplication::TApplication(int& argc, char** argv)
{
    Application = this;
    toolkit_ = MakeToolkit(argc, argv);
    gate_ = std::make_unique<TEventGate>(*toolkit_);
}

TApplication::~TApplication()
{
    // Torn down in reverse order while Application is still set: the gate was built on the toolkit
    // and must go before it.
    mainForm_.reset();
    gate_.reset();
    toolkit_.reset();
    Application = nullptr;
}

void TApplication::SetTitle(const std::string& title)
{
    gate_->SetTitle(title);
    toolkit_->SetTitle(title);
}

int TApplication::Run()
{
    if (!mainForm_ || Terminated())
        return 0;
    mainForm_->Show();
    toolkit_->RunLoop();
    return 0;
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
