// Dialling: which tone files a dial string opens, in order (watched with
// inotify on the tone folder), what the decoder hears, and how an error ends it.

#include "tests/support/apptest.h"
#include "tests/support/recording.h"

#include <QRandomGenerator>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The names of the files opened in a folder, in order.
class OpenedFiles {
public:
    // The descriptor is non-blocking so that Take can read until nothing is left and return
    // instead of waiting for the next event. Only opens made after the watch is added are seen, so
    // the tests build this object after the fixture and before they dial.
    explicit OpenedFiles(const QString& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too, only so that two opens of one file in a row
        // are not merged into one event.
        inotify_add_watch(fd_, dir.toLocal8Bit().constData(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~OpenedFiles() { ::close(fd_); }
    QStringList Take()
    {
        // Reading removes the events from the queue, so a second call returns only what was opened
        // since the first. missingFileStopsTheRestAndTheNextDialPlays relies on this to judge its
        // two dials apart.
        QStringList names;
        // One read can return many events back to back. The alignment is needed because the bytes
        // are read in place as inotify_event.
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                // An event about the watched folder itself has no name and a len of 0. Opened
                // subfolders and the close events are dropped here as well.
                if (e->len && (e->mask & IN_OPEN) && !(e->mask & IN_ISDIR))
                    names << QString::fromLocal8Bit(e->name);
                // Events vary in size: len counts the name with its padding, so this step lands
                // exactly on the next header.
                at += sizeof(inotify_event) + e->len;
            }
        return names;
    }

private:
    int fd_;
};

// For the tests that only look at which files are opened; the one that listens to the sound takes
// the fixture's default timing.
constexpr ToneTiming kShort{5, 5};

// Turns "5 Ast" into "5.WAV" and "Ast.WAV". Empty parts are skipped, so "" gives an empty list and
// a trailing space adds no name.
QStringList files(const QString& stems)
{
    QStringList names;
    for (const QString& stem : stems.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        names << stem + QLatin1String(".WAV");
    return names;
}

} // namespace

class DialTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playsTheKeysOfTheString_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("stems");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("separators passed over") << "555-1234" << "5 5 5 1 2 3 4";
        QTest::newRow("star and pound") << "*#" << "Ast #";
        QTest::newRow("lower-case letters are no keys") << "abcd" << "";
        QTest::newRow("capital letters A to D") << "ABCD" << "A B C D";
        QTest::newRow("other letters are no keys") << "EJWXYZ" << "";
        QTest::newRow("telephone number") << "+1 (800) 555-0199" << "1 8 0 0 5 5 5 0 1 9 9";
        // Button10Click goes through the text byte by byte, so no byte of these signs may equal a
        // key; only the plain 9 in the middle plays.
        QTest::newRow("look-alike signs are no keys") << QStringLiteral("\uFF03\u2217\u00BD9\U0001F4DE") << "9";
    }
    void playsTheKeysOfTheString()
    {
        QFETCH(QString, dial);
        QFETCH(QString, stems);
        KeypadFixture keypad(kShort);
        OpenedFiles opened(QDir::currentPath());
        Widget<QLineEdit>(Form1->ToDial)->setText(dial);
        Form1->Button10Click(Form1);
        QCOMPARE(opened.Take(), files(stems));
        QCOMPARE(Widget<QLineEdit>(Form1->ToDial)->text(), dial);
    }

    void dialledTwiceIsPlayedTwice()
    {
        KeypadFixture keypad(kShort);
        OpenedFiles opened(QDir::currentPath());
        Widget<QLineEdit>(Form1->ToDial)->setText(QStringLiteral("12#"));
        QTest::mouseClick(Widget(Form1->Button10), Qt::LeftButton);
        QTest::mouseClick(Widget(Form1->Button10), Qt::LeftButton);
        QCOMPARE(opened.Take(), files(QStringLiteral("1 2 # 1 2 #")));
    }

    void enterInTheDialBoxDialsAndIsHeard()
    {
        // Default timing, since the tones must be long enough for the decoder to recognise.
        KeypadFixture keypad;
        Form1->Show();
        // The window has to be shown and active before the edit can take the focus, and the
        // recording starts only after that, just before the typing.
        QVERIFY(QTest::qWaitForWindowExposed(Widget(Form1)));
        Widget(Form1)->activateWindow();
        Widget<QLineEdit>(Form1->ToDial)->setFocus();
        Recording recording;
        QTest::keyClicks(Widget(Form1->ToDial), QStringLiteral("555-1234"));
        QTest::keyClick(Widget(Form1->ToDial), Qt::Key_Return);
        VERIFY_HEARD(recording, QStringLiteral("5551234"), QStringLiteral("555-1234 dialled"));
        Widget(Form1)->hide();
    }

