#include "ui/controls.h"

#include "ui/application.h"
#include "ui/peer.h"

void TButton::Click()
{
    if (TPeer* p = Peer())
        p->Click();
}

void TButton::Clicked()
{
    if (Application->BoxShown())
        return;
    // A press that comes while a handler runs (one a screen reader asks for;
    // the toolkit holds clicks and keys itself) waits with them.
    if (Application->InHandler()) {
        Application->Toolkit().HoldPress(*this);
        return;
    }
    Application->Handlers().Run([this] {
        if (OnClick)
            OnClick(this);
    });
}

const std::string& TEdit::Text() const
{
    if (stale_) {
        if (const TPeer* p = Peer())
            text_ = p->Text();
        stale_ = false;
    }
    return text_;
}

void TEdit::SetText(const std::string& text)
{
    if (TPeer* p = Peer())
        p->SetText(text);
}
