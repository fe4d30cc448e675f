/*
 * Drives the main window by keyboard and mouse as a user does, and checks what it makes of the
 * input. The checks cover which characters each field keeps, where Enter and Tab move the focus,
 * and what leaving a field writes to the status line and in which colour. They also cover how the
 * message counter and limit label follow the text, and how choosing an operator sets the hint and
 * the region list. Each test gets a fresh hive and window, and keys go to the focused widget with
 * the text the platform would give them.
 */
#include "app/application.h"
#include "app/mainwindow.h"
#include "browser/embeddedwb.h"
#include "platform/hive.h"
#include "rules/catalogue.h"
#include "rules/registry.h"
#include "userinput.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// One key as the platform delivers it: the key and the text it types (X11 gives Delete the text
// DEL and Ctrl+V its control character).
struct Stroke
{
    Qt::Key key;
    // Empty for keys that type nothing.
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
using Strokes = QList<Stroke>;

// Cursor keys carry no text, so the field's own handling moves the cursor.
const Stroke Left{Qt::Key_Left, {}};
const Stroke Home{Qt::Key_Home, {}};
const Stroke End{Qt::Key_End, {}};
const Stroke Backspace{Qt::Key_Backspace, u"\b"_s};
// The number field must still delete with it, rather than drop its text as an untyped character.
const Stroke Delete{Qt::Key_Delete, u"\x7F"_s};
const Stroke Escape{Qt::Key_Escape, u"\x1B"_s};
const Stroke Return{Qt::Key_Return, u"\r"_s};
const Stroke Tab{Qt::Key_Tab, u"\t"_s};
// Ctrl with a letter carries the letter's place in the alphabet as a control character: V is 0x16,
// A 0x01, X 0x18, Z 0x1a.
const Stroke CtrlV{Qt::Key_V, u"\x16"_s, Qt::ControlModifier};
const Stroke CtrlA{Qt::Key_A, u"\x01"_s, Qt::ControlModifier};
const Stroke CtrlX{Qt::Key_X, u"\x18"_s, Qt::ControlModifier};
const Stroke CtrlZ{Qt::Key_Z, u"\x1a"_s, Qt::ControlModifier};

// The strokes that type a text, a line break by Return.
Strokes typed(QStringView text)
{
    Strokes strokes;
    for (const QChar c : text)
        strokes << (c == u'\n' ? Return : Stroke{Qt::Key(c.toUpper().unicode()), QString(c)});
    return strokes;
}

// Each stroke goes where the keyboard would send it: to the focused control.
void strike(const Strokes& strokes)
{
    for (const Stroke& s : strokes)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), s.key, s.text, s.modifiers);
}

QString hint(int op, int region)
{
    // The catalogue's hint for the gateway of this operator and region; the rows pass only pairs
    // that have a gateway.
    return findGateway(op, region)->hint;
}

// The status text for a number that is not ten digits.
const QString NotTen = u"В поле \"Номер телефона\" введите последние 10 цифр"_s;

} // namespace

class InputChecksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leavingNumber_checksIt_data();
    void leavingNumber_checksIt();
    void showStatus_colours_data();
    void showStatus_colours();
    void typing_data();
    void typing();
    void contextMenuPaste_takesTheNumbersDigits();
    void enter_movesFocus_data();
    void enter_movesFocus();
    void enter_clicksFocusedSendButton();
    void choosing_setsHintAndRegionList_data();
    void choosing_setsHintAndRegionList();
    void counter_countsTransliteratedLength_data();
    void counter_countsTransliteratedLength();
    void limitWhileTyping_data();
    void limitWhileTyping();
    void leavingMessage_checksIt_data();
    void leavingMessage_checksIt();
    void leavingCode_checksIt_data();
    void leavingCode_checksIt();
    void clearButton_emptiesMessageAndCounter();
    void numberChange_removesBookName();
    void lastFocus_followsTheFocus();
    void noExit_forPopupOrOtherWindow_data();
    void noExit_forPopupOrOtherWindow();

