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

// Writes interleaved float frames in any libsndfile format.
void WriteSoundFile(const QString& path, int format, int rate, int channels, const std::vector<float>& frames);
// The tone pair of a DTMF key (frequencies in Hz) for `toneSeconds`, then
// silence up to `seconds`, at any rate and channel count.
std::vector<float> TonePair(double low, double high, int rate, int channels, double toneSeconds, double seconds);

// Kills the private audio server outright, as a crash would (safe from any
// thread), and starts it again (audio-server.sh).
void KillAudioServer();
void StartAudioServer();
