// The proxy settings dialog on a real hive, driven by key presses and clicks, its questions
// answered through the prompts seam. No secret store is reachable here (the session bus points
// nowhere), so the password goes to the hive scrambled.

#include "platform/codepage.h"
#include "platform/hive.h"
#include "proxy/optionprompts.h"
#include "proxy/optionwindow.h"
#include "rules/centring.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "rules/textutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class ScriptedPrompts : public OptionPrompts
{
public:
    QList<bool> answers;   // to the save questions, in turn
    QStringList questions; // asked
    QString passwordAnswer;
    int passwordAsked = 0;
    int wrongShown = 0;

    bool confirm(QWidget*, const QString& question) override
    {
        questions << question;
        return !answers.isEmpty() && answers.takeFirst();
    }
    QString currentPassword(QWidget*) override
    {
        ++passwordAsked;
        return passwordAnswer;
    }
    void wrongPassword(QWidget*) override { ++wrongShown; }
};

QString question(const QString& field, bool auth)
{
    return u"Поле \"%1\" не может быть пустым!\n\nОтключить %2 ?"_s.arg(
        field, auth ? u"авторизацию для прокси-сервера"_s : u"использование прокси-сервера"_s);
}

const QString& Key = ProxySettingsKey;

void storeSettings(bool enabled, const QString& addr, const QString& port, bool auth,
                   const QString& user, const QString& password)
{
    RegWriteString(Key, u"proxyaddr"_s, addr);
    RegWriteString(Key, u"proxyport"_s, port);
    RegWriteString(Key, u"proxyuser"_s, user);
    RegWriteString(Key, u"proxypass"_s, QString::fromLatin1(EncodeText(toCp1251(password))));
    RegWriteBool(Key, u"EnableProxy"_s, enabled);
    RegWriteBool(Key, u"ProxyAuth"_s, auth);
}

} // namespace

class OptionWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstRun_showsDefaultsGreyedAndCentred();
    void enablingRules_followTheCheckBoxes();
    void showing_readsStoredValues();
    void escape_discardsEdits();
    void portField_dropsAllButDigitsBackspaceTab();
    void save_questionsAndStoredValues_data();
    void save_questionsAndStoredValues();
    void revealPassword_asksForIt_data();
    void revealPassword_asksForIt();

private:
    template <class T = QWidget> T* control(const QString& name) const
    {
        return m_dialog->findChild<T*>(name);
    }
    QLineEdit* edit(const QString& name) const { return control<QLineEdit>(name); }
    QCheckBox* box(const QString& name) const { return control<QCheckBox>(name); }
    bool showDialog();
    QString focusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    QTemporaryDir m_dir;
    int m_hives = 0;
    QWidget m_owner;
    TfmOption* m_dialog = nullptr;
    ScriptedPrompts* m_prompts = nullptr;
};

void OptionWindowTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_owner.setGeometry(200, 150, 486, 555);
    m_owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_owner));
}

void OptionWindowTest::init()
{
    Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives)));
    m_dialog = new TfmOption(&m_owner);
    auto prompts = std::make_unique<ScriptedPrompts>();
    m_prompts = prompts.get();
    m_dialog->setPrompts(std::move(prompts));
}

void OptionWindowTest::cleanup()
{
    delete m_dialog;
    m_dialog = nullptr;
}

bool OptionWindowTest::showDialog()
{
    m_dialog->open();
    return QTest::qWaitForWindowActive(m_dialog) &&
           QTest::qWaitFor([this] { return focusName() == u"bClose"; });
}

