/*
 * Passes clicks and new text to the peer, whose reports come back through Clicked and TextChanged.
 */
#include "ui/controls.h"

#include "ui/eventgate.h"
#include "ui/peer.h"

void TButton::Click()
{
    if (TPeer* p = Peer())
        p->Click();
}

void TButton::Clicked()
{
    Gate().Press(*this);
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
    // Leaves text_ alone: Text() rereads it after TextChanged.
    if (TPeer* p = Peer())
        p->SetText(text);
}
