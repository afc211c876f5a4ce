/*
 * Checks the dialling rule on its own, with no form, edit or sound. Single characters go through
 * DialedKey and the key found goes on to ToneFileName, while a whole string goes through
 * DialedKeys. Both search kKeys, whose order and buttons the last test pins down.
 */
#include "dialing/dialrule.h"

#include <QTest>

class DialRuleTest : public QObject {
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
        QTest::newRow("fullwidth number sign") << QStringLiteral("\uFF03") << "";
        QTest::newRow("asterisk operator") << QStringLiteral("\u2217") << "";
    }
    void toneFileOfCharacter()
    {
        QFETCH(QString, character);
        QFETCH(QString, toneFile);
        // The whole code point is compared, so a fullwidth sign reaches the rule as one character.
        // front() needs a non-empty string, which each row gives.
        const auto index = DialedKey(character.toUcs4().front());
        QCOMPARE(index.has_value(), !toneFile.isEmpty());
        if (index)
            QCOMPARE(QString::fromStdString(ToneFileName(kKeys[*index])), toneFile);
    }

    void dialStringKeepsOrderAndRepeats()
    {
        // The hyphen, the small a and the fullwidth sign drop out, and both 5s stay.
        const std::u32string text = U"55-*a#\uFF03D";
        std::string played;
        for (const std::size_t k : DialedKeys(text))
            played += kKeys[k].character;
        QCOMPARE(played, std::string("55*#D"));
    }

    void twelveKeysHaveButtonsInDialOrder()
    {
        QString withButtons, withoutButtons;
        // The table must list 0 after 9, and the four letters must have an empty button name.
        for (const Key& key : kKeys)
            (key.button.empty() ? withoutButtons : withButtons) += QLatin1Char(key.character);
        QCOMPARE(withButtons, QStringLiteral("1234567890*#"));
        QCOMPARE(withoutButtons, QStringLiteral("ABCD"));
    }
};

QTEST_GUILESS_MAIN(DialRuleTest)
#include "dialrule_test.moc"
