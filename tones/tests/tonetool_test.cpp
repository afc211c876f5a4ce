// pelorin-tones make: the sixteen files, their format and lengths, and what a
// real DTMF decoder hears in each.

#include "tones/keytable.h"

#include <sndfile.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives the tool's exit code, or -1 if it does not start, crashes or runs past 30 s, so none of
// these can pass for an expected 0, 1 or 2.
int runTool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(PELORIN_TONES_EXE), args);
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// Returns every key the decoder reports, in order. A tone broken in two would come back as two
// keys and fail the comparison, and a decoder that cannot be started gives an empty string.
QString decode(const QString& path)
{
    QProcess decoder;
    decoder.start(QStringLiteral("multimon-ng"), {QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("DTMF"),
                                                  QStringLiteral("-t"), QStringLiteral("wav"), path});
    decoder.waitForFinished(30000);
    QString keys;
    // The multiline option lets ^ and $ match at each line of the output, not only at its ends.
    static const QRegularExpression line(QStringLiteral("^DTMF: (.)$"), QRegularExpression::MultilineOption);
    for (const auto& m : line.globalMatch(QString::fromLatin1(decoder.readAllStandardOutput())))
        keys += m.captured(1);
    return keys;
}

} // namespace

class ToneToolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makesSixteenFiles_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("frames");
        // 170 ms at 8 frames a millisecond make 1360 frames; the next row's 100 ms make 800.
        QTest::newRow("defaults: 100 ms tone, 70 ms silence") << QStringList{} << 1360;
        QTest::newRow("60 ms tone, 40 ms silence")
            << QStringList{QStringLiteral("--tone-ms"), QStringLiteral("60"), QStringLiteral("--silence-ms"), QStringLiteral("40")}
            << 800;
    }
    void makesSixteenFiles()
    {
        QFETCH(QStringList, options);
        QFETCH(int, frames);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("tones"));
        QCOMPARE(runTool(QStringList{QStringLiteral("make"), out} + options), 0);
        for (const Key& key : kKeys) {
            const QString path = out + QLatin1Char('/') + QString::fromLatin1(key.stem.data(), qsizetype(key.stem.size())) +
                                 QLatin1String(".WAV");
            // Zeroed because libsndfile expects the format field to be 0 when it opens a file for
            // reading.
            SF_INFO info{};
            SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
            QVERIFY2(f, qPrintable(path));
            sf_close(f);
            QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            QCOMPARE(info.channels, 1);
            QCOMPARE(info.samplerate, 8000);
            QCOMPARE(info.frames, sf_count_t(frames));
            QCOMPARE(decode(path), QString(QLatin1Char(key.character)));
        }
    }

    // Each row that gets as far as a folder names it x, which is how the test below can tell
    // whether anything was made.
    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown verb") << QStringList{QStringLiteral("bake"), QStringLiteral("x")};
        QTest::newRow("no folder") << QStringList{QStringLiteral("make")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("make"), QStringLiteral("x"), QStringLiteral("--loud"), QStringLiteral("1")};
        QTest::newRow("not a number") << QStringList{QStringLiteral("make"), QStringLiteral("x"), QStringLiteral("--tone-ms"), QStringLiteral("ten")};
        QTest::newRow("zero tone") << QStringList{QStringLiteral("make"), QStringLiteral("x"), QStringLiteral("--tone-ms"), QStringLiteral("0")};
    }
    void refusesBadArguments()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        // The arguments name a relative folder, so the tool, which inherits this directory, would
        // create it inside the temporary one.
        QVERIFY(QDir::setCurrent(dir.path()));
        // Bad arguments give 2, while a folder that cannot be written gives 1, so a caller can
        // tell them apart.
        QCOMPARE(runTool(args), 2);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
    }

    void unwritableFolderFails()
    {
        // Linux lets nobody create a folder directly in /proc, so this fails even when the tests
        // run as root.
        QCOMPARE(runTool({QStringLiteral("make"), QStringLiteral("/proc/pelorin-tones")}), 1);
    }
};

QTEST_GUILESS_MAIN(ToneToolTest)
#include "tonetool_test.moc"
