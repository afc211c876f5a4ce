/*
 * Checks the key table from both sides: keyIndex must find a character's entry or nothing at all,
 * and the table's own order must give the dial's keys. The tone file names expected here are built
 * from each key's stem.
 */
#include "tones/keytable.h"

#include <QTest>

class KeyTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toneFileOfCharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("toneFile"); // empty: no key
        QTest::newRow("digit") << "5" << "5.WAV";
        QTest::newRow("zero after nine") << "0" << "0.WAV";
        QTest::newRow("star is Ast") << "*" << "Ast.WAV";
        QTest::newRow("pound keeps its sign") << "#" << "#.WAV";
        QTest::newRow("capital A") << "A" << "A.WAV";
        QTest::newRow("capital D") << "D" << "D.WAV";
        QTest::newRow("lower-case a") << "a" << "";
        QTest::newRow("letter E") << "E" << "";
        QTest::newRow("hyphen") << "-" << "";
        // This and the next row look like # and * but are other code points, so a lookup that
        // folded similar characters would fail here.
        QTest::newRow("fullwidth number sign") << QStringLiteral("\uFF03") << "";
        QTest::newRow("asterisk operator") << QStringLiteral("\u2217") << "";
    }
    void toneFileOfCharacter()
    {
        QFETCH(QString, character);
        QFETCH(QString, toneFile);
        // Taken as a whole code point; the character column must not be empty.
        const auto index = keyIndex(character.toUcs4().front());
        QCOMPARE(index.has_value(), !toneFile.isEmpty());
        if (index) {
            const Key& key = kKeys[*index];
            QCOMPARE(QString::fromLatin1(key.stem.data(), qsizetype(key.stem.size())) + QLatin1String(".WAV"), toneFile);
        }
    }

    void twelveKeysHaveButtonsInDialOrder()
    {
        QString withButtons, withoutButtons;
        // Walks the table as it stands, so a change of order fails as well as a missing button.
        for (const Key& key : kKeys)
            (key.button.empty() ? withoutButtons : withButtons) += QLatin1Char(key.character);
        QCOMPARE(withButtons, QStringLiteral("1234567890*#"));
        QCOMPARE(withoutButtons, QStringLiteral("ABCD"));
    }
};

QTEST_GUILESS_MAIN(KeyTableTest)
#include "keytable_test.moc"