    void missingFileStopsTheRestAndTheNextDialPlays()
    {
        KeypadFixture keypad(kShort);
        const QString two = keypad.File(QStringLiteral("2.WAV"));
        QVERIFY(QFile::rename(two, two + QLatin1String(".away")));
        OpenedFiles opened(QDir::currentPath());
        // 1 plays, x is passed over, 2 fails, and the exception leaves Button10Click before 3 is
        // reached. The missing file raises no open event, so only 1.WAV is listed.
        Widget<QLineEdit>(Form1->ToDial)->setText(QStringLiteral("1x23"));
        try {
            Form1->Button10Click(Form1);
            QFAIL("the missing file raised nothing");
        } catch (const EMCIDeviceError& e) {
            QVERIFY2(QString::fromLocal8Bit(e.what()).contains(QLatin1String("2.WAV")), e.what());
        }
        QCOMPARE(opened.Take(), files(QStringLiteral("1")));
        QCOMPARE(Widget<QLineEdit>(Form1->ToDial)->text(), QStringLiteral("1x23"));

        // With the file back, the same text must play from its start, which shows that the error
        // left the form usable.
        QVERIFY(QFile::rename(two + QLatin1String(".away"), two));
        Form1->Button10Click(Form1);
        QCOMPARE(opened.Take(), files(QStringLiteral("1 2 3")));
    }

    void longStringsPlayEveryKeyInOrder()
    {
        KeypadFixture keypad(kShort);
        OpenedFiles opened(QDir::currentPath());
        static constexpr char keys[] = "1234567890*#ABCD";
        QString dial, stems;
        for (int i = 0; i < 300; ++i) {
            // The bound of 16 leaves out the terminating null of the array.
            const char key = keys[QRandomGenerator::global()->bounded(16)];
            dial += QLatin1Char(key) + QLatin1String(" -");
            stems += (key == '*' ? QStringLiteral("Ast") : QString(QLatin1Char(key))) + QLatin1Char(' ');
        }
        // Past the 32767 characters a line edit takes by default.
        dial += QString(40000, QLatin1Char('x')) + QLatin1Char('9');
        stems += QLatin1Char('9');
        Widget<QLineEdit>(Form1->ToDial)->setText(dial);
        // The text is 300 times 3 characters, 40000 x and a 9, 40901 in all. Were it cut short,
        // the last 9 would be lost, and this check tells that apart from a fault in dialling.
        QCOMPARE(Widget<QLineEdit>(Form1->ToDial)->text().size(), dial.size());
        Form1->Button10Click(Form1);
        QCOMPARE(opened.Take(), files(stems));
    }

    void millionCharactersWithoutKeysPlayNothing()
    {
        // Button10Click calls Hack once per key for each character, so the 16 keys make 16 million
        // calls here. A copy of the text in each call would make this test crawl.
        KeypadFixture keypad(kShort);
        OpenedFiles opened(QDir::currentPath());
        Widget<QLineEdit>(Form1->ToDial)->setText(QString(1'000'000, QLatin1Char('x')));
        Form1->Button10Click(Form1);
        QVERIFY(opened.Take().isEmpty());
    }

    void hackReadsOneCharacter_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("character");
        QTest::newRow("first") << 1 << "5";
        // Positions count from 1, so in "5-9#" the last character is at 4 and both 0 and 5 lie
        // outside.
        QTest::newRow("last") << 4 << "#";
        QTest::newRow("past the end") << 5 << "";
        QTest::newRow("zero") << 0 << "";
    }
    void hackReadsOneCharacter()
    {
        QFETCH(int, position);
        QFETCH(QString, character);
        KeypadFixture keypad(kShort);
        Widget<QLineEdit>(Form1->ToDial)->setText(QStringLiteral("5-9#"));
        // Starts filled so that an empty result can only come from Hack clearing it.
        std::string out = "stale";
        Form1->Hack(position, out);
        QCOMPARE(QString::fromStdString(out), character);
    }
};

PELORIN_APP_TEST_MAIN(DialTest)
#include "dial_test.moc"
