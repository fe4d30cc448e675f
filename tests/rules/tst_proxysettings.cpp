/*
 * Checks three proxy rules: how readInteger parses port text, how decideProxy chooses from stored
 * settings, and how readProxySettings cleans values read from a hive. The read tests write values
 * into a fresh hive file for each test. They then pass what readProxySettings returns through
 * decideProxy, so the path from stored text to the proxy string is tested end to end.
 */
#include "platform/codepage.h"
#include "platform/hive.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "rules/textutil.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class ProxySettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readInteger_data();
    void readInteger();
    void decide_data();
    void decide();
    void read_cleansStoredValues();
    void read_missingValues();

private:
    QTemporaryDir m_dir;
    int m_hives = 0;
    // Opens a new numbered hive file in the temporary directory, so values written by one test
    // never show up in the next.
    void freshHive() { Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives))); }
};

void ProxySettingsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any test opens a hive, naming a file inside the temporary directory.
    qputenv("ZOVRIK_HIVE", QFile::encodeName(m_dir.filePath(u"default.sqlite"_s)));
}

void ProxySettingsTest::readInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("value");

    // Accepted: leading spaces, one sign, leading zeros, and the full 32-bit signed range; the
    // value is not limited to port numbers.
    QTest::newRow("plain") << u"8080"_s << true << 8080;
    QTest::newRow("leading zeros") << u"0080"_s << true << 80;
    QTest::newRow("zero") << u"0"_s << true << 0;
    QTest::newRow("plus") << u"+3128"_s << true << 3128;
    QTest::newRow("minus one") << u"-1"_s << true << -1;
    QTest::newRow("minus zero") << u"-0"_s << true << 0;
    QTest::newRow("spaces before") << u"  80"_s << true << 80;
    QTest::newRow("past 65535") << u"70000"_s << true << 70000;
    QTest::newRow("highest") << u"2147483647"_s << true << 2147483647;
    QTest::newRow("lowest") << u"-2147483648"_s << true << int(-2147483648LL);
    // One past either end of the 32-bit range reads as nothing rather than wrapping.
    QTest::newRow("one past highest") << u"2147483648"_s << false << 0;
    QTest::newRow("one past lowest") << u"-2147483649"_s << false << 0;
    QTest::newRow("very long") << u"99999999999999999999999"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("spaces only") << u"   "_s << false << 0;
    QTest::newRow("sign only") << u"-"_s << false << 0;
    // Only spaces before the digits are skipped: a trailing space, a tab or a space after the sign
    // all fail.
    QTest::newRow("space after") << u"80 "_s << false << 0;
    QTest::newRow("space after sign") << u"- 1"_s << false << 0;
    QTest::newRow("tab before") << u"\t80"_s << false << 0;
    QTest::newRow("two signs") << u"+-1"_s << false << 0;
    QTest::newRow("letters") << u"8o"_s << false << 0;
    // Only decimal digits count, so 0x50 is not 80.
    QTest::newRow("hexadecimal") << u"0x50"_s << false << 0;
    QTest::newRow("other digits") << u"٨٠"_s << false << 0; // Arabic-Indic eight, zero
}

void ProxySettingsTest::readInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(int, value);
    // Qualified with :: to reach the free function, since the slot of the same name would hide it
    // here.
    const std::optional<qint32> result = ::readInteger(text);
    QCOMPARE(result.has_value(), reads);
    if (reads)
        QCOMPARE(*result, value);
}

