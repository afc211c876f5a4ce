// The media player against the real audio path: ALSA's default PCM reaching
// a private PulseAudio server, whose null sink is recorded and decoded.

#include "tests/support/audioserver.h"
#include "tests/support/recording.h"
#include "tests/support/soundfile.h"
#include "tests/support/tonedir.h"
#include "tones/keytable.h"
#include "tones/mediaplayer.h"

#include <sndfile.h>

#include <QElapsedTimer>
#include <QTest>

#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr ToneTiming kTiming{100, 70};
constexpr qint64 kToneMs = kTiming.toneMs + kTiming.silenceMs;

QString toneFile(const Key& key)
{
    return QString::fromStdString(ToneFileName(key));
}

// Plays a file to its end; returns the milliseconds the call took.
qint64 playWaited(TMediaPlayer& player, const QString& path)
{
    player.FileName = path.toStdString();
    player.Open();
    player.Wait = true;
    QElapsedTimer clock;
    clock.start();
    player.Play();
    return clock.elapsed();
}

// 0.1 s of a tone pair, then silence up to `seconds`, written in `format`.
void writeTone(const QString& path, int format, int rate, int channels, double seconds, double low, double high)
{
    WriteSoundFile(path, format, rate, channels, TonePair(low, high, rate, channels, 0.1, seconds));
}

// Opens `path`, which must fail and leave the player closed; returns the message.
QString failedOpen(TMediaPlayer& player, const QString& path)
{
    player.FileName = path.toStdString();
    try {
        player.Open();
    } catch (const EMCIDeviceError& e) {
        return player.State() == TMPState::Closed ? QString::fromLocal8Bit(e.what()) : QStringLiteral("(left open)");
    }
    return QStringLiteral("(nothing raised)");
}

} // namespace

class MediaPlayerTest : public QObject {
    Q_OBJECT
    ToneDir tones{kTiming};

private Q_SLOTS:
    void everyKeyIsHeardToItsEnd()
    {
        TMediaPlayer player;
        Recording recording;
        QString expected;
        for (const Key& key : kKeys) {
            const qint64 ms = playWaited(player, tones.File(toneFile(key)));
            QVERIFY2(ms >= kToneMs * 97 / 100, qPrintable(QStringLiteral("%1 returned after %2 ms").arg(toneFile(key)).arg(ms)));
            QVERIFY2(player.Error() == 0, player.ErrorMessage().c_str());
            QCOMPARE(player.State(), TMPState::FileOpen);
            expected += QLatin1Char(key.character);
        }
        VERIFY_HEARD(recording, expected, QStringLiteral("every key in turn"));
    }

    void sameKeyTwiceIsHeardTwice()
    {
        TMediaPlayer player;
        Recording recording;
        playWaited(player, tones.File(QStringLiteral("5.WAV")));
        playWaited(player, tones.File(QStringLiteral("5.WAV")));
        VERIFY_HEARD(recording, QStringLiteral("55"), QStringLiteral("the same key twice"));
    }

    void statesFromBareDeviceToFileAndClosed()
    {
        TMediaPlayer player;
        QCOMPARE(player.State(), TMPState::Closed);
        player.Loaded(); // AutoOpen off: stays closed
        QCOMPARE(player.State(), TMPState::Closed);
        player.AutoOpen = true;
        player.Loaded();
        QCOMPARE(player.State(), TMPState::DeviceOpen);
        player.FileName = tones.File(QStringLiteral("2.WAV")).toStdString();
        player.Open();
        QCOMPARE(player.State(), TMPState::FileOpen);
        // A file that cannot be played leaves the player closed, with the
        // file named (the by-ear table has every kind of bad file).
        const QString missing = tones.File(QStringLiteral("missing.WAV"));
        const QString message = failedOpen(player, missing);
        QVERIFY2(message.contains(missing) && message.contains(QLatin1String("does not exist")), qPrintable(message));
        player.FileName = tones.File(QStringLiteral("2.WAV")).toStdString();
        player.Open();
        player.Close();
        QCOMPARE(player.State(), TMPState::Closed);
    }

    void waitRequestBeforeOpenIsConsumedByIt()
    {
        const QString path = tones.File(QStringLiteral("long.WAV"));
        writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 3.0, 697, 1209);
        TMediaPlayer player;
        player.FileName = path.toStdString();
        player.Wait = true;
        player.Open();
        QVERIFY(!player.Wait);
        player.Play();
        QCOMPARE(player.State(), TMPState::Playing);
        player.Close();
        QCOMPARE(player.State(), TMPState::Closed);
    }

    void playWithoutFileIsRecordedNotRaised()
    {
        TMediaPlayer player;
        player.Wait = true;
        player.Play();
        QCOMPARE(player.Error(), int(mciNotOpen));
        QVERIFY(!player.ErrorMessage().empty());
    }

    void unknownCodeHasTheGenericText()
    {
        QCOMPARE(MCIErrorText(12345), std::string("Unbekannter Fehlercode"));
    }

    void serverKilledMidToneEndsTheKeyThenRecovers()
    {
        const QString path = tones.File(QStringLiteral("long.WAV"));
        writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 3.0, 697, 1209);
        TMediaPlayer player;
        std::thread killer([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            KillAudioServer();
        });
        // Must return, not hang. Where the route tells the server's end, the
        // key is silent; where the stream only stops playing, the device
        // does not respond, which is raised.
        int raised = 0;
        try {
            playWaited(player, path);
        } catch (const EMCIDeviceError& e) {
            raised = e.Code();
        }
        killer.join();
        QVERIFY2(raised == 0 || raised == mciDeviceNoAnswer, qPrintable(QString::number(raised)));
        QCOMPARE(player.Error(), raised ? int(mciDeviceNoAnswer) : int(mciDeviceFailed));

        StartAudioServer();
        Recording recording;
        playWaited(player, tones.File(QStringLiteral("6.WAV")));
        QVERIFY2(player.Error() == 0, player.ErrorMessage().c_str());
        VERIFY_HEARD(recording, QStringLiteral("6"), QStringLiteral("the first key with the server back"));
    }

    void noAudioServerMeansTheDeviceCannotBeOpened()
    {
        // Each VAR=VALUE word of PELORIN_NO_AUDIO makes the client find no server.
        std::vector<std::pair<QByteArray, QByteArray>> saved;
        for (const QByteArray& word : qgetenv("PELORIN_NO_AUDIO").split(' ')) {
            const qsizetype eq = word.indexOf('=');
            if (eq <= 0)
                continue;
            saved.emplace_back(word.left(eq), qgetenv(word.left(eq).constData()));
            qputenv(word.left(eq).constData(), word.mid(eq + 1));
        }
        QVERIFY(!saved.empty());
        TMediaPlayer player;
        player.AutoOpen = true;
        try {
            player.Loaded();
            QFAIL("opening the device did not raise");
        } catch (const EMCIDeviceError& e) {
            QVERIFY2(QString::fromLocal8Bit(e.what()).contains(QLatin1String("audio device cannot be opened")), e.what());
        }
        for (const auto& [name, value] : saved) {
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
        QCOMPARE(player.State(), TMPState::Closed);
    }
};

QTEST_GUILESS_MAIN(MediaPlayerTest)
#include "mediaplayer_test.moc"
