// pelorin-tones: the files `make` writes and what a real DTMF decoder hears in
// them, `check` naming exactly the bad files, `render` playing a dial string
// as the keypad does, and the errors a command-line user meets.

#include "tests/support/recording.h"
#include "tests/support/soundfile.h"
#include "tones/keytable.h"

#include <sndfile.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>


namespace {

// The code stays -1 when the tool does not start, crashes or runs past 60 s, so it matches none of
// the exit codes 0, 1 and 2 that the tests expect.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Waits for the tool to end, so the files it wrote can be read once this returns. Standard output
// and standard error are kept apart, because the table and the help are looked for in one and the
// error messages in the other.
Run runTool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(PELORIN_TONES_EXE), args);
    Run run;
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

SF_INFO infoOf(const QString& path)
{
    // libsndfile wants the format zeroed before it opens a file for reading, and fills the
    // structure from the header.
    SF_INFO info{};
    if (SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info))
        sf_close(f);
    return info;
}

QString fileOf(const Key& key)
{
    return QString::fromStdString(ToneFileName(key));
}

// The lines of `check` output whose verdict is not "ok", as "FILE: verdict".
QStringList failures(const QString& table)
{
    QStringList bad;
    // mid(1) drops the table's heading line. Of a row that does not end in the passing verdict,
    // the text before the first space is kept, which is the file name.
    for (const QString& line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
        if (!line.endsWith(QLatin1String("  ok")))
            bad << line.section(QLatin1Char(' '), 0, 0);
    return bad;
}

} // namespace

// Each test runs the built tool and judges it by exit code, output and files. The set in `tones`
// is shared and must stay as initTestCase made it; tests that need damaged or different files make
// their own folder under `work`, which is deleted with the object.
class ToneToolTest : public QObject {
    Q_OBJECT
    QTemporaryDir work;
    QString tones;

private Q_SLOTS:
    // Qt Test calls this before the other slots, and a failure here keeps them from running, since
    // several read the files in `tones`.
    void initTestCase()
    {
        tones = work.filePath(QStringLiteral("tones"));
        QCOMPARE(runTool({QStringLiteral("make"), tones}).code, 0);
    }

