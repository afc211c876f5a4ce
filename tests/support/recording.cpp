#include "tests/support/recording.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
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

const QString kServerScript = QStringLiteral(PELORIN_TEST_SUPPORT_DIR "/audio-server.sh");

// audio-server.sh VERB PELORIN_AUDIO_DIR ARGS; a plain fork and wait, so safe from any thread.
void runServerScript(const char* verb, const char* arg = nullptr)
{
    const std::string command = "'" + kServerScript.toStdString() + "' " + verb + " '" +
                                qEnvironmentVariable("PELORIN_AUDIO_DIR").toStdString() + "'" +
                                (arg ? std::string(" ") + arg : std::string());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("audio-server.sh " + std::string(verb) + " failed");
}

} // namespace

Recording::Recording() : path_(tempPath())
{
    recorder_.setStandardOutputFile(path_);
    recorder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder_.start(kServerScript, {QStringLiteral("record"), qEnvironmentVariable("PELORIN_AUDIO_DIR")});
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
    runServerScript("stop", "-9");
}

void StartAudioServer()
{
    runServerScript("start");
}
