#include "tests/support/recording.h"

#include "tests/support/audioserver.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <stdexcept>

namespace {

QString tempPath()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pelorin-rec-XXXXXX.raw"));
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error("cannot create a recording file");
    return file.fileName();
}

} // namespace

Recording::Recording() : path_(tempPath())
{
    recorder_.setStandardOutputFile(path_);
    recorder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder_.start(AudioServerScript(), {QStringLiteral("record"), qEnvironmentVariable("PELORIN_AUDIO_DIR")});
    if (!recorder_.waitForStarted(5000))
        throw std::runtime_error("the recorder did not start");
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
    return DecodeDtmf(path_, QStringLiteral("raw"));
}

QString DecodeDtmf(const QString& path, const QString& type)
{
    QProcess decoder;
    decoder.start(QStringLiteral("multimon-ng"),
                  {QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("DTMF"), QStringLiteral("-t"), type, path});
    if (!decoder.waitForFinished(30000))
        throw std::runtime_error("multimon-ng did not finish");
    QString keys;
    static const QRegularExpression line(QStringLiteral("^DTMF: (.)$"), QRegularExpression::MultilineOption);
    for (const auto& m : line.globalMatch(QString::fromLatin1(decoder.readAllStandardOutput())))
        keys += m.captured(1);
    return keys;
}
