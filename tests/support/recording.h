#pragma once

#include <QProcess>
#include <QString>

#include <vector>

// Records what the private audio server's null sink plays, for the real
// DTMF decoder to judge. Needs PELORIN_AUDIO_DIR from with-servers.sh.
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

// The keys multimon-ng hears in a sound file, in order; `type` is "wav" or
// "raw" (16-bit mono at 22050 Hz).
QString DecodeDtmf(const QString& path, const QString& type);