private:
    template <class T = QWidget> T* control(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    QLineEdit* tel() const { return control<QLineEdit>(u"TEL"_s); }
    QPlainTextEdit* msg() const { return control<QPlainTextEdit>(u"MSG"_s); }
    QLabel* status() const { return control<QLabel>(u"STATUS"_s); }
    QLabel* charLimit() const { return control<QLabel>(u"CharLimit"_s); }
    // The colour the status label draws its text in.
    QColor statusColour() const { return status()->palette().color(QPalette::WindowText); }
    // The application palette's text colour, which the status takes for a normal message.
    static QColor normalColour() { return QGuiApplication::palette().color(QPalette::WindowText); }
    bool focusOn(QWidget* w);
    bool focusOn(const QString& name) { return focusOn(control(name)); }
    // Chooses an item of a list with the arrow keys, as a user does; -1 leaves the list alone.
    bool choose(const QString& list, int index);
    bool chooseGateway(int op, int region);
    // Leaving a list with a gateway chosen starts its page load, which sets the limit and, at its
    // end, the status line; stopped here where a test sets both itself.
    void quietPageLoad();

    QTemporaryDir m_dir;
    int m_hives = 0;
    std::unique_ptr<TfmMain> m_window;
};

void InputChecksTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZOVRIK_HIVE", QFile::encodeName(m_dir.filePath(u"default.sqlite"_s)));
}

void InputChecksTest::init()
{
    Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives)));
    // Leaving a list loads the gateway's page: through a proxy on a closed loopback port, so that
    // no load ever leaves this machine.
    const QString settings = u"Software\\Orvanta\\ZVRK"_s;
    RegWriteBool(settings, u"EnableProxy"_s, true);
    RegWriteString(settings, u"proxyaddr"_s, u"127.0.0.1"_s);
    RegWriteString(settings, u"proxyport"_s, u"9"_s);
    m_window = std::make_unique<TfmMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void InputChecksTest::cleanup()
{
    m_window.reset();
    Application::setErrorHandler(nullptr);
}

bool InputChecksTest::focusOn(QWidget* w)
{
    w->setFocus(Qt::OtherFocusReason);
    // Focus changes arrive through events, so this waits for them; qWaitFor gives false after its
    // default five seconds.
    return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; });
}

bool InputChecksTest::choose(const QString& name, int index)
{
    auto* list = control<QComboBox>(name);
    if (index < 0)
        return true;
    if (!focusOn(list))
        return false;
    // One arrow key at a time toward the index, at most count presses: from item 1 to item 3 takes
    // two Down presses. An unreachable index ends the loop and gives false.
    for (int tries = list->count(); list->currentIndex() != index && tries > 0; --tries)
        QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    return list->currentIndex() == index;
}

bool InputChecksTest::chooseGateway(int op, int region)
{
    // The region is chosen only after the operator succeeded, and a region of -1 leaves the region
    // list alone.
    return choose(u"OP"_s, op) && choose(u"AR_MEGAFON"_s, region);
}

void InputChecksTest::quietPageLoad()
{
    // Both the loading timer and the browser's load are stopped, so neither changes the limit or
    // the status line after the test has set them.
    m_window->WBLoading->stop();
    control<TEmbeddedWB>(u"WB"_s)->Stop();
}

