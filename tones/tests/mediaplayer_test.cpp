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
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The same in a child process running as nobody.
QString failedOpenAsNobody(const QString& path)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("(no pipe)");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string message = "(cannot give up root)";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            TMediaPlayer player;
            message = failedOpen(player, path).toStdString();
        }
        [[maybe_unused]] const auto n = ::write(fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return QString::fromLocal8Bit(out);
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
        QCOMPARE(recording.StopAndDecode(), expected);
    }

    void sameKeyTwiceIsHeardTwice()
    {
        TMediaPlayer player;
        Recording recording;
        playWaited(player, tones.File(QStringLiteral("5.WAV")));
        playWaited(player, tones.File(QStringLiteral("5.WAV")));
        QCOMPARE(recording.StopAndDecode(), QStringLiteral("55"));
    }

    void everyEncodingPlays_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("8-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 8000 << 1;
        QTest::newRow("24-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 8000 << 1;
        QTest::newRow("32-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 8000 << 1;
        QTest::newRow("float") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 8000 << 1;
        QTest::newRow("mu-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 8000 << 1;
        QTest::newRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 8000 << 1;
        QTest::newRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 8000 << 1;
        QTest::newRow("MS ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM) << 8000 << 1;
        QTest::newRow("16-bit stereo 44.1 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2;
        QTest::newRow("16-bit 6 channels 48 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 48000 << 6;
    }
    void everyEncodingPlays()
    {
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString path = tones.File(QStringLiteral("encoded.WAV"));
        writeTone(path, format, rate, channels, 0.2, 852, 1477); // the pair of "9"
        TMediaPlayer player;
        Recording recording;
        const qint64 ms = playWaited(player, path);
        QVERIFY2(player.Error() == 0, player.ErrorMessage().c_str());
        QVERIFY(ms >= 190);
        QCOMPARE(recording.StopAndDecode(), QStringLiteral("9"));
    }

    void badFileRaisesAndTheNextPlays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing") << "missing" << "the file does not exist";
        QTest::newRow("empty") << "empty" << "not a sound file";
        QTest::newRow("corrupt") << "corrupt" << "not a sound file";
        QTest::newRow("FIFO") << "fifo" << "not a regular file";
        QTest::newRow("directory") << "directory" << "not a regular file";
        QTest::newRow("unreadable") << "unreadable" << "not readable";
    }
    void badFileRaisesAndTheNextPlays()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const QString path = tones.File(kind + QStringLiteral(".WAV"));
        const QByteArray local = path.toLocal8Bit();
        QFile::remove(path);
        if (kind == QLatin1String("empty") || kind == QLatin1String("corrupt") || kind == QLatin1String("unreadable")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("corrupt"))
                f.write(QByteArray("RIFF\x24\x00\x00\x00WAVEfmt garbage that is no format chunk", 48));
            if (kind == QLatin1String("unreadable"))
                f.write(QByteArray(64, 'x'));
        }
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(local.constData(), 0600), 0);
        if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(path));
        // Root reads every file: there a child that has given up root tries it.
        const bool asNobody = kind == QLatin1String("unreadable") && ::geteuid() == 0;
        if (kind == QLatin1String("unreadable"))
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        if (asNobody)
            QVERIFY(QFile::setPermissions(tones.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                            QFileDevice::ExeOther));

        TMediaPlayer player;
        playWaited(player, tones.File(QStringLiteral("1.WAV")));
        const QString message = asNobody ? failedOpenAsNobody(path) : failedOpen(player, path);
        QVERIFY2(message.contains(path) && message.contains(cause), qPrintable(message));

        Recording recording;
        const qint64 ms = playWaited(player, tones.File(QStringLiteral("8.WAV")));
        QVERIFY2(player.Error() == 0, player.ErrorMessage().c_str());
        QVERIFY(ms >= kToneMs * 97 / 100);
        QCOMPARE(recording.StopAndDecode(), QStringLiteral("8"));
        QDir(path).removeRecursively();
        QFile::remove(path);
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
        QCOMPARE(recording.StopAndDecode(), QStringLiteral("6"));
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
