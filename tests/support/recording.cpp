#include "tests/support/recording.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <stdexcept>

namespace {

// The raw format multimon-ng reads without conversion.
constexpr int kRate = 22050;

QString tempPath()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pelorin-rec-XXXXXX.raw"));
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error("cannot create a recording file");
    return file.fileName();
}

void runPulseScript(const char* verb)
{
    QProcess p;
    p.start(QStringLiteral(PELORIN_TEST_SUPPORT_DIR "/pulse-server.sh"),
            {QString::fromLatin1(verb), qEnvironmentVariable("PELORIN_PULSE_DIR")});
    if (!p.waitForFinished(15000) || p.exitCode() != 0)
        throw std::runtime_error(std::string("pulse-server.sh ") + verb + " failed: " +
                                 p.readAllStandardError().toStdString());
}

} // namespace

Recording::Recording() : path_(tempPath())
{
    recorder_.setStandardOutputFile(path_);
    recorder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder_.start(QStringLiteral("parec"), {QStringLiteral("--device=nullsink.monitor"),
                                              QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                                              QStringLiteral("--format=s16le"), QStringLiteral("--latency-msec=5")});
    if (!recorder_.waitForStarted(5000))
        throw std::runtime_error("parec did not start");
    QTest::qWait(400); // the recorder's stream needs a moment before it hears anything
}

Recording::~Recording()
{
    if (recorder_.state() != QProcess::NotRunning) {
        recorder_.kill();
        recorder_.waitForFinished(5000);
    }
    QFile::remove(path_);
}

QString Recording::StopAndDecode()
{
    QTest::qWait(400); // let the tail of the last tone reach the recorder
    recorder_.terminate();
    recorder_.waitForFinished(5000);
    QProcess decoder;
    decoder.start(QStringLiteral("multimon-ng"),
                  {QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("DTMF"), QStringLiteral("-t"),
                   QStringLiteral("raw"), path_});
    if (!decoder.waitForFinished(30000))
        throw std::runtime_error("multimon-ng did not finish");
    QString keys;
    static const QRegularExpression line(QStringLiteral("^DTMF: (.)$"), QRegularExpression::MultilineOption);
    for (const auto& m : line.globalMatch(QString::fromLatin1(decoder.readAllStandardOutput())))
        keys += m.captured(1);
    return keys;
}

void StopAudioServer()
{
    runPulseScript("stop");
}

void StartAudioServer()
{
    runPulseScript("start");
}
