#include "tests/support/recording.h"

#include "tests/support/audioserver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <stdexcept>

namespace {

QString tempPath()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pelorin-rec-XXXXXX.raw"));
    // The file must outlive this object, because the recorder is given only its name. Recording's
    // destructor removes it.
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error("cannot create a recording file");
    return file.fileName();
}

std::unique_ptr<QProcess> startRecorder(const QString& path, QElapsedTimer& since)
{
    auto recorder = std::make_unique<QProcess>();
    since.start();
    recorder->setStandardOutputFile(path);
    recorder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder->start(AudioServerScript(), {QStringLiteral("record"), qEnvironmentVariable("PELORIN_AUDIO_DIR")});
    if (!recorder->waitForStarted(5000))
        throw std::runtime_error("the recorder did not start");
    return recorder;
}

// Asks the process to end and kills it after five seconds. One that has already ended is left
// alone, so the destructor can call this again after StopAndJudge.
void stop(QProcess& recorder)
{
    if (recorder.state() == QProcess::NotRunning)
        return;
    recorder.terminate();
    if (!recorder.waitForFinished(5000)) {
        recorder.kill();
        recorder.waitForFinished(5000);
    }
}

// Whether the file a recorder writes holds the sound of `ms` since it started
// (16-bit mono at 22050 Hz), or the recorder has ended.
bool holds(const QProcess& recorder, const QString& path, qint64 ms)
{
    return recorder.state() == QProcess::NotRunning || QFileInfo(path).size() >= ms * 44100 / 1000;
}

} // namespace

Recording::Recording()
    : path_(tempPath()), recorder_(startRecorder(path_, recorderSince_)),
      witness_(startRecorder(path_ + QStringLiteral(".witness"), witnessSince_))
{
    QTest::qWait(400); // the recorder's stream needs a moment before it hears anything
}

Recording::~Recording()
{
    stop(*recorder_);
    stop(*witness_);
    QFile::remove(path_);
    QFile::remove(path_ + QStringLiteral(".witness"));
}

QString Recording::StopAndJudge(const QString& keys, const QString& what)
{
    // Until each recording holds the time until 0.4 s from now (what the route
    // still has on its way), 8 s at most: a recorder of the ahead sink delivers
    // in blocks of 2 s, some seconds late (recording.sh, stop_recording).
    QTest::qWait(400);
    const qint64 recorderUntil = recorderSince_.elapsed(), witnessUntil = witnessSince_.elapsed();
    QElapsedTimer waited;
    waited.start();
    while ((!holds(*recorder_, path_, recorderUntil) ||
            !holds(*witness_, path_ + QStringLiteral(".witness"), witnessUntil)) &&
           waited.elapsed() < 8000)
        QTest::qWait(50);
    stop(*recorder_);
    stop(*witness_);
    QProcess judge;
    judge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    judge.start(QStringLiteral("bash"), {QStringLiteral(PELORIN_TEST_SUPPORT_DIR "/recording.sh"), QStringLiteral("judge"),
                                         keys, what, path_});
    if (!judge.waitForFinished(60000))
        throw std::runtime_error("recording.sh judge did not finish");
    if (judge.exitStatus() == QProcess::NormalExit && judge.exitCode() == 0)
        return {};
    const QString said = QString::fromUtf8(judge.readAllStandardOutput()).trimmed();
    return said.isEmpty() ? QStringLiteral("%1: recording.sh judge failed").arg(what) : said;
}

QString DecodeDtmf(const QString& path, const QString& type)
{
    QProcess decoder;
    decoder.start(QStringLiteral("multimon-ng"),
                  {QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("DTMF"), QStringLiteral("-t"), type, path});
    if (!decoder.waitForFinished(30000))
        throw std::runtime_error("multimon-ng did not finish");
    QString keys;
    // With MultilineOption ^ and $ match at each line: "DTMF: 5" and "DTMF: 1" on two lines give
    // "51".
    static const QRegularExpression line(QStringLiteral("^DTMF: (.)$"), QRegularExpression::MultilineOption);
    for (const auto& m : line.globalMatch(QString::fromLatin1(decoder.readAllStandardOutput())))
        keys += m.captured(1);
    return keys;
}