void OptionWindowTest::firstRun_showsDefaultsGreyedAndCentred()
{
    QVERIFY(showDialog());
    QCOMPARE(m_dialog->windowTitle(), u"Настройки"_s);
    QCOMPARE(m_dialog->size(), QSize(333, 244));
    QCOMPARE(edit(u"ProxyAddr"_s)->text(), QString());
    QCOMPARE(edit(u"ProxyPort"_s)->text(), u"0"_s);
    QCOMPARE(edit(u"ProxyUser"_s)->text(), QString());
    QCOMPARE(edit(u"ProxyPass"_s)->text(), QString());
    QVERIFY(!box(u"EnableProxy"_s)->isChecked());
    QVERIFY(!box(u"ProxyAuth"_s)->isChecked());
    QVERIFY(box(u"HidePass"_s)->isChecked());
    for (const QString& name : {u"LabelAddr"_s, u"LabelPort"_s, u"LabelUser"_s, u"LabelPass"_s,
                                u"ProxyAddr"_s, u"ProxyPort"_s, u"ProxyAuth"_s, u"ProxyUser"_s,
                                u"ProxyPass"_s, u"HidePass"_s})
        QVERIFY2(!control(name)->isEnabled(), qPrintable(name));
    QVERIFY(box(u"EnableProxy"_s)->isEnabled());
    // No secret store here: the dialog says the password would be kept only scrambled.
    QVERIFY(control<QLabel>(u"ScrambledNote"_s)->isVisible());
    QCOMPARE(m_dialog->frameGeometry().topLeft(),
             centredOver(m_owner.frameGeometry(), m_dialog->frameGeometry().size()));
}

void OptionWindowTest::enablingRules_followTheCheckBoxes()
{
    QVERIFY(showDialog());
    QLineEdit* user = edit(u"ProxyUser"_s);
    const QColor buttonFace = m_dialog->palette().color(QPalette::Button);
    const QColor window = m_dialog->palette().color(QPalette::Base);
    QCOMPARE(edit(u"ProxyAddr"_s)->palette().color(QPalette::Base), buttonFace);

    QTest::mouseClick(box(u"EnableProxy"_s), Qt::LeftButton, {}, QPoint(5, 10));
    QVERIFY(edit(u"ProxyAddr"_s)->isEnabled());
    QVERIFY(edit(u"ProxyPort"_s)->isEnabled());
    QVERIFY(box(u"ProxyAuth"_s)->isEnabled());
    QCOMPARE(edit(u"ProxyAddr"_s)->palette().color(QPalette::Base), window);
    QVERIFY(!user->isEnabled());
    QCOMPARE(user->palette().color(QPalette::Base), buttonFace);

    QTest::mouseClick(box(u"ProxyAuth"_s), Qt::LeftButton, {}, QPoint(5, 10));
    QVERIFY(user->isEnabled());
    QVERIFY(edit(u"ProxyPass"_s)->isEnabled());
    QVERIFY(box(u"HidePass"_s)->isEnabled());
    QCOMPARE(user->palette().color(QPalette::Base), window);

    // Turning the proxy off greys everything again; the authentication box keeps its state.
    QTest::mouseClick(box(u"EnableProxy"_s), Qt::LeftButton, {}, QPoint(5, 10));
    QVERIFY(!user->isEnabled());
    QVERIFY(!box(u"ProxyAuth"_s)->isEnabled());
    QVERIFY(box(u"ProxyAuth"_s)->isChecked());
}

void OptionWindowTest::showing_readsStoredValues()
{
    storeSettings(true, u" my proxy.example "_s, u"080"_s, true, u" us er"_s, u"пароль"_s);
    QVERIFY(showDialog());
    QCOMPARE(edit(u"ProxyAddr"_s)->text(), u"myproxy.example"_s);
    QCOMPARE(edit(u"ProxyPort"_s)->text(), u"80"_s);
    QCOMPARE(edit(u"ProxyUser"_s)->text(), u"user"_s);
    QCOMPARE(edit(u"ProxyPass"_s)->text(), u"пароль"_s);
    QCOMPARE(edit(u"ProxyPass"_s)->echoMode(), QLineEdit::Password);
    QVERIFY(edit(u"ProxyPass"_s)->isEnabled());
    QVERIFY(box(u"EnableProxy"_s)->isChecked());
    QVERIFY(box(u"ProxyAuth"_s)->isChecked());
}

