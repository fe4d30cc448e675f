// The about window on a real widget tree: its labels, the links' colours under the mouse, what
// the links open (seen through the shell seam), Esc and the close button.

#include "extras/aboutwindow.h"
#include "rules/centring.h"
#include "widgets/shellopen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Each test builds a fresh visible owner widget and an about window made with it as parent, then
// swaps in a RecordingOpener so link clicks append their address to m_opened instead of reaching
// the shell. Most tests show the window plainly and inspect it. The closing test instead goes
// through runModal, which queues its checks to run inside exec's own event loop. cleanup only
// resets the owner, and init sets m_about again before the next test.
class RecordingOpener : public ShellOpener
{
public:
    explicit RecordingOpener(QStringList* opened) : m_opened(opened) {}
    void open(const QString& address) override { m_opened->append(address); }

private:
    QStringList* m_opened;
};

// The colour a link label shows when the mouse is not over it, compared exactly against the
// palette.
const QColor Navy(0x00, 0x00, 0x80);

// Only the WindowText role of the label's palette is read, so a colour set any other way would not
// show here.
QColor colourOf(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class AboutWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void show_setsTextsCentresAndFocusesClose();
    void hover_coloursOnlyThatLinkRed();
    void mailLink_opensMessageWithSubject();
    void webLink_opensShownAddress();
    void closing_data();
    void closing();

private:
    // Searches all descendants by objectName for a T; null when nothing matches.
    template <class T = QWidget> T* control(const QString& name) const
    {
        return m_about->findChild<T*>(name);
    }
    // Opens the window modally and runs `whileOpen` inside its loop; false if it did not close.
    bool runModal(const std::function<void()>& whileOpen);

    std::unique_ptr<QWidget> m_owner;
    // Made with m_owner as parent and not held by this class; not reset in cleanup.
    TfmAbout* m_about = nullptr;
    QStringList m_opened;
};

void AboutWindowTest::init()
{
    m_owner = std::make_unique<QWidget>();
    // A fixed owner rectangle, so the centring check compares against known numbers.
    m_owner->setGeometry(100, 80, 486, 555);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    m_about = new TfmAbout(m_owner.get());
    m_opened.clear();
    // Installed before any window is shown, so no test click reaches the real shell opener.
    m_about->setShellOpener(std::make_unique<RecordingOpener>(&m_opened));
}

void AboutWindowTest::cleanup()
{
    m_owner.reset();
}

bool AboutWindowTest::runModal(const std::function<void()>& whileOpen)
{
    bool ran = false;
    // A zero-delay single shot fires only once an event loop runs, which here is inside exec
    // below, so whileOpen acts on the live modal window.
    QTimer::singleShot(0, this, [&] {
        if (QTest::qWaitForWindowExposed(m_about))
            whileOpen();
        ran = true;
        // A window still open here failed the test: closed so the test does not hang.
        QTimer::singleShot(5000, m_about, [this] {
            if (m_about->isVisible())
                m_about->reject();
        });
    });
    // Blocks until the window is accepted or rejected; `ran` then tells whether the queued
    // callback got to run.
    m_about->exec();
    return ran;
}

void AboutWindowTest::show_setsTextsCentresAndFocusesClose()
{
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    QCOMPARE(m_about->windowTitle(), u"О программе"_s);
    QCOMPARE(control<QLabel>(u"APP_NAME_LABEL"_s)->text(), u"Zovrik 1.4"_s);
    QVERIFY(control<QLabel>(u"EMAIL_LABEL"_s)->text().contains(u'@'));
    QVERIFY(control<QLabel>(u"WWW_LABEL"_s)->text().startsWith(u"http://"_s));
    QCOMPARE(control<QPushButton>(u"bClose"_s)->text(), u"Закрыть"_s);
    // QTRY because the focus may land on the button only after more events are handled.
    QTRY_COMPARE(QApplication::focusWidget(), control(u"bClose"_s));
    // Frame geometry on both sides, so the title bar counts in the centring.
    QCOMPARE(m_about->frameGeometry().topLeft(),
             centredOver(m_owner->frameGeometry(), m_about->frameGeometry().size()));
    m_about->close();
}

void AboutWindowTest::hover_coloursOnlyThatLinkRed()
{
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    auto* mail = control<QLabel>(u"EMAIL_LABEL"_s);
    auto* web = control<QLabel>(u"WWW_LABEL"_s);
    QCOMPARE(colourOf(mail), Navy);

    // A synthetic enter event at local (2, 2), so the result does not depend on where the real
    // cursor is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), mail->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(mail, &enter);
    QCOMPARE(colourOf(mail), QColor(Qt::red));
    QCOMPARE(colourOf(web), Navy);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mail, &leave);
    QCOMPARE(colourOf(mail), Navy);

    // The same enter event is reused; only its target label differs.
    QApplication::sendEvent(web, &enter);
    QCOMPARE(colourOf(web), QColor(Qt::red));
    QCOMPARE(colourOf(mail), Navy);
    QCOMPARE(colourOf(control<QLabel>(u"APP_NAME_LABEL"_s)), Navy);
    m_about->close();
}

void AboutWindowTest::mailLink_opensMessageWithSubject()
{
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    auto* mail = control<QLabel>(u"EMAIL_LABEL"_s);
    // What the label shows is what goes out.
    mail->setText(u"someone@example.ru"_s);
    QTest::mouseClick(mail, Qt::LeftButton);
    // The shown address plus a subject in which spaces become %20 while the quotes stay raw.
    QCOMPARE(m_opened,
             QStringList{u"mailto:someone@example.ru?subject=Программа%20\"Zovrik%201.4\""_s});
    // Other buttons are no click.
    QTest::mouseClick(mail, Qt::RightButton);
    QCOMPARE(m_opened.size(), 1);
    m_about->close();
}

void AboutWindowTest::webLink_opensShownAddress()
{
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    auto* web = control<QLabel>(u"WWW_LABEL"_s);
    // Read before the click, so the test follows whatever address the label holds.
    const QString shown = web->text();
    QTest::mouseClick(web, Qt::LeftButton);
    QCOMPARE(m_opened, QStringList{shown});
    m_about->close();
}

void AboutWindowTest::closing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Esc") << true;
    QTest::newRow("close button") << false;
}

// Esc from whatever control has the focus, or the close button, ends the modal window.
void AboutWindowTest::closing()
{
    QFETCH(bool, byEscape);
    bool closedInTime = false;
    QVERIFY(runModal([&] {
        // Waits for the focus first, so Esc goes to the control the window focused.
        QTRY_COMPARE(QApplication::focusWidget(), control(u"bClose"_s));
        if (byEscape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(control(u"bClose"_s), Qt::LeftButton);
        // Checked right after the key or click, before the 5-second guard could close it, so a
        // close by the guard leaves this false.
        closedInTime = !m_about->isVisible();
    }));
    QVERIFY(closedInTime);
    // Neither way of closing may open a link.
    QVERIFY(m_opened.isEmpty());
}

QTEST_MAIN(AboutWindowTest)
#include "tst_aboutwindow.moc"
