#pragma once

#include <QString>

// The private audio server of with-servers.sh (PELORIN_AUDIO_DIR), through
// audio-server.sh.
QString AudioServerScript();
// Kills the server outright, as a crash would (safe from any thread), and
// starts it again.
void KillAudioServer();
void StartAudioServer();