void OptionWindowTest::escape_discardsEdits()
{
    storeSettings(true, u"a.example"_s, u"3128"_s, false, {}, {});
    QVERIFY(showDialog());
    QLineEdit* addr = edit(u"ProxyAddr"_s);
    addr->setFocus();
    QTest::keyClicks(addr, u"zzz"_s);
    QTest::keyClick(addr, Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(RegReadString(Key, u"proxyaddr"_s), u"a.example"_s);

    QVERIFY(showDialog());
    QCOMPARE(addr->text(), u"a.example"_s);
}

void OptionWindowTest::portField_dropsAllButDigitsBackspaceTab()
{
    storeSettings(true, u"a.example"_s, {}, false, {}, {});
    QVERIFY(showDialog());
    QLineEdit* port = edit(u"ProxyPort"_s);
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, u"1a2-3 4"_s);
    QTest::keyClick(port, Qt::Key_V, Qt::ControlModifier); // Ctrl+V pastes nothing
    QTest::keyClick(port, Qt::Key_Backspace);
    QCOMPARE(port->text(), u"123"_s);
    QTest::keyClick(port, Qt::Key_Tab);
    QCOMPARE(focusName(), u"ProxyAuth"_s);
}

void OptionWindowTest::save_questionsAndStoredValues_data()
{
    // What the user leaves in the dialog, the answers, and what is asked and stored.
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("addr");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("stopsAt"); // focus when nothing is saved; empty: saved
    QTest::addColumn<QStringList>("stored"); // addr, port, user, EnableProxy, ProxyAuth
    QTest::addColumn<QString>("applied");    // the proxy text the stored values give

    const QString addrQ = question(u"Адрес"_s, false);
    const QString portQ = question(u"Порт"_s, false);
    const QString userQ = question(u"Логин"_s, true);
    QTest::newRow("port 0 passes") << true << u"proxy.example"_s << u"0"_s << false << QString()
        << QList<bool>{} << QStringList{} << QString()
        << QStringList{u"proxy.example"_s, u"0"_s, {}, u"1"_s, u"0"_s} << u"proxy.example:0"_s;
    QTest::newRow("inner spaces stored, applied without") << true << u" pro xy.example "_s
        << u"0080"_s << false << QString() << QList<bool>{} << QStringList{} << QString()
        << QStringList{u" pro xy.example "_s, u"0080"_s, {}, u"1"_s, u"0"_s}
        << u"proxy.example:80"_s;
    QTest::newRow("spaces-only address, Yes") << true << u"   "_s << u"8080"_s << false
        << QString() << QList<bool>{true} << QStringList{addrQ} << QString()
        << QStringList{{}, u"8080"_s, {}, u"0"_s, u"0"_s} << QString();
    QTest::newRow("empty address, No") << true << QString() << u"8080"_s << false << QString()
        << QList<bool>{false} << QStringList{addrQ} << u"ProxyAddr"_s << QStringList{}
        << QString();
    QTest::newRow("empty port, Yes") << true << u"p.example"_s << QString() << false << QString()
        << QList<bool>{true} << QStringList{portQ} << QString()
        << QStringList{{}, u"80"_s, {}, u"0"_s, u"0"_s} << QString();
    QTest::newRow("port -1, No") << true << u"p.example"_s << u"-1"_s << false << QString()
        << QList<bool>{false} << QStringList{portQ} << u"ProxyPort"_s << QStringList{}
        << QString();
    QTest::newRow("proxy off: no checks") << false << QString() << u"x1"_s << true << QString()
        << QList<bool>{} << QStringList{} << QString()
        << QStringList{{}, u"x1"_s, {}, u"0"_s, u"1"_s} << QString();
    QTest::newRow("empty user, Yes") << true << u"p.example"_s << u"3128"_s << true << u" "_s
        << QList<bool>{true} << QStringList{userQ} << QString()
        << QStringList{u"p.example"_s, u"3128"_s, {}, u"1"_s, u"0"_s} << u"p.example:3128"_s;
    QTest::newRow("empty user, No") << true << u"p.example"_s << u"3128"_s << true << QString()
        << QList<bool>{false} << QStringList{userQ} << u"ProxyUser"_s << QStringList{}
        << QString();
    QTest::newRow("address Yes: no further question") << true << QString() << QString() << true << QString()
        << QList<bool>{true} << QStringList{addrQ} << QString()
        << QStringList{{}, {}, {}, u"0"_s, u"1"_s} << QString();
}

