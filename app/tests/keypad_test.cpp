// The keypad window as Qt shows it: its stored layout, frame and fonts, and
// each kind of Qt key translated for the window's rules.

#include "tests/support/apptest.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>

namespace {

// Very short tones keep the many clicks here quick; what they sound like is not examined in these
// tests.
constexpr ToneTiming kShort{5, 5};

// One expected control. The rectangle is relative to the parent, "Form1" as parent means the
// window itself, and the caption keeps its "&" mark.
struct Placed {
    const char* name;
    const char* parent;
    QRect rect;
    const char* caption;
};

// The window's stored layout, as its designer left it.
const Placed kPlaced[] = {
    {"ToDial", "Form1", {5, 164, 105, 21}, ""},       {"Button10", "Form1", {5, 190, 50, 25}, "Dial"},
    {"Button11", "Form1", {61, 190, 50, 25}, "&Exit"}, {"GroupBox1", "Form1", {5, 1, 105, 159}, ""},
    {"Button1", "GroupBox1", {11, 23, 20, 20}, "1"},   {"Button2", "GroupBox1", {41, 23, 20, 20}, "2"},
    {"Button3", "GroupBox1", {71, 23, 20, 20}, "3"},   {"Button4", "GroupBox1", {11, 59, 20, 20}, "4"},
    {"Button5", "GroupBox1", {41, 59, 20, 20}, "5"},   {"Button6", "GroupBox1", {71, 59, 20, 20}, "6"},
    {"Button7", "GroupBox1", {11, 95, 20, 20}, "7"},   {"Button8", "GroupBox1", {41, 95, 20, 20}, "8"},
    {"Button9", "GroupBox1", {71, 95, 20, 20}, "9"},   {"ButtonAst", "GroupBox1", {11, 131, 20, 20}, "*"},
    {"Button0", "GroupBox1", {40, 131, 20, 20}, "0"},  {"ButtonPound", "GroupBox1", {71, 131, 20, 20}, "#"},
    {"Label2", "GroupBox1", {41, 9, 21, 13}, "ABC"},   {"Label3", "GroupBox1", {71, 9, 21, 13}, "DEF"},
    {"Label4", "GroupBox1", {11, 45, 19, 13}, "GHI"},  {"Label5", "GroupBox1", {41, 45, 18, 13}, "JKL"},
    {"Label6", "GroupBox1", {69, 45, 25, 13}, "MNO"},  {"Label7", "GroupBox1", {5, 81, 30, 13}, "PQRS"},
    {"Label8", "GroupBox1", {40, 81, 22, 13}, "TUV"},  {"Label9", "GroupBox1", {65, 81, 32, 13}, "WXYZ"},
    {"Label10", "GroupBox1", {39, 117, 23, 13}, "OPR"},
};

// findChild searches only below the window, so the window's own name needs a case of its own.
// Controls inside the group box are found too; an unknown name gives null.
QWidget* child(const QString& name)
{
    return name == QLatin1String("Form1") ? Widget(Form1) : Widget(Form1)->findChild<QWidget*>(name);
}

} // namespace

// Each test function, and each row of a data-driven one, gets a fresh window from init and loses
// it in cleanup, so focus, typed text and clicks start anew.
class KeypadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<KeypadFixture> keypad_;
    // Object names of the clicked buttons, in click order.
    QStringList clicked_;