void InputChecksTest::leavingNumber_checksIt_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("failure");
    // Where the send command's check puts the focus; empty when the number passes.
    QTest::addColumn<QString>("fieldAtFault");

    // Which numbers fit which operator or region shows in the rows: 812 fits mts but not tele2,
    // and 922 fits Megafon's regions 4 and 5 but not 1.
    const QString wrongOperator = u"Неверно введен номер или оператор."_s;
    const QString wrongRegion = u"Неверно введен номер или регион."_s;
    // Rows without a failure leave both texts empty, meaning the number passes.
    const auto row = [](const char* name, int op, int region, const QString& number,
                        const QString& failure = {}, const QString& field = {}) {
        QTest::newRow(name) << op << region << number << failure << field;
    };
    row("no operator", -1, -1, u"9161234567"_s, u"Не выбран оператор."_s, u"OP"_s);
    row("9 digits", Operator::Mts, -1, u"916123456"_s, NotTen, u"TEL"_s);
    row("MegaFon without region", Operator::Megafon, -1, u"9261234567"_s, u"Не выбран регион."_s,
        u"AR_MEGAFON"_s);
    row("812 MTS", Operator::Mts, -1, u"8121234567"_s);
    row("812 TELE2", Operator::Tele2, -1, u"8121234567"_s, wrongOperator, u"OP"_s);
    row("922 Volga", Operator::Megafon, 4, u"9221234567"_s);
    row("922 Urals", Operator::Megafon, 5, u"9221234567"_s);
    row("922 Centre", Operator::Megafon, 1, u"9221234567"_s, wrongRegion, u"AR_MEGAFON"_s);
    // Beeline takes any ten characters: letters, spaces and signs pass the check.
    row("BeeLine, anything of ten characters", Operator::Beeline, -1, u"ab cd+-.()"_s);
}

void InputChecksTest::leavingNumber_checksIt()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, number);
    QFETCH(QString, failure);
    QFETCH(QString, fieldAtFault);

    QVERIFY(chooseGateway(op, region));
    tel()->setText(number); // as pasted: typing would drop what BeeLine's row holds
    // Cursor at the start, so the later check of the cursor at the end shows that the check moved
    // it.
    tel()->setCursorPosition(0);
    // An earlier success text, so a passing check can be seen to empty the status line.
    m_window->ShowStatus(TfmMain::StatusSuccess, u"earlier text"_s);

    QVERIFY(focusOn(tel()));
    strike({Tab});
    QTRY_COMPARE(focusName(), u"MSG"_s); // the check never keeps the user in the field
    QCOMPARE(status()->text(), failure);
    // Red for a failure, the palette's normal text colour once the number passes.
    QCOMPARE(statusColour(), failure.isEmpty() ? normalColour() : QColor(Qt::red));

    // The send command's check sends the user from the send button to the field at fault.
    QVERIFY(focusOn(u"SEND"_s));
    // Gives true exactly for the rows that expect no failure, and writes the same status text as
    // leaving the field does.
    QCOMPARE(m_window->CheckNumber(true), failure.isEmpty());
    QCOMPARE(status()->text(), failure);
    QTRY_COMPARE(focusName(), fieldAtFault.isEmpty() ? u"SEND"_s : fieldAtFault);
    if (fieldAtFault == u"TEL"_s) {
        // A number sent back to TEL has the cursor at its end with nothing selected: 9 for
        // "916123456".
        QCOMPARE(tel()->cursorPosition(), number.size());
        QVERIFY(!tel()->hasSelectedText());
    }
}

void InputChecksTest::showStatus_colours_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("colour");
    // Kinds 0, 1 and 2 give normal, blue and red. Any other kind, here 3 or -1, keeps the colour
    // of the message before.
    QTest::newRow("normal") << 2 << 0 << normalColour();
    QTest::newRow("blue") << 0 << 1 << QColor(Qt::blue);
    QTest::newRow("red") << 0 << 2 << QColor(Qt::red);
    QTest::newRow("another kind keeps blue") << 1 << 3 << QColor(Qt::blue);
    QTest::newRow("another kind keeps red") << 2 << -1 << QColor(Qt::red);
}

void InputChecksTest::showStatus_colours()
{
    QFETCH(int, before);
    QFETCH(int, kind);
    QFETCH(QColor, colour);
    m_window->ShowStatus(before, u"before"_s);
    m_window->ShowStatus(kind, u"after"_s);
    QCOMPARE(status()->text(), u"after"_s);
    QCOMPARE(statusColour(), colour);
}

