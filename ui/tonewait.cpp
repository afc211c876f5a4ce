#include "ui/tonewait.h"

#include "tones/play.h"
#include "ui/application.h"
#include "ui/peer.h"

bool TToneWait::Wait(const std::function<bool()>& finished)
{
    TToolkit& toolkit = Application->Toolkit();
    toolkit.BeginToneWait();
    // A wake left over from an earlier tone may end a pass early: look again.
    while (!finished() && !Application->Terminated())
        toolkit.WaitOnce(kLookEvery);
    toolkit.EndToneWait();
    return finished() && !Application->Terminated();
}

void TToneWait::Wake()
{
    Application->Toolkit().Wake();
}
