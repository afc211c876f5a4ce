// The program's entry: title, main window, event loop.

#include "app/main.h"
#include "tones/mediaplayer.h"
#include "ui/application.h"

int main(int argc, char** argv)
{
    // The audio device opens while the window system and the window are set up.
    TMediaPlayer::PreopenDevice();
    TApplication application(argc, argv);
    Application->Initialize();
    Application->SetTitle("Pelorin");
    try {
        Application->CreateForm(Form1);
    } catch (const EAbort&) {
        return 0; // told to end while the device opened: a quit, not a failure
    } catch (const std::exception& e) {
        TApplication::ReportStartupFailure(e);
        return 1;
    }
    return Application->Run();
}