void InputChecksTest::typing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Strokes>("strokes");
    QTest::addColumn<QString>("text");

    // Twelve digits typed and the last two dropped: the field holds ten at most.
    QTest::newRow("TEL: ten digits at most")
        << u"TEL"_s << typed(u"012345678901") << u"0123456789"_s;
    // Only the nine digits survive.
    QTest::newRow("TEL: letters, spaces, signs and brackets dropped")
        << u"TEL"_s << typed(u"9a1 2+3-4.5(6)7[8]ж") << u"912345678"_s;
    // 12345, then two Lefts put the cursor after 3, and Backspace removes 3 (1245). Home and
    // Delete remove 1 (245). End and 9 give 2459.
    QTest::newRow("TEL: Backspace, Delete and the cursor keys work")
        << u"TEL"_s
        << typed(u"12345") + Strokes{Left, Left, Backspace, Home, Delete, End} + typed(u"9")
        << u"2459"_s;
    // The clipboard holds 777, set by typing(), which is pasted after the 9.
    QTest::newRow("TEL: the paste key pastes the digits")
        << u"TEL"_s << typed(u"9") + Strokes{CtrlV} << u"9777"_s;
    // Undo after the cut brings the text back.
    QTest::newRow("TEL: select all, cut and undo")
        << u"TEL"_s << typed(u"916") + Strokes{CtrlA, CtrlX, CtrlZ} << u"916"_s;
    QTest::newRow("TEL: select all and cut")
        << u"TEL"_s << typed(u"916") + Strokes{CtrlA, CtrlX} << QString();
    QTest::newRow("TEL: Escape empties")
        << u"TEL"_s << typed(u"123") + Strokes{Escape} << QString();
    // The code field keeps any character, unlike the number field.
    QTest::newRow("COD: everything typed is kept")
        << u"COD"_s << typed(u"aЖ 1+-.()") << u"aЖ 1+-.()"_s;
    QTest::newRow("COD: the paste key pastes") << u"COD"_s << Strokes{CtrlV} << u"777"_s;
    QTest::newRow("COD: Escape empties") << u"COD"_s << typed(u"ab") + Strokes{Escape} << QString();
    // Escape empties the one-line fields but leaves the message as it is.
    QTest::newRow("MSG: Escape keeps the text")
        << u"MSG"_s << typed(u"ab") + Strokes{Escape} << u"ab"_s;
}

void InputChecksTest::typing()
{
    QFETCH(QString, field);
    QFETCH(Strokes, strokes);
    QFETCH(QString, text);

    // Every row that pastes gets the same 777.
    QGuiApplication::clipboard()->setText(u"777"_s);
    QVERIFY(focusOn(field));
    strike(strokes);
    // No stroke in these rows moves the focus away.
    QCOMPARE(focusName(), field);
    // QPlainTextEdit keeps its text in plainText, QLineEdit in text.
    const char* property = field == u"MSG"_s ? "plainText" : "text";
    QCOMPARE(control(field)->property(property).toString(), text);
}