private Q_SLOTS:
    void init()
    {
        keypad_ = std::make_unique<KeypadFixture>(kShort);
        // The test object outlives the single tests, so names left by the previous one have to go.
        clicked_.clear();
        // Listens beside the window's own handlers rather than replacing them, so a click is
        // recorded and still does its work. The connections end with the buttons.
        for (QPushButton* button : Widget(Form1)->findChildren<QPushButton*>())
            connect(button, &QPushButton::clicked, this, [this, button] { clicked_ << button->objectName(); });
        Form1->Show();
        // Qt reports a focus widget only for an active window, and most checks below depend on it.
        QVERIFY(QTest::qWaitForWindowActive(Widget(Form1)));
    }
    // Destroys the window before the next init builds one. Assigning in init alone would construct
    // the new fixture while the old one still existed.
    void cleanup() { keypad_.reset(); }

    void layoutIsAsStored()
    {
        QCOMPARE(Widget(Form1)->size(), QSize(115, 218));
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(Widget(Form1)->minimumSize(), Widget(Form1)->maximumSize());
        for (const Placed& p : kPlaced) {
            QWidget* w = child(QString::fromLatin1(p.name));
            // Stops at a missing control before it is dereferenced, and names it.
            QVERIFY2(w, p.name);
            QCOMPARE(w->parentWidget()->objectName(), QString::fromLatin1(p.parent));
            QString caption;
            if (auto* b = qobject_cast<QPushButton*>(w))
                caption = b->text();
            if (auto* l = qobject_cast<QLabel*>(w)) {
                caption = l->text();
                // A label is as wide as its text needs, from its stored corner.
                QCOMPARE(w->pos(), p.rect.topLeft());
                // The stored width is a lower limit: Label5 must be at least 18 pixels wide, but a
                // wider font may stretch it to the right.
                QVERIFY(w->width() >= p.rect.width());
                QCOMPARE(w->height(), p.rect.height());
            } else {
                // Buttons, the edit and the group box must match the table to the pixel.
                QCOMPARE(w->geometry(), p.rect);
            }
            QCOMPARE(caption, QString::fromLatin1(p.caption));
            // The mark is not drawn as a character, so "&Exit" is measured as "Exit".
            const QString shown = QString(caption).remove(QLatin1Char('&'));
            // Buttons keep 4 pixels for their edges: a key 20 pixels wide leaves 16 for its
            // caption. Other controls may use their full width.
            QVERIFY2(w->fontMetrics().horizontalAdvance(shown) <= w->width() - (qobject_cast<QPushButton*>(w) ? 4 : 0),
                     p.name);
            QVERIFY2(w->fontMetrics().height() <= w->height(), p.name);
        }
        QVERIFY(Widget<QLineEdit>(Form1->ToDial)->text().isEmpty());
        QVERIFY(Widget<QPushButton>(Form1->Button10)->isDefault());
        for (QPushButton* key : Widget(Form1->GroupBox1)->findChildren<QPushButton*>()) {
            QVERIFY(!key->accessibleName().isEmpty());
            // The keys are marked in the layout as having a font of their own, yet it must come
            // out equal to the window's.
            QCOMPARE(key->font(), Widget(Form1)->font());
        }
        QCOMPARE(Widget(Form1)->findChild<QPushButton*>(QStringLiteral("ButtonAst"))->accessibleName(), QStringLiteral("star"));
        QCOMPARE(Widget(Form1)->findChild<QPushButton*>(QStringLiteral("ButtonPound"))->accessibleName(), QStringLiteral("pound"));
    }

    void lettersDescribeTheirKeys()
    {
        // The numbers agree except in the last pair, where Label10 belongs to Button0.
        const std::pair<const char*, const char*> named[] = {
            {"Label2", "Button2"}, {"Label3", "Button3"}, {"Label4", "Button4"}, {"Label5", "Button5"}, {"Label6", "Button6"},
            {"Label7", "Button7"}, {"Label8", "Button8"}, {"Label9", "Button9"}, {"Label10", "Button0"},
        };
        for (const auto& [label, key] : named) {
            auto* l = Widget(Form1)->findChild<QLabel*>(QString::fromLatin1(label));
            auto* k = Widget(Form1)->findChild<QPushButton*>(QString::fromLatin1(key));
            QCOMPARE(k->accessibleDescription(), l->text());
        }
        // These keys carry no letters, so their description has to stay empty.
        for (const char* key : {"Button1", "ButtonAst", "ButtonPound"})
            QVERIFY(Widget(Form1)->findChild<QPushButton*>(QString::fromLatin1(key))->accessibleDescription().isEmpty());
    }

    void frameHasOnlyACloseBoxAndIsCentred()
    {
        const Qt::WindowFlags flags = Widget(Form1)->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // The masked type is compared as a whole. Qt::Dialog contains the Qt::Window bit, so
        // testing that bit alone would also accept a dialog.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window); // keeps its task-bar entry
        const QRect screen = Widget(Form1)->screen()->geometry();
        const QRect frame = Widget(Form1)->frameGeometry();
        // On a screen 1920 pixels wide, a frame of 121 starts at (1920 - 121) / 2 = 899. A frame
        // larger than the screen starts at the screen's edge instead of beyond it.
        QCOMPARE(frame.topLeft(), QPoint(screen.x() + std::max(0, (screen.width() - frame.width()) / 2),
                                         screen.y() + std::max(0, (screen.height() - frame.height()) / 2)));
    }

    void focusStartsInTheDialBox()
    {
        QCOMPARE(QApplication::focusWidget(), Widget(Form1->ToDial));
    }

    // What the Qt half makes of Qt's keys: each kind of key reaches the
    // window's rules (tested on their own in tests/rules) or the edit.
    void keyboard_data()
    {
        // A row sets the focus to one control, sends a list of keys, and states which control then
        // has the focus and which buttons were clicked, joined by commas.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focused"); // empty: the window has closed
        QTest::addColumn<QString>("clicks");
        QTest::newRow("Tab to Dial") << "ToDial" << "Tab" << "Button10" << "";
        // The dial box is first in tab order, so going back wraps round to the last key inside the
        // group box.
        QTest::newRow("Shift+Tab from the dial box") << "ToDial" << "Shift+Tab" << "ButtonPound" << "";
        QTest::newRow("Right from 1") << "Button1" << "Right" << "Button2" << "";
        // Arrows follow the tab order and not the picture: star comes just before 0, although 8 is
        // the key above it.
        QTest::newRow("Up from 0 to star") << "Button0" << "Up" << "ButtonAst" << "";
        // The group box follows Exit in the stored tab order, and the arrows stop at it.
        QTest::newRow("Right from Exit to the group box") << "Button11" << "Right" << "GroupBox1" << "";
        QTest::newRow("arrows in the dial box move the caret") << "ToDial" << "Right, Down, Left" << "ToDial" << "";
        // The default button is clicked, but the focus stays in the edit.
        QTest::newRow("Enter in the dial box dials") << "ToDial" << "Return" << "ToDial" << "Button10";
        QTest::newRow("keypad Enter dials too") << "ToDial" << "Num+Enter" << "ToDial" << "Button10";
        QTest::newRow("Shift+Enter does not dial") << "ToDial" << "Shift+Return" << "ToDial" << "";
        QTest::newRow("Enter on the group box dials") << "GroupBox1" << "Return" << "GroupBox1" << "Button10";
        QTest::newRow("Space presses a key") << "Button7" << "Space" << "Button7" << "Button7";
        // The letter marked in "&Exit" works without Alt while a button has the focus. The window
        // closes, hence the empty focus column.
        QTest::newRow("e on a key ends") << "Button5" << "E" << "" << "Button11";
        QTest::newRow("E on Dial ends") << "Button10" << "Shift+E" << "" << "Button11";
        QTest::newRow("e in the dial box is typed") << "ToDial" << "E" << "ToDial" << "";
        QTest::newRow("Alt+E in the dial box ends") << "ToDial" << "Alt+E" << "" << "Button11";
        // Key captions carry no "&" mark, so typing a digit neither clicks its button nor moves
        // the focus.
        QTest::newRow("digits on a key play nothing") << "Button5" << "7, 5, #" << "Button5" << "";
        QTest::newRow("Escape does not close") << "ToDial" << "Esc" << "ToDial" << "";
    }
    void keyboard()
    {
        QFETCH(QString, from);
        QFETCH(QString, keys);
        QFETCH(QString, focused);
        QFETCH(QString, clicks);
        child(from)->setFocus(Qt::OtherFocusReason);
        // Makes sure the starting control really took the focus, or the keys would test something
        // else.
        QCOMPARE(QApplication::focusWidget(), child(from));
        // A key sequence holds at most four combinations, which limits how many keys a row can
        // list.
        const QKeySequence sequence = QKeySequence::fromString(keys);
        for (int i = 0; i < sequence.count(); ++i) {
            const QKeyCombination combo = sequence[i];
            // Looked up again for each key, because the one before may have moved the focus. With
            // no focus widget the key goes to the window.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Widget(Form1);
            QTest::keyClick(target, combo.key(), combo.keyboardModifiers());
        }
        QTRY_COMPARE(clicked_.join(QLatin1Char(',')), clicks); // a shortcut clicks after a short animation
        if (focused.isEmpty()) {
            QTRY_VERIFY(!Widget(Form1)->isVisible());
        } else {
            QVERIFY(Widget(Form1)->isVisible());
            // Compared by name, so a failure prints both controls.
            QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        }
        // The test key is sent without Shift and therefore types a small "e". This shows that the
        // letter reached the edit, not merely that nothing was clicked.
        if (from == QLatin1String("ToDial") && keys == QLatin1String("E"))
            QCOMPARE(Widget<QLineEdit>(Form1->ToDial)->text(), QStringLiteral("e"));
    }

    void clickedKeyTakesTheFocusSoEnterRepeatsIt()
    {
        QTest::mouseClick(Widget(Form1->Button5), Qt::LeftButton);
        // The click itself must move the focus; otherwise Return below would not act as a repeat
        // of the key.
        QCOMPARE(QApplication::focusWidget(), Widget(Form1->Button5));
        QTest::keyClick(Widget(Form1->Button5), Qt::Key_Return);
        // Had Return gone to the default button, the second name would be Button10. No polling is
        // needed, since both clicks have happened by the time the calls return.
        QCOMPARE(clicked_, (QStringList{QStringLiteral("Button5"), QStringLiteral("Button5")}));
    }
};

PELORIN_APP_TEST_MAIN(KeypadTest)
#include "keypad_test.moc"
