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
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <csignal>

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
    // Last: it stops the keyring, which leaves this process's own connection to it broken.
    void newestPassword_winsWhenTheStoreComesBack_data();
    void newestPassword_winsWhenTheStoreComesBack();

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

// The process that answers for the secret store on the session bus, or 0 when none does.
qint64 storeDaemon()
{
    QProcess ask;
    ask.start(u"dbus-send"_s,
              {u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.DBus"_s,
               u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.GetConnectionUnixProcessID"_s,
               u"string:org.freedesktop.secrets"_s});
    if (!ask.waitForFinished() || ask.exitCode() != 0)
        return 0;
    const QByteArray reply = ask.readAllStandardOutput();
    return reply.mid(reply.indexOf("uint32") + 6).trimmed().toLongLong();
}

// One step of the test below in a process of its own, as one start of the program: "save
// PASSWORD" prints whether the store took it, "load" prints the password and whether the store
// answered. A process keeps its connection to the store, which a stopped keyring leaves broken.
QString passwordStep(const QString& hivePath, const QStringList& step)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{u"--password-step"_s, hivePath} + step);
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return u"failed: "_s + QString::fromUtf8(child.readAllStandardError());
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

int runPasswordStep(const QString& hivePath, const QStringList& step)
{
    Hive::openCurrent(hivePath);
    QTextStream out(stdout);
    if (step.value(0) == u"save") {
        out << (saveProxyPassword(step.value(1)) ? "stored" : "not stored") << Qt::endl;
    } else {
        bool reachable = false;
        const QString password = loadProxySettings(&reachable).password;
        out << password << (reachable ? " (store answered)" : " (no store)") << Qt::endl;
    }
    return 0;
}

void ProxyPasswordTest::newestPassword_winsWhenTheStoreComesBack_data()
{
    QTest::addColumn<QString>("later");
    QTest::newRow("another password") << u"второй"_s;
    QTest::newRow("the password emptied") << QString();
}

// Saved while the keyring is gone, then the keyring comes back with the earlier password: the
// later one is used, and moves into the keyring.
void ProxyPasswordTest::newestPassword_winsWhenTheStoreComesBack()
{
    QFETCH(QString, later);
    if (!m_keyring)
        QSKIP("needs a keyring that can be stopped and started again");
    const QString hive = Hive::current().path();
    QCOMPARE(passwordStep(hive, {u"save"_s, u"первый"_s}), u"stored"_s);

    const qint64 daemon = storeDaemon();
    QVERIFY(daemon > 0);
    QCOMPARE(::kill(pid_t(daemon), SIGTERM), 0);
    QTRY_COMPARE(storeDaemon(), 0);
    QCOMPARE(passwordStep(hive, {u"save"_s, later}), u"not stored"_s);
    QCOMPARE(RegReadString(ProxySettingsKey, u"proxypass"_s), scrambled(later));

    QProcess keyring;
    keyring.start(u"gnome-keyring-daemon"_s,
                  {u"--replace"_s, u"--unlock"_s, u"--components=secrets"_s});
    keyring.write("zovrik");
    keyring.closeWriteChannel();
    QVERIFY(keyring.waitForFinished());
    QTRY_VERIFY(storeDaemon() > 0);

    const QString answered = (later + u" (store answered)"_s).trimmed();
    QCOMPARE(passwordStep(hive, {u"load"_s}), answered);
    QCOMPARE(RegReadString(ProxySettingsKey, u"proxypass"_s), QString());
    QCOMPARE(passwordStep(hive, {u"load"_s}), answered);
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

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == u"--password-step"_s)
        return runPasswordStep(arguments.value(2), arguments.mid(3));
    ProxyPasswordTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxypassword.moc"