// The paste of the number field's own menu takes the clipboard as its Ctrl+V does.
void InputChecksTest::contextMenuPaste_takesTheNumbersDigits()
{
    // Eleven digits with spaces; the field ends up with the ten after the leading 8.
    QGuiApplication::clipboard()->setText(u"8 916 123 45 67"_s);
    QVERIFY(focusOn(u"TEL"_s));
    auto* tel = static_cast<QLineEdit*>(control(u"TEL"_s));
    // A context-menu event with the keyboard as its reason, at (5, 5) inside the field.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            tel->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tel, &event);
    QMenu* menu = nullptr;
    // The menu opens as a popup; the wait ends when one is active and stores it in menu.
    QVERIFY(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    const QList<QAction*> actions = menu->actions();
    const auto paste = std::ranges::find_if(
        actions, [&](QAction* action) { return action->text().endsWith(u'\t' + pasteKey); });
    QVERIFY(paste != actions.end());
    (*paste)->trigger();
    menu->close();
    QCOMPARE(tel->text(), u"9161234567"_s);
}

void InputChecksTest::enter_movesFocus_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("OP to TEL") << Operator::Mts << u"OP"_s << u"TEL"_s;
    QTest::newRow("OP without operator to TEL") << -1 << u"OP"_s << u"TEL"_s;
    // With Megafon chosen, the region list is shown and is next in the chain.
    QTest::newRow("OP with MegaFon to the region list")
        << Operator::Megafon << u"OP"_s << u"AR_MEGAFON"_s;
    QTest::newRow("region list to TEL") << Operator::Megafon << u"AR_MEGAFON"_s << u"TEL"_s;
    QTest::newRow("TEL to MSG") << -1 << u"TEL"_s << u"MSG"_s;
    QTest::newRow("COD to SEND") << -1 << u"COD"_s << u"SEND"_s;
    // In the message, Return types a line break and the focus stays.
    QTest::newRow("MSG: a new line") << -1 << u"MSG"_s << u"MSG"_s;
}

void InputChecksTest::enter_movesFocus()
{
    QFETCH(int, op);
    QFETCH(QString, from);
    QFETCH(QString, to);

    QVERIFY(choose(u"OP"_s, op));
    // Both fields get text, so the checks below show that Return typed nothing into them.
    tel()->setText(u"12"_s);
    control<QLineEdit>(u"COD"_s)->setText(u"34"_s);
    QVERIFY(focusOn(from));
    strike({Return});
    QTRY_COMPARE(focusName(), to);

    // The Enter is dropped everywhere but in the message. Leaving the operator list with a
    // gateway chosen loads its page, which empties the code.
    QCOMPARE(tel()->text(), u"12"_s);
    // Only leaving the operator list with mts loads a page: -1 chooses nothing, and Megafon still
    // lacks a region.
    const bool pageLoad = from == u"OP"_s && op == Operator::Mts;
    QCOMPARE(control<QLineEdit>(u"COD"_s)->text(), pageLoad ? QString() : u"34"_s);
    QCOMPARE(msg()->toPlainText(), from == u"MSG"_s ? u"\n"_s : QString());
    QCOMPARE(control<QComboBox>(u"OP"_s)->currentIndex(), op);
    // No row chooses a region, and none gets chosen by the keys.
    QCOMPARE(control<QComboBox>(u"AR_MEGAFON"_s)->currentIndex(), -1);
}

void InputChecksTest::enter_clicksFocusedSendButton()
{
    auto* send = control<QPushButton>(u"SEND"_s);
    QSignalSpy clicks(send, &QPushButton::clicked);
    QVERIFY(focusOn(send));
    strike({Return});
    // Return on the focused button presses it exactly once.
    QCOMPARE(clicks.size(), 1);
}

using Choices = QList<std::pair<QString, int>>;

void InputChecksTest::choosing_setsHintAndRegionList_data()
{
    QTest::addColumn<Choices>("choices");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("regionShown");
    QTest::addColumn<int>("region");

    const auto opItem = [](int index) { return std::pair{u"OP"_s, index}; };
    const auto regionItem = [](int index) { return std::pair{u"AR_MEGAFON"_s, index}; };
    using namespace Operator;
    QTest::newRow("MTS") << Choices{opItem(Mts)} << hint(Mts, -1) << false << -1;
    QTest::newRow("TELE2") << Choices{opItem(Tele2)} << hint(Tele2, -1) << false << -1;
    // Beeline, and Megafon without a region, show an empty hint and clear the one mts left.
    QTest::newRow("BeeLine after MTS")
        << Choices{opItem(Mts), opItem(Beeline)} << QString() << false << -1;
    QTest::newRow("MegaFon after MTS")
        << Choices{opItem(Mts), opItem(Megafon)} << QString() << true << -1;
    QTest::newRow("a region") << Choices{opItem(Megafon), regionItem(4)} << hint(Megafon, 4) << true
                              << 4;
    QTest::newRow("MTS after a region")
        << Choices{opItem(Megafon), regionItem(4), opItem(Mts)} << hint(Mts, -1) << false << -1;
    // Coming back to Megafon shows the list again with no region chosen, not region 4.
    QTest::newRow("MegaFon again: no region chosen")
        << Choices{opItem(Megafon), regionItem(4), opItem(Mts), opItem(Megafon)} << QString()
        << true << -1;
}

