// The window class against the real audio path: every key handler plays its
// own file to its end, errors reach the one error box, a close waits for the tone.

#include "tests/support/apptest.h"
#include "tests/support/recording.h"
#include "tones/keytable.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>

namespace {
constexpr ToneTiming kTiming{100, 70};
// The whole length of one test tone: 100 + 70 = 170 ms.
constexpr qint64 kToneMs = kTiming.toneMs + kTiming.silenceMs;
} // namespace

class FormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formIsSetAndEveryControlNamed()
    {
        KeypadFixture keypad(kTiming);
        QVERIFY(Form1);
        QCOMPARE(Widget(Form1)->objectName(), QStringLiteral("Form1"));
        const std::pair<QObject*, const char*> fields[] = {
            {Widget(Form1->ToDial), "ToDial"},       {Widget(Form1->Button10), "Button10"},   {Widget(Form1->Button11), "Button11"},
            {Widget(Form1->GroupBox1), "GroupBox1"}, {Widget(Form1->Button1), "Button1"},     {Widget(Form1->Button2), "Button2"},
            {Widget(Form1->Button3), "Button3"},     {Widget(Form1->Button4), "Button4"},     {Widget(Form1->Button5), "Button5"},
            {Widget(Form1->Button6), "Button6"},     {Widget(Form1->Button7), "Button7"},     {Widget(Form1->Button8), "Button8"},
            {Widget(Form1->Button9), "Button9"},     {Widget(Form1->Button0), "Button0"},     {Widget(Form1->ButtonAst), "ButtonAst"},
            {Widget(Form1->ButtonPound), "ButtonPound"}, {Widget(Form1->Label2), "Label2"},   {Widget(Form1->Label3), "Label3"},
            {Widget(Form1->Label4), "Label4"},       {Widget(Form1->Label5), "Label5"},       {Widget(Form1->Label6), "Label6"},
            {Widget(Form1->Label7), "Label7"},       {Widget(Form1->Label8), "Label8"},       {Widget(Form1->Label9), "Label9"},
            {Widget(Form1->Label10), "Label10"},
        };
        for (const auto& [field, name] : fields) {
            QVERIFY2(field, name);
            QCOMPARE(field->objectName(), QString::fromLatin1(name));
        }
        // The caption is the title before the window is ever shown.
        QVERIFY(!Widget(Form1)->isVisible());
        QCOMPARE(Widget(Form1)->windowTitle(), QStringLiteral("Pelorin"));
        // The icon comes once the window has painted.
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(Form1)));
        QTRY_VERIFY(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
    }

    void everyKeyPlaysItsOwnFileToItsEnd()
    {
        KeypadFixture keypad(kTiming);
        // Before any key is pressed the device is open but no file is.
        QCOMPARE(Form1->MediaPlayer1->State(), TMPState::DeviceOpen);
        Recording recording;
        QString expected;
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            QElapsedTimer clock;
            clock.start();
            // Keys without a button are reached only through their handler, called here by member
            // pointer; the others get a real mouse click, which also tests the binding.
            if (kKeys[i].button.empty())
                (Form1->*kKeyHandlers[i])(Form1);
            else
                QTest::mouseClick(Widget(Form1)->findChild<QPushButton*>(QString::fromLatin1(kKeys[i].button.data(),
                                                                                     qsizetype(kKeys[i].button.size()))),
                                  Qt::LeftButton);
            // The click may return only after the tone and its silence. The bound leaves three
            // percent for timer differences: 170 * 97 / 100 is 164 ms in whole numbers.
            QVERIFY(clock.elapsed() >= kToneMs * 97 / 100);
            QCOMPARE(Form1->MediaPlayer1->State(), TMPState::FileOpen);
            expected += QLatin1Char(kKeys[i].character);
        }
        // Timing alone would not notice a wrong file of the right length, so the recorded sound is
        // compared with the characters in key order.
        VERIFY_HEARD(recording, expected, QStringLiteral("every key clicked"));
    }

    void windowAnswersWhileATonePlays()
    {
        KeypadFixture keypad(kTiming);
        bool ranDuringTone = false;
        // Due 30 ms into a 170 ms tone. The handler below returns only when the tone has ended, so
        // the flag can be set only if the player's wait keeps processing events.
        QTimer::singleShot(30, Widget(Form1), [&] { ranDuringTone = Form1->MediaPlayer1->State() == TMPState::Playing; });
        Form1->Button5Click(Form1);
        QVERIFY(ranDuringTone);
    }

    void missingFileShowsTheBoxAndTheNextKeyPlays()
    {
        KeypadFixture keypad(kTiming);
        QVERIFY(QFile::remove(keypad.File(QStringLiteral("7.WAV"))));
        // Must exist before the click, because the box opens and goes again while the click is
        // still being delivered.
        BoxWatcher watcher;
        Recording recording;
        QTest::mouseClick(Widget(Form1->Button7), Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        const ShownBox& box = watcher.boxes.front();
        QCOMPARE(box.title, QStringLiteral("Pelorin"));
        // Only the file name and the single closing full stop are checked, so the rest of the
        // wording is free to differ.
        QVERIFY2(box.text.contains(QLatin1String("7.WAV")) && box.text.endsWith(QLatin1Char('.')) &&
                     !box.text.endsWith(QLatin1String("..")),
                 qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        // A failed open leaves the player closed, so the next key has to succeed from that state.
        QCOMPARE(Form1->MediaPlayer1->State(), TMPState::Closed);
        QTest::mouseClick(Widget(Form1->Button8), Qt::LeftButton);
        VERIFY_HEARD(recording, QStringLiteral("8"), QStringLiteral("the key after a missing file"));
    }

    void nothingBehindTheBoxRunsAndTheFocusComesBack()
    {
        KeypadFixture keypad(kTiming);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(Form1)));
        // Gives the focus a known place to return to, on a button other than the one pressed
        // behind the box.
        Form1->Button7->SetFocus();
        BoxWatcher watcher;
        bool ranBehind = false;
        Form1->Button4->OnClick = [&](TObject*) { ranBehind = true; };
        // What a screen reader's Press does: the button's own click.
        watcher.whileShown = [] { Widget<QPushButton>(Form1->Button4)->click(); };
        // The thrown text has no full stop; the box must show it with one added.
        Application->Gate().Dispatch([] { throw Exception("The line is busy"); });
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes.front().text, QStringLiteral("The line is busy."));
        QVERIFY(watcher.boxes.front().description.isEmpty()); // a reader would read the message twice
        QVERIFY(!ranBehind);
        // Polled, since the focus may come back only after further events.
        QTRY_COMPARE(QApplication::focusWidget(), Widget(Form1->Button7));
        // The same click now has to work. Without this check, a handler that was never attached
        // would also leave ranBehind false.
        Widget<QPushButton>(Form1->Button4)->click();
        QVERIFY(ranBehind);
    }

    void closeDuringAToneWaitsForItsEnd()
    {
        KeypadFixture keypad(kTiming);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(Form1)));
        bool visibleAfterClose = false;
        // The close is requested 30 ms into the tone, from inside the player's wait, and
        // visibility is read at once to show that it was put off.
        QTimer::singleShot(30, Widget(Form1), [&] {
            Form1->Close();
            visibleAfterClose = Widget(Form1)->isVisible();
        });
        QTest::mouseClick(Widget(Form1->Button5), Qt::LeftButton);
        QVERIFY(visibleAfterClose);
        // The held close is carried out after the handler has ended, so the window is given time
        // to disappear.
        QTRY_VERIFY(!Widget(Form1)->isVisible());
    }
};

PELORIN_APP_TEST_MAIN(FormTest)
#include "form_test.moc"
