#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QString>

#include <memory>

// Records what the private audio server's null sink plays, twice (a second
// recorder tells a recorder's glitch from a tone the sink never got), for the
// real DTMF decoder to judge. Needs PELORIN_AUDIO_DIR from with-servers.sh.
class Recording {
public:
    Recording();
    ~Recording();
    // Stops recording. Empty when the decoder heard `keys` ("5551234"),
    // otherwise what was heard and what the second recording says of it, in
    // the words the test runner reads (recording.sh judge).
    QString StopAndJudge(const QString& keys, const QString& what);

private:
    QString path_;
    QElapsedTimer recorderSince_;
    QElapsedTimer witnessSince_;
    std::unique_ptr<QProcess> recorder_;
    std::unique_ptr<QProcess> witness_;
};

// Fails the test function unless the decoder heard KEYS in RECORDING.
#define VERIFY_HEARD(recording, keys, what)                                                                    \
    do {                                                                                                       \
        const QString wrong_ = (recording).StopAndJudge(keys, what);                                           \
        QVERIFY2(wrong_.isEmpty(), qPrintable(wrong_));                                                        \
    } while (false)

// The keys multimon-ng hears in a sound file, in order; `type` is "wav" or
// "raw" (16-bit mono at 22050 Hz).
QString DecodeDtmf(const QString& path, const QString& type);