void InputChecksTest::choosing_setsHintAndRegionList()
{
    QFETCH(Choices, choices);
    QFETCH(QString, hint);
    QFETCH(bool, regionShown);
    QFETCH(int, region);

    for (const auto& [list, index] : choices)
        QVERIFY(choose(list, index));
    QCOMPARE(control<QPlainTextEdit>(u"TELHint"_s)->toPlainText(), hint);
    QCOMPARE(control(u"AR_MEGAFON"_s)->isVisible(), regionShown);
    // The label shows and hides together with the list.
    QCOMPARE(control(u"AR_MEGAFON_LABEL"_s)->isVisible(), regionShown);
    QCOMPARE(control<QComboBox>(u"AR_MEGAFON"_s)->currentIndex(), region);
}

void InputChecksTest::counter_countsTransliteratedLength_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("length");
    QTest::newRow("Привет") << u"Привет"_s << 6;
    // Counted after transliteration: Щ becomes SCH, so Щука counts 6. In the last row a and b
    // count 2, so the line break counts the other 2.
    QTest::newRow("Щука becomes SCHuka") << u"Щука"_s << 6;
    QTest::newRow("объявление") << u"объявление"_s << 11;
    QTest::newRow("two one-letter lines") << u"a\nb"_s << 4;
}

void InputChecksTest::counter_countsTransliteratedLength()
{
    QFETCH(QString, message);
    QFETCH(int, length);
    QVERIFY(focusOn(msg()));
    strike(typed(message));
    QCOMPARE(msg()->toPlainText(), message);
    QCOMPARE(control<QLabel>(u"CharNum"_s)->text(), u"Символов: %1"_s.arg(length));
    // No page has loaded, so the limit shown is 0.
    QCOMPARE(control<QLabel>(u"CharMax"_s)->text(), u"Максимум: 0"_s);
}

void InputChecksTest::limitWhileTyping_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("shown");

    using namespace Operator;
    const auto row = [](const char* name, int op, int region, int limit, const QString& message,
                        bool shownBefore, bool shown) {
        QTest::newRow(name) << op << region << limit << message << shownBefore << shown;
    };
    // Before any page was loaded: no gateway chosen, limit 0.
    row("no gateway, limit 0: stays hidden", None, -1, 0, u"Привет"_s, false, false);
    // With no gateway, a text over the limit leaves the label as it was, while a text within the
    // limit hides it.
    row("no gateway: stays shown", None, -1, 0, u"Привет"_s, true, true);
    // Megafon without a region also leaves the label as it was, even at 4 characters over a limit
    // of 3.
    row("MegaFon without region: stays hidden", Megafon, -1, 3, u"abcd"_s, false, false);
    row("MTS over the limit", Mts, -1, 3, u"abcd"_s, false, true);
    row("BeeLine over the limit", Beeline, -1, 3, u"abcd"_s, false, true);
    row("MegaFon region over the limit", Megafon, 0, 3, u"abcd"_s, false, true);
    row("TELE2 over the limit", Tele2, -1, 3, u"abcd"_s, false, true);
    // Щука has 4 characters but 6 after transliteration, over a limit of 5; with a limit of 6 it
    // is within.
    row("over only after transliteration", Mts, -1, 5, u"Щука"_s, false, true);
    row("at the limit: hidden", Mts, -1, 6, u"Щука"_s, true, false);
    row("no gateway within the limit: hidden", None, -1, 6, u"Щука"_s, true, false);
}

