/*
 * Runs audio-server.sh through the shell and waits for it, turning any nonzero status into an
 * exception.
 */
#include "tests/support/audioserver.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// audio-server.sh VERB PELORIN_AUDIO_DIR ARGS; a plain fork and wait, so safe from any thread.
void runServerScript(const char* verb, const char* arg = nullptr)
{
    // The quotes keep paths with spaces whole, and an unset variable still passes as an empty
    // argument.
    const std::string command = "'" + AudioServerScript().toStdString() + "' " + verb + " '" +
                                qEnvironmentVariable("PELORIN_AUDIO_DIR").toStdString() + "'" +
                                (arg ? std::string(" ") + arg : std::string());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("audio-server.sh " + std::string(verb) + " failed");
}

} // namespace

QString AudioServerScript()
{
    // The macro must be a string literal, joined here at compile time.
    return QStringLiteral(PELORIN_TEST_SUPPORT_DIR "/audio-server.sh");
}

void KillAudioServer()
{
    runServerScript("stop", "-9");
}

void StartAudioServer()
{
    runServerScript("start");
}
