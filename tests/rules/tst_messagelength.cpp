/*
 * Data-driven checks of messageLength, which counts characters once some letters have become
 * several, and of messageBytes, whose bytes in the code page carry CRLF line breaks.
 */
#include "cp1251.h"
#include "rules/messagelength.h"

#include <QTest>

using namespace Qt::StringLiterals;

class MessageLengthTest : public QObject
{
    Q_OBJECT
private slots:
    void length_data();
    void length();
    void bytes_haveWindowsLineBreaks();
};

void MessageLengthTest::length_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("one letter per letter") << u"Привет"_s << qsizetype(6);
    // Щ becomes three letters and the other three letters stay one each: 3 + 3 = 6.
    QTest::newRow("capital Shcha gives SCH") << u"Щука"_s << qsizetype(6);
    QTest::newRow("hard sign and ya") << u"объявление"_s << qsizetype(11);
    QTest::newRow("two one-letter lines") << u"a\nb"_s << qsizetype(4);
    // A line break counts two, as the CRLF it becomes in messageBytes, so two breaks give 4.
    QTest::newRow("line breaks only") << u"\n\n"_s << qsizetype(4);
    QTest::newRow("yo and latin kept") << u"ёЁ ok"_s << qsizetype(5);
    QTest::newRow("outside the code page: one character each") << u"日本"_s << qsizetype(2);
}

void MessageLengthTest::length()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, length);
    QCOMPARE(messageLength(text), length);
}

void MessageLengthTest::bytes_haveWindowsLineBreaks()
{
    QCOMPARE(messageBytes(u"Да\nнет\n"_s), cp(u"Да\r\nнет\r\n"));
}

QTEST_GUILESS_MAIN(MessageLengthTest)
#include "tst_messagelength.moc"