void InputChecksTest::limitWhileTyping()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(int, limit);
    QFETCH(QString, message);
    QFETCH(bool, shownBefore);
    QFETCH(bool, shown);

    QVERIFY(chooseGateway(op, region));
    QVERIFY(focusOn(msg()));
    quietPageLoad();
    // Set after the page load is stopped, so the load cannot change it again.
    m_window->MaxMsgLen = limit;
    // The label's state before typing, which some rows expect to stay.
    charLimit()->setVisible(shownBefore);
    m_window->ShowStatus(TfmMain::StatusSuccess, u"earlier text"_s);
    strike(typed(message));
    QCOMPARE(charLimit()->isVisible(), shown);
    QCOMPARE(control<QLabel>(u"CharMax"_s)->text(), u"Максимум: %1"_s.arg(limit));
    QCOMPARE(status()->text(), u"earlier text"_s); // counting never writes the status line
}

void InputChecksTest::leavingMessage_checksIt_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("failure");

    const auto tooLong = [](int limit) {
        return u"Максимальная длина сообщения: %1 символов."_s.arg(limit);
    };
    // A limit of 0 before any page makes any text too long.
    QTest::newRow("limit 0 before any page") << 0 << u"Привет"_s << true << tooLong(0);
    // 199 characters exceed 198.
    QTest::newRow("199 characters for TELE2") << 198 << QString(199, u'a') << true << tooLong(198);
    // 66 Щ transliterate to 198 characters, exactly the limit; 67 give 201.
    QTest::newRow("198 after transliteration") << 198 << QString(66, u'Щ') << false << QString();
    QTest::newRow("201 after transliteration") << 198 << QString(67, u'Щ') << true << tooLong(198);
    // An empty message fails, yet the limit label is hidden.
    QTest::newRow("empty") << 198 << QString() << false
                           << u"Поле сообщения не может быть пустым."_s;
}

void InputChecksTest::leavingMessage_checksIt()
{
    QFETCH(int, limit);
    QFETCH(QString, message);
    QFETCH(bool, shown);
    QFETCH(QString, failure);

    m_window->MaxMsgLen = limit;
    msg()->setPlainText(message);
    // The label starts in the opposite state, so leaving the field must be what sets it.
    charLimit()->setVisible(!shown);
    m_window->ShowStatus(TfmMain::StatusSuccess, u"earlier text"_s);
    QVERIFY(focusOn(msg()));
    strike({Tab});
    QTRY_COMPARE(focusName(), u"COD"_s);
    QCOMPARE(charLimit()->isVisible(), shown);
    QCOMPARE(status()->text(), failure);
    QCOMPARE(statusColour(), failure.isEmpty() ? normalColour() : QColor(Qt::red));
}

void InputChecksTest::leavingCode_checksIt_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("failure");
    // An empty code fails on leaving the field, and anything typed passes.
    QTest::newRow("empty") << QString() << u"Не введен защитный код."_s;
    QTest::newRow("typed") << u"x1"_s << QString();
}

void InputChecksTest::leavingCode_checksIt()
{
    QFETCH(QString, code);
    QFETCH(QString, failure);
    control<QLineEdit>(u"COD"_s)->setText(code);
    m_window->ShowStatus(TfmMain::StatusSuccess, u"earlier text"_s);
    QVERIFY(focusOn(u"COD"_s));
    strike({Tab});
    QTRY_COMPARE(focusName(), u"SEND"_s);
    QCOMPARE(status()->text(), failure);
    QCOMPARE(statusColour(), failure.isEmpty() ? normalColour() : QColor(Qt::red));
}

