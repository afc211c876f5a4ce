#include "tests/support/recording.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <numbers>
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

void WriteSoundFile(const QString& path, int format, int rate, int channels, const std::vector<float>& frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f)
        throw std::runtime_error(std::string("cannot write a test sound: ") + sf_strerror(nullptr));
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size()) / channels);
    sf_close(f);
}

std::vector<float> TonePair(double low, double high, int rate, int channels, double toneSeconds, double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const auto toneFrames = static_cast<std::size_t>(toneSeconds * rate);
    std::vector<float> data(frames * static_cast<std::size_t>(channels), 0.0f);
    for (std::size_t i = 0; i < toneFrames && i < frames; ++i) {
        const double t = double(i) / rate;
        const auto v = float(0.3 * std::sin(2 * std::numbers::pi * low * t) + 0.3 * std::sin(2 * std::numbers::pi * high * t));
        for (int c = 0; c < channels; ++c)
            data[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return data;
}

void KillAudioServer()
{
    QFile pidFile(qEnvironmentVariable("PELORIN_PULSE_DIR") + QStringLiteral("/pulse.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("no audio server to kill");
    ::kill(pidFile.readAll().trimmed().toInt(), SIGKILL);
}

void StartAudioServer()
{
    runPulseScript("start");
}