void ProxySettingsTest::decide_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("authenticate");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("proxyText"); // empty: off
    QTest::addColumn<bool>("withCredentials");

    QTest::newRow("first run") << false << QString() << QString() << false << QString() << QString()
                               << false;
    // The proxy text is address:port; the user is ignored while authentication is off.
    QTest::newRow("on") << true << u"proxy.local"_s << u"3128"_s << false << u"u"_s
                        << u"proxy.local:3128"_s << false;
    // Port 0 still turns the proxy on; only a negative or unreadable port turns it off.
    QTest::newRow("port 0") << true << u"p"_s << u"0"_s << false << QString() << u"p:0"_s << false;
    // The port is printed from the number read, so 0080 becomes 80.
    QTest::newRow("leading zeros go")
        << true << u"p"_s << u"0080"_s << false << QString() << u"p:80"_s << false;
    QTest::newRow("not enabled") << false << u"p"_s << u"80"_s << true << u"u"_s << QString()
                                 << false;
    QTest::newRow("no address") << true << QString() << u"80"_s << false << QString() << QString()
                                << false;
    QTest::newRow("port -1") << true << u"p"_s << u"-1"_s << false << QString() << QString()
                             << false;
    QTest::newRow("port unreadable")
        << true << u"p"_s << u"eighty"_s << false << QString() << QString() << false;
    QTest::newRow("port empty") << true << u"p"_s << QString() << false << QString() << QString()
                                << false;
    QTest::newRow("with credentials")
        << true << u"p"_s << u"80"_s << true << u"u"_s << u"p:80"_s << true;
    // Credentials need both the authentication flag and a non-empty user; the proxy itself stays
    // on without them.
    QTest::newRow("authentication without user")
        << true << u"p"_s << u"80"_s << true << QString() << u"p:80"_s << false;
}

void ProxySettingsTest::decide()
{
    QFETCH(bool, enabled);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, authenticate);
    QFETCH(QString, user);
    QFETCH(QString, proxyText);
    QFETCH(bool, withCredentials);

    // The password is fixed, so each row only checks whether it is passed through.
    const ProxyChoice choice = decideProxy({.address = address,
                                            .portText = port,
                                            .user = user,
                                            .password = u"secret"_s,
                                            .enabled = enabled,
                                            .authenticate = authenticate});
    QCOMPARE(choice.on, !proxyText.isEmpty());
    QCOMPARE(choice.proxyText(), proxyText);
    QCOMPARE(choice.withCredentials, withCredentials);
    // User and password are emptied whenever credentials are not used.
    QCOMPARE(choice.user, withCredentials ? user : QString());
    QCOMPARE(choice.password, withCredentials ? u"secret"_s : QString());
}

void ProxySettingsTest::read_cleansStoredValues()
{
    freshHive();
    const QString key = u"Software\\Orvanta\\ZVRK"_s;
    // Address and user lose every space, inside as well as around, while the port text is kept as
    // written.
    RegWriteString(key, u"proxyaddr"_s, u" proxy .example. ru "_s);
    RegWriteString(key, u"proxyport"_s, u" 0080"_s);
    RegWriteString(key, u"proxyuser"_s, u" Иван  Петров"_s);
    // The password is stored scrambled: its cp1251 bytes go through EncodeText and are kept as a
    // Latin-1 string.
    RegWriteString(key, u"proxypass"_s, QString::fromLatin1(EncodeText(toCp1251(u" пароль "_s))));
    RegWriteBool(key, u"EnableProxy"_s, true);
    RegWriteBool(key, u"ProxyAuth"_s, true);

    const StoredProxySettings stored = readProxySettings();
    QCOMPARE(stored.address, u"proxy.example.ru"_s);
    QCOMPARE(stored.portText, u" 0080"_s);
    QCOMPARE(stored.user, u"ИванПетров"_s);
    QCOMPARE(stored.password, u" пароль "_s); // a password keeps its spaces
    QVERIFY(stored.enabled);
    QVERIFY(stored.authenticate);
    const ProxyChoice choice = decideProxy(stored);
    // decideProxy reads the raw port text itself, so 0080 with a leading space becomes 80.
    QCOMPARE(choice.proxyText(), u"proxy.example.ru:80"_s);
    QCOMPARE(choice.user, u"ИванПетров"_s);
}

void ProxySettingsTest::read_missingValues()
{
    freshHive();
    // A fresh hive holds none of the values, so strings come back empty and flags false.
    const StoredProxySettings stored = readProxySettings();
    QVERIFY(stored.address.isEmpty() && stored.portText.isEmpty() && stored.user.isEmpty() &&
            stored.password.isEmpty());
    QVERIFY(!stored.enabled && !stored.authenticate);
    QVERIFY(!decideProxy(stored).on);
}

QTEST_GUILESS_MAIN(ProxySettingsTest)
#include "tst_proxysettings.moc"