void InputChecksTest::clearButton_emptiesMessageAndCounter()
{
    QVERIFY(choose(u"OP"_s, Operator::Mts));
    QVERIFY(focusOn(msg()));
    quietPageLoad();
    // A limit of 3 against Привет's 6 characters shows the limit label before the clear.
    m_window->MaxMsgLen = 3;
    strike(typed(u"Привет"));
    QVERIFY(charLimit()->isVisible());

    QTest::mouseClick(control(u"CLEAR_MSG"_s), Qt::LeftButton);
    QCOMPARE(msg()->toPlainText(), QString());
    QCOMPARE(control<QLabel>(u"CharNum"_s)->text(), u"Символов: 0"_s);
    // The clear keeps the limit and hides the label.
    QCOMPARE(control<QLabel>(u"CharMax"_s)->text(), u"Максимум: 3"_s);
    QVERIFY(!charLimit()->isVisible());
}

void InputChecksTest::numberChange_removesBookName()
{
    auto* name = control<QLabel>(u"BookNameLabel"_s);
    const QString entry = u"(Иван)"_s;
    tel()->setText(u"12"_s);
    QVERIFY(focusOn(tel()));

    name->setText(entry);
    strike(typed(u"a")); // dropped: the number did not change
    QCOMPARE(name->text(), entry);
    strike(typed(u"3"));
    QCOMPARE(name->text(), QString());

    name->setText(entry);
    // Escape empties the number, which is a change too.
    strike({Escape});
    QCOMPARE(name->text(), QString());

    name->setText(entry);
    // Text set from code counts as a change as well.
    tel()->setText(u"9161234567"_s);
    QCOMPARE(name->text(), QString());
}

void InputChecksTest::lastFocus_followsTheFocus()
{
    QVERIFY(choose(u"OP"_s, Operator::Megafon)); // the region list joins the tab chain
    // LastFocus numbers the controls along the tab chain from the operator list at 0: OP, region
    // list, TEL, MSG, COD, SEND.
    QCOMPARE(m_window->LastFocus, 0);
    // Six controls with the region list, so a Tab from SEND wraps to 0.
    for (const int expected : {1, 2, 3, 4, 5, 0}) {
        strike({Tab});
        QTRY_COMPARE(m_window->LastFocus, expected);
    }
    for (const int expected : {5, 4, 3, 2, 1, 0}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_COMPARE(m_window->LastFocus, expected);
    }
    QVERIFY(focusOn(msg()));
    // Focus set directly also updates it: the message is 3.
    QCOMPARE(m_window->LastFocus, 3);
}

void InputChecksTest::noExit_forPopupOrOtherWindow_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("another window") << false;
    QTest::newRow("a popup menu") << true;
}

void InputChecksTest::noExit_forPopupOrOtherWindow()
{
    QFETCH(bool, popup);
    tel()->setText(u"916"_s);
    QVERIFY(focusOn(tel()));
    // Emptied so that any text seen later must come from a check.
    m_window->ShowStatus(TfmMain::StatusNormal, {}); // leaving the operator list had its say

    if (popup) {
        QMenu menu(m_window.get());
        menu.addAction(u"item"_s);
        menu.popup(tel()->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // A popup over the field takes the focus without the number being checked.
        QCOMPARE(status()->text(), QString());
        menu.close();
    } else {
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Another window becoming active does not count as leaving either.
        QCOMPARE(status()->text(), QString());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // The focus comes back to the number field once the window is active again.
    QTRY_COMPARE(focusName(), u"TEL"_s);
    QCOMPARE(status()->text(), QString());

    // A real move away still checks.
    strike({Tab});
    QTRY_COMPARE(focusName(), u"MSG"_s);
    // A real Tab checks the number, which fails first on the missing operator.
    QCOMPARE(status()->text(), u"Не выбран оператор."_s);
}

QTEST_MAIN(InputChecksTest)
#include "tst_inputchecks.moc"
