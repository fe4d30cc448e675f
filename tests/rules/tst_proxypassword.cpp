// The proxy password in the system's secret store, and the scrambled hive value where there is
// none. ZOVRIK_SECRET_STORE says which the run has: "keyring" (a real, unlocked keyring on a
// private session bus, see with_keyring.sh) or "none" (the session bus leads nowhere).

#include "platform/codepage.h"
#include "platform/hive.h"
#include "rules/proxypassword.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "rules/textutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString scrambled(const QString& password, quint8 key = ScrambleByte)
{
    return QString::fromLatin1(EncodeText(toCp1251(password), key));
}

} // namespace

class ProxyPasswordTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void save_readBack_replace();
    void hiveValue_readWhileStoreHasNone();
    void scrambleByte_isASettingWithTheBuiltInDefault_data();
    void scrambleByte_isASettingWithTheBuiltInDefault();

private:
    // Every byte the hive's files hold: no trace of the password may be among them.
    QByteArray hiveBytes() const;

    bool m_keyring = false;
    QTemporaryDir m_dir;
    int m_hives = 0;
};

void ProxyPasswordTest::initTestCase()
{
    const QByteArray mode = qgetenv("ZOVRIK_SECRET_STORE");
    QVERIFY2(mode == "keyring" || mode == "none", "ZOVRIK_SECRET_STORE must be keyring or none");
    m_keyring = mode == "keyring";
    QVERIFY(m_dir.isValid());
}

void ProxyPasswordTest::init()
{
    Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives)));
}

QByteArray ProxyPasswordTest::hiveBytes() const
{
    QByteArray all;
    for (const QString& suffix : {u""_s, u"-wal"_s}) {
        QFile file(Hive::current().path() + suffix);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

void ProxyPasswordTest::save_readBack_replace()
{
    RegWriteString(ProxySettingsKey, u"proxyuser"_s, u"zovrik"_s);
    for (const QString& password : {u"первый pass"_s, u"второй"_s}) {
        QCOMPARE(saveProxyPassword(password), m_keyring);
        bool reachable = !m_keyring;
        const StoredProxySettings read = loadProxySettings(&reachable);
        QCOMPARE(reachable, m_keyring);
        QCOMPARE(read.password, password);
        QCOMPARE(read.user, u"zovrik"_s);
        if (m_keyring) {
            QCOMPARE(RegReadString(ProxySettingsKey, u"proxypass"_s), QString());
            const QByteArray bytes = hiveBytes();
            QVERIFY(!bytes.isEmpty());
            QVERIFY(!bytes.contains(toCp1251(password)));
            QVERIFY(!bytes.contains(password.toUtf8()));
            QVERIFY(!bytes.contains(scrambled(password).toLatin1()));
        } else {
            QCOMPARE(RegReadString(ProxySettingsKey, u"proxypass"_s), scrambled(password));
        }
    }
}

void ProxyPasswordTest::hiveValue_readWhileStoreHasNone()
{
    // Older data or an import: only the hive has a password, and it is still used.
    RegWriteString(ProxySettingsKey, u"proxypass"_s, scrambled(u"старый"_s));
    bool reachable = !m_keyring;
    QCOMPARE(loadProxySettings(&reachable).password, u"старый"_s);
    QCOMPARE(reachable, m_keyring);
}

void ProxyPasswordTest::scrambleByte_isASettingWithTheBuiltInDefault_data()
{
    QTest::addColumn<int>("stored"); // -1: missing
    QTest::addColumn<int>("used");
    QTest::newRow("missing") << -1 << int(ScrambleByte);
    QTest::newRow("0") << 0 << int(ScrambleByte);
    QTest::newRow("256") << 256 << int(ScrambleByte);
    QTest::newRow("0x21") << 0x21 << 0x21;
}

void ProxyPasswordTest::scrambleByte_isASettingWithTheBuiltInDefault()
{
    QFETCH(int, stored);
    QFETCH(int, used);
    if (stored >= 0)
        RegWriteInteger(ProxySettingsKey, u"ScrambleByte"_s, stored);
    QCOMPARE(int(proxyScrambleByte()), used);
    saveProxyPassword(u"пароль"_s);
    QCOMPARE(RegReadString(ProxySettingsKey, u"proxypass"_s),
             m_keyring ? QString() : scrambled(u"пароль"_s, quint8(used)));
    QCOMPARE(loadProxySettings().password, u"пароль"_s);
}

QTEST_GUILESS_MAIN(ProxyPasswordTest)

#include "tst_proxypassword.moc"
