#pragma once

#include <QProcess>
#include <QString>

// Records what the private audio server's null sink plays, for the real
// DTMF decoder to judge. Needs PULSE_SERVER from with-servers.sh.
class Recording {
public:
    Recording();
    ~Recording();
    // Stops recording and returns the keys multimon-ng heard, in order ("5551234").
    QString StopAndDecode();

private:
    QString path_;
    QProcess recorder_;
};

// Kills and restarts the private audio server (pulse-server.sh).
void StopAudioServer();
void StartAudioServer();