void OptionWindowTest::save_questionsAndStoredValues()
{
    QFETCH(bool, enable);
    QFETCH(QString, addr);
    QFETCH(QString, port);
    QFETCH(bool, auth);
    QFETCH(QString, user);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QString, stopsAt);
    QFETCH(QStringList, stored);
    QFETCH(QString, applied);

    QVERIFY(showDialog());
    if (enable)
        QTest::mouseClick(box(u"EnableProxy"_s), Qt::LeftButton, {}, QPoint(5, 10));
    box(u"ProxyAuth"_s)->setChecked(auth);
    edit(u"ProxyAddr"_s)->setText(addr);
    edit(u"ProxyPort"_s)->setText(port);
    edit(u"ProxyUser"_s)->setText(user);
    edit(u"ProxyPass"_s)->setText(u"секрет"_s);
    m_prompts->answers = answers;
    QSignalSpy saved(m_dialog, &TfmOption::saved);
    QTest::mouseClick(control<QPushButton>(u"bSave"_s), Qt::LeftButton);

    QCOMPARE(m_prompts->questions, asked);
    if (!stopsAt.isEmpty()) {
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(focusName(), stopsAt);
        QCOMPARE(saved.count(), 0);
        QVERIFY(RegReadString(Key, u"proxyport"_s).isEmpty());
        return;
    }
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(saved.count(), 1);
    const QStringList now{RegReadString(Key, u"proxyaddr"_s), RegReadString(Key, u"proxyport"_s),
                          RegReadString(Key, u"proxyuser"_s),
                          RegReadBool(Key, u"EnableProxy"_s) ? u"1"_s : u"0"_s,
                          RegReadBool(Key, u"ProxyAuth"_s) ? u"1"_s : u"0"_s};
    QCOMPARE(now, stored);
    // Without a secret store the password is kept scrambled, whatever the check boxes say.
    QCOMPARE(RegReadString(Key, u"proxypass"_s),
             QString::fromLatin1(EncodeText(toCp1251(u"секрет"_s))));
    QCOMPARE(decideProxy(readProxySettings()).proxyText(), applied);
}

void OptionWindowTest::revealPassword_asksForIt_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("revealed");
    QTest::addColumn<int>("asked");

    QTest::newRow("right") << u"Secret"_s << u"Secret"_s << true << 1;
    QTest::newRow("wrong case") << u"Secret"_s << u"secret"_s << false << 1;
    QTest::newRow("cancelled") << u"Secret"_s << QString() << false << 1;
    QTest::newRow("empty password, no question") << QString() << u"x"_s << true << 0;
}

void OptionWindowTest::revealPassword_asksForIt()
{
    QFETCH(QString, password);
    QFETCH(QString, answer);
    QFETCH(bool, revealed);
    QFETCH(int, asked);
    storeSettings(true, u"a.example"_s, u"1"_s, true, u"u"_s, password);
    QVERIFY(showDialog());
    m_prompts->passwordAnswer = answer;
    QCheckBox* hide = box(u"HidePass"_s);
    QTest::mouseClick(hide, Qt::LeftButton, {}, QPoint(5, 10));

    QCOMPARE(m_prompts->passwordAsked, asked);
    QCOMPARE(m_prompts->wrongShown, revealed ? 0 : 1);
    QCOMPARE(hide->isChecked(), !revealed);
    QCOMPARE(edit(u"ProxyPass"_s)->echoMode(),
             revealed ? QLineEdit::Normal : QLineEdit::Password);

    // The next showing hides it again.
    m_dialog->reject();
    QVERIFY(showDialog());
    QVERIFY(hide->isChecked());
    QCOMPARE(edit(u"ProxyPass"_s)->echoMode(), QLineEdit::Password);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No secret store for this test: the session bus leads nowhere.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zovrik-bus");
    QApplication app(argc, argv);
    OptionWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_optionwindow.moc"