    void makesSixteenFiles_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("frames");
        // Frames are 8 per millisecond of tone and silence together: 170 ms give 1360 here, and
        // 100 ms give 800 in the next row.
        QTest::newRow("defaults: 100 ms tone, 70 ms silence") << QStringList{} << 1360;
        QTest::newRow("60 ms tone, 40 ms silence")
            << QStringList{QStringLiteral("--tone-ms"), QStringLiteral("60"), QStringLiteral("--silence-ms"), QStringLiteral("40")}
            << 800;
    }
    void makesSixteenFiles()
    {
        QFETCH(QStringList, options);
        QFETCH(int, frames);
        // Both rows use this folder, so it is removed at the end to make the second row start
        // without the first one's files.
        const QString out = work.filePath(QStringLiteral("made"));
        QCOMPARE(runTool(QStringList{QStringLiteral("make"), out} + options).code, 0);
        for (const Key& key : kKeys) {
            const QString path = out + QLatin1Char('/') + fileOf(key);
            const SF_INFO info = infoOf(path);
            QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            QCOMPARE(info.channels, 1);
            QCOMPARE(info.samplerate, 8000);
            QCOMPARE(info.frames, sf_count_t(frames));
            QCOMPARE(DecodeDtmf(path, QStringLiteral("wav")), QString(QLatin1Char(key.character)));
        }
        QDir(out).removeRecursively();
    }

    void checkPassesTheGeneratedSet()
    {
        const Run run = runTool({QStringLiteral("check"), tones});
        QCOMPARE(run.code, 0);
        QCOMPARE(failures(run.out), QStringList{});
        // A row missing from the table would not show up in failures(), so the passing rows are
        // counted as well.
        QCOMPARE(run.out.count(QLatin1String("  ok")), 16);
    }

    void checkNamesExactlyTheBadFiles()
    {
        const QString bad = work.filePath(QStringLiteral("bad"));
        QCOMPARE(runTool({QStringLiteral("make"), bad}).code, 0);
        // QFile::copy does not overwrite, so the old file has to go first.
        QFile::remove(bad + QStringLiteral("/Ast.WAV"));
        QVERIFY(QFile::copy(bad + QStringLiteral("/#.WAV"), bad + QStringLiteral("/Ast.WAV"))); // another key's tone
        // A tone of 30 ms lies below the 40 ms limit, and 4.WAV is borrowed from this set, so the
        // key is right and the length alone is wrong.
        QCOMPARE(runTool({QStringLiteral("make"), work.filePath(QStringLiteral("quiet")), QStringLiteral("--tone-ms"),
                          QStringLiteral("30")}).code, 0);
        QFile::remove(bad + QStringLiteral("/4.WAV"));
        QVERIFY(QFile::copy(work.filePath(QStringLiteral("quiet/4.WAV")), bad + QStringLiteral("/4.WAV"))); // too short
        // The length equals that of a default file, 1360 frames, so the lack of a tone is what has
        // to be noticed.
        WriteSoundFile(bad + QStringLiteral("/7.WAV"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                       std::vector<float>(1360, 0.0f)); // silence
        QVERIFY(QFile::remove(bad + QStringLiteral("/B.WAV")));

        const Run run = runTool({QStringLiteral("check"), bad});
        QCOMPARE(run.code, 1);
        // The comparison covers order as well: the bad files must come in the order of the table's
        // rows, with no good file among them.
        QCOMPARE(failures(run.out), (QStringList{QStringLiteral("4.WAV"), QStringLiteral("7.WAV"),
                                                 QStringLiteral("Ast.WAV"), QStringLiteral("B.WAV")}));
        QVERIFY(run.out.contains(QLatin1String("holds key #")));
        QVERIFY(run.out.contains(QLatin1String("shorter than 40 ms")));
        QVERIFY(run.out.contains(QLatin1String("silence")));
        QVERIFY(run.out.contains(QLatin1String("missing")));
    }

    void renderPlaysTheDialString()
    {
        const QString out = work.filePath(QStringLiteral("dial.wav"));
        // The hyphen, the spaces, the lower-case letters and the fraction sign must be passed
        // over, leaving seven keys. The fraction sign also takes a character outside ASCII through
        // the tool's decoding.
        QCOMPARE(runTool({QStringLiteral("render"), QStringLiteral("555-1234 abc \u00BD"), out, tones}).code, 0);
        QCOMPARE(DecodeDtmf(out, QStringLiteral("wav")), QStringLiteral("5551234"));
        // Seven whole files, each with its trailing silence; a character that wrongly added sound
        // or a gap would change the sum.
        QCOMPARE(infoOf(out).frames, sf_count_t(7 * 1360));
    }

    void renderConvertsFilesOfAnotherFormat()
    {
        const QString mixed = work.filePath(QStringLiteral("mixed"));
        QCOMPARE(runTool({QStringLiteral("make"), mixed}).code, 0);
        // 1.WAV at 16 kHz in stereo: 0.25 s of its tone pair.
        WriteSoundFile(mixed + QStringLiteral("/1.WAV"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 2,
                       TonePair(697, 1209, 16000, 2, 0.25, 0.25));

        const QString out = work.filePath(QStringLiteral("mixed.wav"));
        // The 2 comes first, so its 8000 Hz mono sets the output format and 1.WAV has to be
        // converted. Dialling "12" would give 16000 Hz stereo instead.
        QCOMPARE(runTool({QStringLiteral("render"), QStringLiteral("21"), out, mixed}).code, 0);
        const SF_INFO rendered = infoOf(out);
        QCOMPARE(rendered.samplerate, 8000); // the first file's format
        QCOMPARE(rendered.channels, 1);
        // The 0.25 s of 1.WAV are 4000 frames at 16000 Hz and become 2000 at 8000 Hz, after the
        // 1360 of 2.WAV.
        QCOMPARE(rendered.frames, sf_count_t(1360 + 2000));
        QCOMPARE(DecodeDtmf(out, QStringLiteral("wav")), QStringLiteral("21"));
    }

    void errors_data()
    {
        // Code 2 marks arguments refused before any work, code 1 work that failed. The last column
        // is a part of the message expected on standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const QString x = QStringLiteral("x");
        QTest::newRow("nothing") << QStringList{} << 2 << "expected a command";
        QTest::newRow("unknown command") << QStringList{QStringLiteral("bake"), x} << 2 << "unknown command";
        QTest::newRow("make without folder") << QStringList{QStringLiteral("make")} << 2 << "expected a folder";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("make"), x, QStringLiteral("--loud"), QStringLiteral("1")} << 2 << "unknown option";
        QTest::newRow("not a number") << QStringList{QStringLiteral("make"), x, QStringLiteral("--tone-ms"), QStringLiteral("ten")} << 2 << "not a number";
        QTest::newRow("zero tone") << QStringList{QStringLiteral("make"), x, QStringLiteral("--tone-ms"), QStringLiteral("0")} << 2 << "at least 1";
        // Not even root can create a folder in /proc, so this fails whichever user runs the tests.
        QTest::newRow("unwritable folder") << QStringList{QStringLiteral("make"), QStringLiteral("/proc/pelorin-tones")} << 1 << "cannot create";
        QTest::newRow("check without folder") << QStringList{QStringLiteral("check")} << 2 << "expected one folder";
        QTest::newRow("render without output") << QStringList{QStringLiteral("render"), QStringLiteral("5")} << 2 << "expected STRING";
        // The tone files are read before anything is written, so the message names 5.WAV and the
        // output x is not created.
        QTest::newRow("render with a missing file") << QStringList{QStringLiteral("render"), QStringLiteral("5"), x, QStringLiteral("/nonexistent")} << 1 << "5.WAV";
        // No folder is given, so 5.WAV comes from the working directory, which errors() sets to
        // `tones`. Reading therefore succeeds, and it is the writing that fails.
        QTest::newRow("render to an unwritable place") << QStringList{QStringLiteral("render"), QStringLiteral("5"), QStringLiteral("/proc/out.wav")} << 1 << "cannot write";
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        // The tool inherits this working directory, so the relative name x in the rows means a
        // path inside `tones`.
        QVERIFY(QDir::setCurrent(tones));
        const Run run = runTool(args);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        // Neither a refused command nor a failed render may leave its target behind.
        QVERIFY(!QFile::exists(QStringLiteral("x")));
    }

    void helpExplainsEveryCommand()
    {
        const Run run = runTool({QStringLiteral("--help")});
        QCOMPARE(run.code, 0);
        for (const char* command : {"make DIR", "check DIR", "render STRING"})
            QVERIFY(run.out.contains(QLatin1String(command)));
    }
};

// The guiless main sets up a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(ToneToolTest)
#include "tonetool_test.moc"
