// The book window and the entry editor as the user drives them, on a temporary hive, with the
// boxes and file dialogs answered by the test; and the hand-over of a chosen entry to the real
// main window, whose page loads reach the gateway simulator.

#include "app/mainwindow.h"
#include "book/bookprompts.h"
#include "book/bookwindow.h"
#include "book/editwindow.h"
#include "browser/embeddedwb.h"
#include "browsertestmain.h"
#include "eventwait.h"
#include "gatesimprocess.h"
#include "platform/codepage.h"
#include "platform/hive.h"
#include "rules/bookselection.h"
#include "rules/bookstore.h"
#include "rules/catalogue.h"
#include "rules/centring.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "userinput.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Drives the phone book window and its entry editor through key presses and clicks, each test on a
// fresh hive file, with the book's questions and file names answered by ScriptedPrompts. init
// builds an owner window, a TfmBook with its TfmEdit, a selection record and the scripted prompts.
// runBook then opens the book modally, and whenOpen runs the test's checks from inside that modal
// loop and any nested one. OtherConnection opens a second SQLite connection to the hive to hold a
// lock or refuse inserts, exposing the book's waiting and failure paths. The last tests drive the
// real TfmMain against the gateway simulator, waiting up to LoadTimeoutMs for page loads.
constexpr int LoadTimeoutMs = 30000;

// Texts the editor and the book are expected to show, compared exactly: a change of wording in
// either window needs the same change here.
const QString LengthMessage = u"В поле \"Номер телефона\" введите последние 10 цифр"_s;
const QString NoOperator = u"Не выбран оператор."_s;
const QString NoRegion = u"Не выбран регион."_s;
const QString WrongOperator = u"Неверно введен номер или оператор."_s;
const QString WrongRegion = u"Неверно введен номер или регион."_s;
const QString HiveBusyStatus = u"Файл настроек занят, ждите..."_s;
const QString BookNotStoredStatus = u"Книга не сохранена."_s;
const QString HiveBusyTooLong =
    u"Не удалось сохранить телефонную книгу: файл настроек слишком долго занят другой "
    u"программой. Записи остались в списке; повторите, когда та программа закончит работу."_s;

// The book's registry key, converted from the UTF-16 BookKey constant on each use.
QString bookKey()
{
    return QString::fromUtf16(BookKey);
}

// The book as a hand-edited or imported key may hold it, in the key's own order.
void storeBook(const QList<BookEntry>& entries)
{
    // Entry i is written as name i, phone i and operator i, with ItemsCount written after all of
    // them. Values at higher indices left by an earlier, longer call stay in the key, because
    // nothing here removes them.
    for (int i = 0; i < int(entries.size()); ++i) {
        RegWriteString(bookKey(), u"name%1"_s.arg(i), entries[i].Name);
        RegWriteString(bookKey(), u"phone%1"_s.arg(i), entries[i].Phone);
        RegWriteString(bookKey(), u"operator%1"_s.arg(i), entries[i].Operator);
    }
    RegWriteInteger(bookKey(), u"ItemsCount"_s, qint32(entries.size()));
}

// Reads names in key order from name0 up to ItemsCount minus one, so values beyond the stored
// count are never seen.
QStringList storedNames()
{
    QStringList names;
    const int count = RegReadInteger(bookKey(), u"ItemsCount"_s);
    for (int i = 0; i < count; ++i)
        names << RegReadString(bookKey(), u"name%1"_s.arg(i));
    return names;
}

// These two values are what the book uses to reselect a row when it is next shown. The number is
// the ten digits after +7, so "9020000000" matches the row holding +79020000000.
void storeLastSelection(const QString& name, const QString& number)
{
    RegWriteString(bookKey(), u"BookLastNameSelect"_s, name);
    RegWriteString(bookKey(), u"BookLastTelSelect"_s, number);
}

// Returns the hint of the gateway for that operator and region index, or an empty string when
// findGateway finds none; -1 is passed as the region for operators without one.
QString hintOf(int op, int region)
{
    const Gateway* gateway = findGateway(op, region);
    return gateway ? gateway->hint : QString();
}

// Key presses typing the text, Cyrillic too (QTest::keyClicks types Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    // Each character becomes its own key click carrying the character as text and its upper-case
    // code as the key, so a line edit receives the Cyrillic text exactly as given.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// Runs the action once the dialog is open, modal and active: the test goes on inside its modal
// loop. A failed check inside the action closes every dialog left open, so the test can end.
void whenOpen(QDialog* dialog, std::function<void()> action)
{
    // The timer is parented to the dialog, so it is deleted along with the dialog; it checks every
    // 10 ms until the dialog is ready.
    auto* poll = new QTimer(dialog);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, dialog, [poll, dialog, action] {
        // Until the dialog is shown, is the active modal widget and holds the active window, key
        // clicks from the action could reach the window beneath it, so the poll keeps waiting.
        if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog ||
            !dialog->isActiveWindow())
            return;
        // Stopped before the action runs, because the action may open further modal dialogs whose
        // nested loops would otherwise let this timer fire again and run the action twice.
        poll->stop();
        poll->deleteLater();
        action();
        // A failed QTest check returns from the action early. Rejecting every visible dialog then
        // ends each pending exec, so control gets back to the test function and the failure is
        // reported.
        if (QTest::currentTestFailed()) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QDialog*>(w); open && open->isVisible())
                    open->reject();
        }
    });
    poll->start();
}

// A connection of its own to the current hive, as another process holds one: it can keep the
// hive locked, or make it refuse new values as a damaged file might.
class OtherConnection
{
public:
    OtherConnection()
    {
        // A separate connection to the same SQLite file the hive uses, opened by its path in
        // file-system encoding.
        sqlite3_open(QFile::encodeName(Hive::current().path()).constData(), &m_db);
    }
    ~OtherConnection() { sqlite3_close(m_db); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    // BEGIN IMMEDIATE takes the file's write lock and keeps it until free() rolls back, so writes
    // through the hive's own connection find the file busy; returns false if the statement fails.
    bool lock() { return exec("BEGIN IMMEDIATE"); }
    bool refuseValues()
    {
        // The trigger aborts every insert into hive_values with the message "the file takes no
        // values", which the locked-hive test expects to find in the error the book reports. The
        // trigger lives in the file until free() drops it.
        return exec("CREATE TRIGGER refuse BEFORE INSERT ON hive_values "
                    "BEGIN SELECT RAISE(ABORT, 'the file takes no values'); END");
    }
    // The hive takes changes again.
    bool free()
    {
        // Rolls back only when a transaction is open (autocommit off), then drops the trigger.
        // Because of IF EXISTS, the same call works after lock() and after refuseValues(), and a
        // second call also succeeds.
        return (sqlite3_get_autocommit(m_db) || exec("ROLLBACK")) &&
               exec("DROP TRIGGER IF EXISTS refuse");
    }

private:
    bool exec(const char* sql)
    {
        // True only on SQLITE_OK; SQLite's error text is not collected.
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* m_db = nullptr;
};

// Answers the book window's questions as a test says, and notes what was asked.
class ScriptedPrompts : public BookPrompts
{
public:
    // confirmDelete returns deleteAnswer each time and counts its calls, so a test can check that
    // a key asked nothing.
    bool deleteAnswer = true;
    int deleteAsked = 0;
    // Returned unchanged as the file chosen for import and for export.
    QString loadName;
    QString saveName;
    // The reply to every replace question; replaceAsked keeps each file asked about, in order.
    bool replaceAnswer = false;
    QStringList replaceAsked;
    QStringList errors; // title, a colon and the text

    bool confirmDelete(QWidget*) override
    {
        ++deleteAsked;
        return deleteAnswer;
    }
    QString fileToLoad(QWidget*) override { return loadName; }
    QString fileToSave(QWidget*) override { return saveName; }
    bool confirmReplace(QWidget*, const QString& fileName) override
    {
        replaceAsked << fileName;
        return replaceAnswer;
    }
    void showError(QWidget*, const QString& title, const QString& text) override
    {
        // For example, the title "Телефонная книга" with text T is recorded as "Телефонная книга:
        // T", the form the locked-hive test matches against.
        errors << title + u": "_s + text;
    }
};

// Five entries whose operator texts include a regional MegaFon name and a lower-case "мтс".
// FiveEntries.first(n) gives smaller books: first(2) is Борис and Андрей, which the book shows
// sorted as Андрей, Борис.
const QList<BookEntry> FiveEntries{
    {u"Борис"_s, u"+79161111111"_s, u"МТС"_s},
    {u"Андрей"_s, u"+79032222222"_s, u"БИЛАЙН"_s},
    {u"Вера"_s, u"+79223333333"_s, u"МегаФон - Урал"_s},
    {u"Галина"_s, u"+79024444444"_s, u"TELE2"_s},
    {u"Дмитрий"_s, u"+79095555555"_s, u"мтс"_s},
};

} // namespace

// QtTest runs these slots in declaration order and calls init before, and cleanup after, every
// test function and every data row. The main window and the simulator, unlike the book windows,
// stay alive across tests.
class BookWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void centring_halvesToEven_data();
    void centring_halvesToEven();

    void editor_checkTable_data();
    void editor_checkTable();
    void editor_listsSetRegionBoxAndHint();
    void editor_keys();
    void editor_editMode_opensWithTheRowAndKeepsItsPlace();

    void book_showing_centresLoadsSortedAndRestoresLastSelection();
    void book_showing_changedEntryIsNotSelected();
    void book_add_goesToTheEndUntilReopened();
    void book_delete_selectionRules_data();
    void book_delete_selectionRules();
    void book_choose_handsOverAndStoresLastSelection_data();
    void book_choose_handsOverAndStoresLastSelection();
    void book_chooseWithoutSelection_staysOpen();
    void book_exportImport_roundTripAndReplaceQuestion();
    void book_import_unreadableFile_toldAndNothingChanged();
    void book_lockedHive_waitsThenStoresOrKeepsTheList_data();
    void book_lockedHive_waitsThenStoresOrKeepsTheList();
    void book_fileDialogsAndDeleteBox();

    void handOver_putsChosenEntryIntoMainWindow_data();
    void handOver_putsChosenEntryIntoMainWindow();

private:
    template <class T = QWidget> T* bookControl(const QString& name) const
    {
        // Finds a book child by object name; returns null if no child of that type has the name.
        return m_book->findChild<T*>(name);
    }
    template <class T = QWidget> T* editControl(const QString& name) const
    {
        return m_editor->findChild<T*>(name);
    }
    // The book's table: column 0 holds the name, 1 the number, 2 the operator text.
    QTableWidget* list() const { return bookControl<QTableWidget>(u"MainList"_s); }
    QStringList listNames() const;
    int selectedRow() const;
    // Opens the book window modally and runs the action inside it.
    void runBook(std::function<void()> action);
    // The editor's lists chosen with the arrow keys, as a user does.
    bool choose(QComboBox* box, int index);
    void fillEditor(const QString& name, const QString& number, int op, int region);

    // The main window against the simulator
    void startSimulator();
    void openMainWindow();
    QJsonObject gatewayRecord(const QString& id);
    template <class T = QWidget> T* mainControl(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }

    // Holds the default hive file and one numbered hive per test; everything is removed with the
    // directory.
    QTemporaryDir m_dir;
    int m_hives = 0;
    // Stands in for the main window. Destroying it in cleanup destroys the book and editor
    // parented to it, so m_book and m_editor are only valid between init and cleanup.
    std::unique_ptr<QWidget> m_owner;
    TfmBook* m_book = nullptr;
    TfmEdit* m_editor = nullptr;
    // Points into the prompts object the book owns after setPrompts; valid while the book lives.
    ScriptedPrompts* m_prompts = nullptr;
    // The record the book fills when an entry is chosen; init resets it for every test.
    TBookSelection m_selection;

    GateSimProcess m_simulator;
    // Created by the first hand-over row and kept for the later rows; it is destroyed in
    // cleanupTestCase, before the simulator is stopped.
    std::unique_ptr<TfmMain> m_window;
};

void BookWindowsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any test opens a hive or a window, pointing ZOVRIK_HIVE at a file inside the
    // temporary directory.
    qputenv("ZOVRIK_HIVE", QFile::encodeName(m_dir.filePath(u"default.sqlite"_s)));
}

void BookWindowsTest::cleanupTestCase()
{
    // The main window goes first, while the simulator it talks to is still running; the result of
    // stop is then checked.
    m_window.reset();
    QVERIFY(m_simulator.stop());
}

// A fresh hive and fresh windows over an owner window of the main window's size.
void BookWindowsTest::init()
{
    // A new file per test (hive1, hive2, …), so no test sees book entries, last selections or
    // proxy values stored by another.
    Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives)));
    m_selection = {};
    m_owner = std::make_unique<QWidget>();
    // 486 × 555 at 101, 40 is the owner rectangle the centring checks are computed from, which
    // puts the book at 103, 137.
    m_owner->setFixedSize(486, 555);
    m_owner->move(101, 40);
    m_owner->show();
    // The editor is a child of the book and the book a child of the owner, so resetting m_owner
    // deletes all three.
    m_book = new TfmBook(m_owner.get());
    m_editor = new TfmEdit(m_book);
    m_book->setEditor(m_editor);
    m_book->setSelectionRecord(&m_selection);
    auto prompts = std::make_unique<ScriptedPrompts>();
    m_prompts = prompts.get();
    // The book takes ownership of the prompts; m_prompts keeps a plain pointer for the test to
    // script and inspect them.
    m_book->setPrompts(std::move(prompts));
    // The owner must be active before the book opens from it, so the book's own activation and
    // focus checks are meaningful.
    QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
}

void BookWindowsTest::cleanup()
{
    // Deletes the owner, and with it the book and the editor made in init.
    m_owner.reset();
}

QStringList BookWindowsTest::listNames() const
{
    QStringList names;
    for (int row = 0; row < list()->rowCount(); ++row)
        names << list()->item(row, 0)->text();
    return names;
}

int BookWindowsTest::selectedRow() const
{
    const QModelIndexList rows = list()->selectionModel()->selectedRows();
    // Returns the one selected row, or -1 minus the number of selected rows otherwise. So no
    // selection gives -1, and two selected rows give -3, which never equals a real row.
    return rows.size() == 1 ? rows[0].row() : -1 - int(rows.size());
}

void BookWindowsTest::runBook(std::function<void()> action)
{
    // whenOpen is armed first because exec blocks until the book closes; the action then runs from
    // inside exec's event loop.
    whenOpen(m_book, std::move(action));
    m_book->exec();
}

bool BookWindowsTest::choose(QComboBox* box, int index)
{
    // Focus first, so the arrow keys reach this box as a user's would.
    box->setFocus(Qt::OtherFocusReason);
    // At most count presses in the needed direction. If the index cannot be reached, for example
    // one outside the list, the loop ends and the result reports false.
    for (int tries = box->count(); box->currentIndex() != index && tries > 0; --tries)
        QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    return box->currentIndex() == index;
}

// Typed into the open editor, as a user does.
void BookWindowsTest::fillEditor(const QString& name, const QString& number, int op, int region)
{
    auto* nameEdit = editControl<QLineEdit>(u"NameEdit"_s);
    // Selecting all first makes the typed name replace the old one.
    nameEdit->selectAll();
    typeText(nameEdit, name);
    auto* telEdit = editControl<QLineEdit>(u"TelEdit"_s);
    telEdit->selectAll();
    // Select all plus Backspace empties the number. keyClicks suffices for the digits, which are
    // Latin, unlike names, which go through typeText.
    QTest::keyClick(telEdit, Qt::Key_Backspace);
    QTest::keyClicks(telEdit, number);
    // -1 for operator or region leaves that list as it is.
    if (op >= 0)
        QVERIFY(choose(editControl<QComboBox>(u"OPEdit"_s), op));
    if (region >= 0)
        QVERIFY(choose(editControl<QComboBox>(u"AR_MEGAFON_Edit"_s), region));
}

void BookWindowsTest::centring_halvesToEven_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("own");
    QTest::addColumn<QPoint>("origin");

    // Expected origin = owner origin + half the size difference, halves rounded to the even
    // neighbour: 100 + (486 − 482)/2 = 102 and 100 + (555 − 361)/2 = 197.
    QTest::newRow("book over the main window")
        << QRect(100, 100, 486, 555) << QSize(482, 361) << QPoint(102, 197);
    QTest::newRow("half down to even")
        << QRect(100, 100, 486, 555) << QSize(477, 232) << QPoint(104, 262); // 104.5, 261.5
    QTest::newRow("half up to even")
        << QRect(101, 99, 486, 555) << QSize(477, 232) << QPoint(106, 260); // 105.5, 260.5
    // Ties go to the even neighbour on either side of zero: −10 + (5 − 2)/2 = −8.5 becomes −8, and
    // −7 + 1.5 = −5.5 becomes −6.
    QTest::newRow("negative places")
        << QRect(-10, -7, 5, 5) << QSize(2, 2) << QPoint(-8, -6); // -8.5, -5.5
    // A window larger than its owner starts before it: (100 − 301)/2 = −100.5 becomes −100, and
    // (100 − 300)/2 = −100 exactly.
    QTest::newRow("bigger than the owner")
        << QRect(0, 0, 100, 100) << QSize(301, 300) << QPoint(-100, -100); // -100.5, -100
}

void BookWindowsTest::centring_halvesToEven()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, own);
    QFETCH(QPoint, origin);
    // centredOver is called directly; no window is shown for these rows.
    QCOMPARE(centredOver(owner, own), origin);
}

void BookWindowsTest::editor_checkTable_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("message"); // empty: accepted
    // Object name of the widget expected to hold focus after a refused OK.
    QTest::addColumn<QString>("focus");

    // Operator enumerators are used as list indices in the op column; -1 leaves the list unchosen.
    const int mts = Operator::Mts, megafon = Operator::Megafon, tele2 = Operator::Tele2;
    // Row order follows the check order: the length of the number is checked before the operator,
    // the operator's code before the region.
    QTest::newRow("nothing typed") << QString() << -1 << -1 << LengthMessage << u"TelEdit"_s;
    // The main window would name the missing operator first.
    QTest::newRow("short number before missing operator")
        << u"923123"_s << -1 << -1 << LengthMessage << u"TelEdit"_s;
    QTest::newRow("short number, operator chosen")
        << u"916123456"_s << mts << -1 << LengthMessage << u"TelEdit"_s;
    QTest::newRow("ten digits, no operator")
        << u"9161234567"_s << -1 << -1 << NoOperator << u"OPEdit"_s;
    QTest::newRow("MTS, foreign code")
        << u"9231234567"_s << mts << -1 << WrongOperator << u"OPEdit"_s;
    QTest::newRow("MTS") << u"9161234567"_s << mts << -1 << QString() << QString();
    QTest::newRow("BeeLine, any ten digits")
        << u"0000000000"_s << int(Operator::Beeline) << -1 << QString() << QString();
    QTest::newRow("MegaFon without region")
        << u"9231234567"_s << megafon << -1 << NoRegion << u"AR_MEGAFON_Edit"_s;
    // Regions are given by their position in the region list; the row names state which region
    // each one is.
    QTest::newRow("Volga, 93") << u"9301234567"_s << megafon << 4 << QString() << QString();
    QTest::newRow("Volga, 95") << u"9501234567"_s << megafon << 4 << WrongRegion
                               << u"AR_MEGAFON_Edit"_s;
    QTest::newRow("Siberia") << u"9231234567"_s << megafon << 6 << QString() << QString();
    QTest::newRow("TELE2, foreign code")
        << u"9161234567"_s << tele2 << -1 << WrongOperator << u"OPEdit"_s;
    QTest::newRow("TELE2") << u"9521234567"_s << tele2 << -1 << QString() << QString();
}

// Through the add command of the book: OK checks the fields; a failure stays open with its
// message in red and the focus on the field to correct, a pass closes and adds the row.
void BookWindowsTest::editor_checkTable()
{
    QFETCH(QString, number);
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    bool stayedOpen = false;
    // Inside the book, whenOpen is armed for the editor before F2, because F2 runs the editor
    // modally and returns only once the editor closes.
    runBook([&] {
        whenOpen(m_editor, [&] {
            fillEditor(u"Имя"_s, number, op, region);
            auto* ok = editControl<QPushButton>(u"bOK"_s);
            QTest::mouseClick(ok, Qt::LeftButton);
            // A passing row closes the editor by itself, so there is nothing left to check in
            // here.
            if (message.isEmpty())
                return;
            // Recorded here and compared after the book has closed, so the comparison runs outside
            // both modal loops.
            stayedOpen = m_editor->isVisible();
            auto* status = editControl<QLabel>(u"StatusEdit"_s);
            QCOMPARE(status->text(), message);
            QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
            QCOMPARE(focusName(), focus);
            // After the length message the cursor is expected at the end of the digits typed.
            if (focus == u"TelEdit")
                QCOMPARE(editControl<QLineEdit>(u"TelEdit"_s)->cursorPosition(), number.size());
            // Esc closes the refused editor without adding a row.
            QTest::keyClick(ok, Qt::Key_Escape);
        });
        QTest::keyClick(list(), Qt::Key_F2);
        m_book->close();
    });
    // EditAccepted is expected to be 1 after a pass, and 0 after a refusal followed by Esc.
    QCOMPARE(m_editor->EditAccepted, message.isEmpty() ? 1 : 0);
    QCOMPARE(stayedOpen, !message.isEmpty());
    // Read after the book closed, this shows that closing stored the added row, and stored nothing
    // after a refusal.
    QCOMPARE(storedNames(), message.isEmpty() ? QStringList{u"Имя"_s} : QStringList());
}

void BookWindowsTest::editor_listsSetRegionBoxAndHint()
{
    runBook([&] {
        whenOpen(m_editor, [&] {
            auto* op = editControl<QComboBox>(u"OPEdit"_s);
            auto* region = editControl<QComboBox>(u"AR_MEGAFON_Edit"_s);
            auto* regionLabel = editControl(u"AR_MEGAFON_LABEL_Edit"_s);
            auto* hint = editControl<QPlainTextEdit>(u"TELHintEdit"_s);
            // Over the book at 103, 137 with its 482 x 361: 105.5 goes to the even 106.
            QCOMPARE(m_editor->frameGeometry().topLeft(), QPoint(106, 201));
            QCOMPARE(m_editor->windowTitle(), u"Добавление новой записи"_s);
            QCOMPARE(editControl<QPushButton>(u"bOK"_s)->text(), u"Добавить"_s);
            // The editor opens with focus on Cancel, no operator chosen and the region list
            // hidden.
            QCOMPARE(focusName(), u"bCancel"_s);
            QCOMPARE(op->currentIndex(), -1);
            QVERIFY(!region->isVisible());

            // Choosing MegaFon shows the region list and its label with nothing chosen, and an
            // empty hint until a region is picked.
            QVERIFY(choose(op, Operator::Megafon));
            QVERIFY(region->isVisible() && regionLabel->isVisible());
            QCOMPARE(region->currentIndex(), -1);
            QCOMPARE(hint->toPlainText(), QString());
            QVERIFY(choose(region, 6));
            QCOMPARE(hint->toPlainText(), hintOf(Operator::Megafon, 6));
            // Switching away from MegaFon hides the region list and clears it; the hint follows
            // the new operator.
            QVERIFY(choose(op, Operator::Mts));
            QVERIFY(!region->isVisible() && !regionLabel->isVisible());
            QCOMPARE(region->currentIndex(), -1);
            QCOMPARE(hint->toPlainText(), hintOf(Operator::Mts, -1));
            QVERIFY(choose(op, Operator::Beeline));
            QCOMPARE(hint->toPlainText(), QString());
            editControl<QPushButton>(u"bCancel"_s)->click();
        });
        QTest::keyClick(list(), Qt::Key_F2);
        m_book->close();
    });
    QCOMPARE(m_editor->EditAccepted, 0);
    QCOMPARE(list()->rowCount(), 0);
}

void BookWindowsTest::editor_keys()
{
    runBook([&] {
        whenOpen(m_editor, [&] {
            auto* name = editControl<QLineEdit>(u"NameEdit"_s);
            auto* tel = editControl<QLineEdit>(u"TelEdit"_s);
            auto* op = editControl<QComboBox>(u"OPEdit"_s);

            // Only digits are typed into the number; editing keys keep working.
            tel->setFocus();
            // Of "9a 1.%+-(2)" only the digits 9, 1 and 2 arrive.
            QTest::keyClicks(tel, u"9a 1.%+-(2)"_s);
            QCOMPARE(tel->text(), u"912"_s);
            // Left puts the cursor between 1 and 2. Backspace removes 1 and Delete removes 2,
            // leaving "9".
            QTest::keyClick(tel, Qt::Key_Left);
            QTest::keyClick(tel, Qt::Key_Backspace);
            QTest::keyClick(tel, Qt::Key_Delete);
            QCOMPARE(tel->text(), u"9"_s);
            // A number pasted with its country prefix keeps its last ten digits; Ctrl+V types
            // its control character, as the window system gives it.
            QGuiApplication::clipboard()->setText(u"+7 (916) 123-45-67"_s);
            // Ctrl+A (control character 0x01) selects all, then Ctrl+V (0x16) pastes "+7 (916)
            // 123-45-67", which is cut to its last ten digits, 9161234567.
            QTest::sendKeyEvent(QTest::Click, tel, Qt::Key_A, QString(QChar(0x01)),
                                Qt::ControlModifier);
            QTest::sendKeyEvent(QTest::Click, tel, Qt::Key_V, QString(QChar(0x16)),
                                Qt::ControlModifier);
            QCOMPARE(tel->text(), u"9161234567"_s);
            // Ctrl+Z (0x1a) undoes the paste as one step, back to "9".
            QTest::sendKeyEvent(QTest::Click, tel, Qt::Key_Z, QString(QChar(0x1a)),
                                Qt::ControlModifier);
            QCOMPARE(tel->text(), u"9"_s);

            // Enter walks name, number, operator and, for MegaFon, the region, then OK.
            name->setFocus();
            typeText(name, u"Ян"_s);
            QTest::keyClick(name, Qt::Key_Return);
            QCOMPARE(focusName(), u"TelEdit"_s);
            QTest::keyClick(tel, Qt::Key_Return);
            QCOMPARE(focusName(), u"OPEdit"_s);
            // With no operator chosen, Enter in the operator list goes to OK. Once MegaFon is
            // chosen, it goes to the region list first.
            QTest::keyClick(op, Qt::Key_Return);
            QCOMPARE(focusName(), u"bOK"_s);
            QVERIFY(choose(op, Operator::Megafon));
            QTest::keyClick(op, Qt::Key_Return);
            QCOMPARE(focusName(), u"AR_MEGAFON_Edit"_s);
            QTest::keyClick(editControl(u"AR_MEGAFON_Edit"_s), Qt::Key_Return);
            QCOMPARE(focusName(), u"bOK"_s);
            // Enter that lands on OK only moves focus; the editor stays open and nothing is
            // accepted.
            QVERIFY(m_editor->isVisible());
            QCOMPARE(m_editor->EditAccepted, 0);

            // Esc in the name field empties it and, from the form, cancels the editor.
            QTest::keyClick(name, Qt::Key_Escape);
            QCOMPARE(name->text(), QString());
            QVERIFY(!m_editor->isVisible());
        });
        QTest::keyClick(list(), Qt::Key_F2);
        // Esc that closes the editor leaves the book open.
        QVERIFY(m_book->isVisible());
        m_book->close();
    });
    QCOMPARE(m_editor->EditAccepted, 0);
    QCOMPARE(list()->rowCount(), 0);
}

// A row goes to the editor with its number after "+7" and its gateway; OK writes it back in
// place, and a text that is no book name opens with no operator.
void BookWindowsTest::editor_editMode_opensWithTheRowAndKeepsItsPlace()
{
    // Stored unsorted, this is shown as Антон, Вера, Юрий, so row 1 is Вера. Антон has a short
    // number and "TELE2 " with a trailing space, which is no book operator name.
    storeBook({{u"Вера"_s, u"+79223333333"_s, u"МегаФон - Урал"_s},
               {u"Антон"_s, u"+7123"_s, u"TELE2 "_s},
               {u"Юрий"_s, u"+79161111111"_s, u"МТС"_s}});
    runBook([&] {
        list()->setFocus();
        list()->selectRow(1);
        whenOpen(m_editor, [&] {
            QCOMPARE(m_editor->windowTitle(), u"Изменение данных"_s);
            QCOMPARE(editControl<QPushButton>(u"bOK"_s)->text(), u"Сохранить"_s);
            QCOMPARE(focusName(), u"bCancel"_s);
            QCOMPARE(editControl<QLineEdit>(u"NameEdit"_s)->text(), u"Вера"_s);
            // "+79223333333" opens as the ten digits after +7.
            QCOMPARE(editControl<QLineEdit>(u"TelEdit"_s)->text(), u"9223333333"_s);
            // "МегаФон - Урал" opens as operator index 2 and region index 5.
            QCOMPARE(editControl<QComboBox>(u"OPEdit"_s)->currentIndex(), 2);
            QVERIFY(editControl(u"AR_MEGAFON_Edit"_s)->isVisible());
            QCOMPARE(editControl<QComboBox>(u"AR_MEGAFON_Edit"_s)->currentIndex(), 5);
            QCOMPARE(editControl<QPlainTextEdit>(u"TELHintEdit"_s)->toPlainText(),
                     hintOf(Operator::Megafon, 5));
            QCOMPARE(editControl<QLabel>(u"StatusEdit"_s)->text(), QString());
            fillEditor(u"Вера Ивановна"_s, u"9031234567"_s, Operator::Beeline, -1);
            // Return on OK accepts the editor here, unlike Enter moving focus through the form.
            QTest::keyClick(editControl(u"bOK"_s), Qt::Key_Return);
        });
        QTest::keyClick(list(), Qt::Key_F3);
        // The edited row keeps its place although its new name no longer sorts there.
        QCOMPARE(listNames(), (QStringList{u"Антон"_s, u"Вера Ивановна"_s, u"Юрий"_s}));
        QCOMPARE(list()->item(1, 1)->text(), u"+79031234567"_s);
        QCOMPARE(list()->item(1, 2)->text(), u"БИЛАЙН"_s);
        QCOMPARE(selectedRow(), 1);

        // Row 0 is Антон, whose "+7123" opens as "123" and whose operator text matches no list
        // entry.
        list()->selectRow(0);
        whenOpen(m_editor, [&] {
            QCOMPARE(editControl<QComboBox>(u"OPEdit"_s)->currentIndex(), -1);
            QVERIFY(!editControl(u"AR_MEGAFON_Edit"_s)->isVisible());
            QCOMPARE(editControl<QLineEdit>(u"TelEdit"_s)->text(), u"123"_s);
            QTest::mouseClick(editControl(u"bOK"_s), Qt::LeftButton);
            // Three digits give the length message. Ten digits with no operator then give
            // NoOperator, with focus on the operator list.
            QCOMPARE(editControl<QLabel>(u"StatusEdit"_s)->text(), LengthMessage);
            fillEditor(u"Антон"_s, u"9021234567"_s, -1, -1);
            QTest::mouseClick(editControl(u"bOK"_s), Qt::LeftButton);
            QCOMPARE(editControl<QLabel>(u"StatusEdit"_s)->text(), NoOperator);
            QCOMPARE(focusName(), u"OPEdit"_s);
            editControl<QPushButton>(u"bCancel"_s)->click();
        });
        QTest::keyClick(list(), Qt::Key_F3);
        QCOMPARE(m_editor->EditAccepted, 0);
        // Cancel leaves the row as stored, trailing space included.
        QCOMPARE(list()->item(0, 2)->text(), u"TELE2 "_s);
        m_book->close();
    });
}

void BookWindowsTest::book_showing_centresLoadsSortedAndRestoresLastSelection()
{
    // Mixed scripts and cases, plus two "Андрей" rows told apart only by their numbers.
    storeBook({{u"Борис"_s, u"+79161111111"_s, u"МТС"_s},
               {u"boris"_s, u"+79032222222"_s, u"БИЛАЙН"_s},
               {u"Андрей"_s, u"+79223333333"_s, u"МегаФон - Урал"_s},
               {u"андрей"_s, u"+79024444444"_s, u"TELE2"_s},
               {u"Borisov"_s, u"+79095555555"_s, u"мтс"_s},
               {u"Андрей"_s, u"+79020000000"_s, u"TELE2"_s}});
    // The last selection names the second "Андрей" by its number, so the match needs both name and
    // number.
    storeLastSelection(u"Андрей"_s, u"9020000000"_s);
    runBook([&] {
        QCOMPARE(m_book->windowTitle(), u"Телефонная книга"_s);
        // Over the owner at 101, 40 with its 486 x 555.
        QCOMPARE(m_book->frameGeometry().topLeft(), QPoint(103, 137));
        const QHeaderView* header = list()->horizontalHeader();
        QCOMPARE(list()->horizontalHeaderItem(0)->text(), u"Имя"_s);
        QCOMPARE(list()->horizontalHeaderItem(1)->text(), u"Номер"_s);
        QCOMPARE(list()->horizontalHeaderItem(2)->text(), u"Оператор"_s);
        // Column widths expected in pixels.
        QCOMPARE(header->sectionSize(0), 160);
        QCOMPARE(header->sectionSize(1), 105);
        QCOMPARE(header->sectionSize(2), 170);
        QCOMPARE(listNames(), (QStringList{u"boris"_s, u"Borisov"_s, u"Андрей"_s, u"Андрей"_s,
                                           u"Борис"_s, u"андрей"_s}));
        QCOMPARE(list()->item(selectedRow(), 1)->text(), u"+79020000000"_s);
        QCOMPARE(focusName(), u"MainList"_s);

        // A header click does not sort, and a click elsewhere leaves the selection visible.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionPosition(0) + 5, 5));
        QCOMPARE(listNames().first(), u"boris"_s);
        // Esc closes the book without a choice.
        QTest::keyClick(list(), Qt::Key_Escape);
        QVERIFY(!m_book->isVisible());
    });
    QCOMPARE(m_selection.Chosen, 0);
    // Closing stored the list in display order.
    QCOMPARE(storedNames(), (QStringList{u"boris"_s, u"Borisov"_s, u"Андрей"_s, u"Андрей"_s,
                                         u"Борис"_s, u"андрей"_s}));
}

void BookWindowsTest::book_showing_changedEntryIsNotSelected()
{
    storeBook({{u"Вера"_s, u"+79223333333"_s, u"МегаФон - Урал"_s}});
    // The stored number differs from the row's in its last digit (…334 against …333), so no row is
    // reselected.
    storeLastSelection(u"Вера"_s, u"9223333334"_s);
    runBook([&] {
        QCOMPARE(list()->rowCount(), 1);
        QCOMPARE(selectedRow(), -1);
        m_book->close();
    });
}

void BookWindowsTest::book_add_goesToTheEndUntilReopened()
{
    storeBook({{u"Борис"_s, u"+79161111111"_s, u"МТС"_s},
               {u"Вера"_s, u"+79223333333"_s, u"МегаФон - Урал"_s}});
    // Вера is reselected when the book opens, at row 1.
    storeLastSelection(u"Вера"_s, u"9223333333"_s);
    runBook([&] {
        whenOpen(m_editor, [&] {
            // Region 6 is stored with the operator text "МегаФон - Сибирь", as checked below.
            fillEditor(u"Анна"_s, u"9231234567"_s, Operator::Megafon, 6);
            QTest::mouseClick(editControl(u"bOK"_s), Qt::LeftButton);
        });
        QTest::keyClick(list(), Qt::Key_F2);
        // The new row is appended unsorted, and the selection stays on Вера at row 1.
        QCOMPARE(listNames(), (QStringList{u"Борис"_s, u"Вера"_s, u"Анна"_s}));
        QCOMPARE(list()->item(2, 1)->text(), u"+79231234567"_s);
        QCOMPARE(list()->item(2, 2)->text(), u"МегаФон - Сибирь"_s);
        QCOMPARE(selectedRow(), 1);
        // Activation returns to the book only after the editor has closed, hence the retrying
        // check.
        QTRY_VERIFY(m_book->isActiveWindow());
        m_book->close();
    });
    runBook([&] {
        // Reopening loads the stored key sorted, so Анна comes first.
        QCOMPARE(listNames(), (QStringList{u"Анна"_s, u"Борис"_s, u"Вера"_s}));
        m_book->close();
    });
}

void BookWindowsTest::book_delete_selectionRules_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("selectedAfter"); // -1: none

    // Deleting the last of five selects the new last row, 3. Deleting row 2 selects the row that
    // moves into index 2. Deleting the first of two selects row 0. The only row leaves nothing
    // selected. Answering No keeps the row and its selection.
    QTest::newRow("last of five, Delete") << 5 << 4 << int(Qt::Key_Delete) << true << 3;
    QTest::newRow("middle of five, F8") << 5 << 2 << int(Qt::Key_F8) << true << 2;
    QTest::newRow("first of two") << 2 << 0 << int(Qt::Key_Delete) << true << 0;
    QTest::newRow("the only row") << 1 << 0 << int(Qt::Key_F8) << true << -1;
    QTest::newRow("answered No") << 5 << 2 << int(Qt::Key_Delete) << false << 2;
}

void BookWindowsTest::book_delete_selectionRules()
{
    QFETCH(int, entries);
    QFETCH(int, deleted);
    QFETCH(int, key);
    QFETCH(bool, yes);
    QFETCH(int, selectedAfter);

    // A book of the first n of FiveEntries.
    storeBook(FiveEntries.first(entries));
    m_prompts->deleteAnswer = yes;
    QStringList expected;
    runBook([&] {
        // Taken from the displayed, sorted list, because the deleted index refers to display
        // order.
        expected = listNames();
        if (yes)
            expected.removeAt(deleted);
        // With nothing selected the key asks nothing.
        QTest::keyClick(list(), Qt::Key(key));
        QCOMPARE(m_prompts->deleteAsked, 0);

        list()->selectRow(deleted);
        // The same key again, now with a row selected, asks exactly once.
        QTest::keyClick(list(), Qt::Key(key));
        QCOMPARE(m_prompts->deleteAsked, 1);
        QCOMPARE(listNames(), expected);
        QCOMPARE(selectedRow(), selectedAfter);
        m_book->close();
    });
    // Closing stores the list after the deletion, or unchanged after No.
    QCOMPARE(storedNames(), expected);
}

void BookWindowsTest::book_choose_handsOverAndStoresLastSelection_data()
{
    QTest::addColumn<BookEntry>("entry");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("number");

    // Expected numbers drop the +7. MTS is operator 0 with no region; "МегаФон - Урал" gives 2 and
    // 5. The lower-case "урал" matches no book name, so only the number and name are handed over.
    QTest::newRow("MTS, Enter") << BookEntry{u"Юрий"_s, u"+79161111111"_s, u"МТС"_s} << u"Enter"_s
                                << 0 << -1 << u"9161111111"_s;
    QTest::newRow("Urals, double click")
        << BookEntry{u"Вера"_s, u"+79223333333"_s, u"МегаФон - Урал"_s} << u"double click"_s << 2
        << 5 << u"9223333333"_s;
    QTest::newRow("no book name, button") << BookEntry{u"Ян"_s, u"+7916"_s, u"МегаФон - урал"_s}
                                          << u"button"_s << -1 << -1 << u"916"_s;
}

void BookWindowsTest::book_choose_handsOverAndStoresLastSelection()
{
    QFETCH(BookEntry, entry);
    QFETCH(QString, how);
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, number);

    storeBook({{u"Антон"_s, u"+79021234567"_s, u"TELE2"_s}, entry});
    runBook([&] {
        // The entry's row in display order, found by its name.
        const int row = listNames().indexOf(entry.Name);
        list()->setFocus();
        if (how == u"double click") {
            const QRect cell = list()->visualItemRect(list()->item(row, 1));
            // A double click's press and release come first, then the double click.
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            list()->selectRow(row);
            if (how == u"Enter")
                QTest::keyClick(list(), Qt::Key_Return);
            else
                QTest::mouseClick(bookControl(u"bSelect"_s), Qt::LeftButton);
        }
        // Any of the three ways of choosing closes the book.
        QVERIFY(!m_book->isVisible());
    });
    QCOMPARE(m_selection.Chosen, 1);
    QCOMPARE(m_selection.OperatorIndex, op);
    QCOMPARE(m_selection.RegionIndex, region);
    QCOMPARE(m_selection.Phone, number);
    QCOMPARE(m_selection.Name, entry.Name);
    // The last selection is stored as the name and the ten digits, the form the next showing
    // matches against.
    QCOMPARE(RegReadString(bookKey(), u"BookLastNameSelect"_s), entry.Name);
    QCOMPARE(RegReadString(bookKey(), u"BookLastTelSelect"_s), number);

    // The chosen row is selected again at the next showing.
    runBook([&] {
        QCOMPARE(selectedRow(), listNames().indexOf(entry.Name));
        QCOMPARE(focusName(), u"MainList"_s);
        m_book->close();
    });
}

void BookWindowsTest::book_chooseWithoutSelection_staysOpen()
{
    storeBook(FiveEntries);
    runBook([&] {
        QCOMPARE(selectedRow(), -1);
        QTest::keyClick(list(), Qt::Key_Return);
        // Enter and the Select button with nothing selected both leave the book open.
        QTest::mouseClick(bookControl(u"bSelect"_s), Qt::LeftButton);
        QVERIFY(m_book->isVisible());
        // Choosing nothing, changing nothing, deleting nothing.
        QTest::keyClick(list(), Qt::Key_F3);
        QTest::keyClick(list(), Qt::Key_Delete);
        // F3 opened no editor, so the book is still the active window.
        QVERIFY(m_book->isActiveWindow());
        QCOMPARE(m_prompts->deleteAsked, 0);
        QTest::mouseClick(bookControl(u"bClose"_s), Qt::LeftButton);
    });
    QCOMPARE(m_selection.Chosen, 0);
    // The record keeps -1 for both indices and an empty phone.
    QCOMPARE(m_selection.OperatorIndex, -1);
    QCOMPARE(m_selection.RegionIndex, -1);
    QCOMPARE(m_selection.Phone, QString());
    QCOMPARE(RegReadString(bookKey(), u"BookLastNameSelect"_s), QString());
}

// Export stores the list first and writes the whole key; import merges a file back and shows it
// with its first row selected. A name that gets ".zvrk" appended is asked about when it exists.
void BookWindowsTest::book_exportImport_roundTripAndReplaceQuestion()
{
    storeBook(FiveEntries.first(3));
    const QString chosen = m_dir.filePath(u"книга"_s);
    // The book is expected to append ".zvrk" to a chosen name that lacks it.
    const QString written = chosen + u".zvrk"_s;
    // A file left by an earlier run would turn the first export into a replace question.
    QFile::remove(written);
    m_prompts->saveName = chosen;
    runBook([&] {
        list()->selectRow(0);
        QTest::keyClick(list(), Qt::Key_Delete); // only in the list until the export
        QTest::keyClick(list(), Qt::Key_F12);
        QVERIFY(QFile::exists(written));
        QCOMPARE(m_prompts->replaceAsked, QStringList());
        // Export stored the list first, so the key now holds the two rows left.
        QCOMPARE(storedNames().size(), 2);

        // The second time the appended name exists: No leaves the file alone, Yes replaces it.
        list()->selectRow(0);
        QTest::keyClick(list(), Qt::Key_Delete);
        QTest::keyClick(list(), Qt::Key_F12);
        // Asked about the appended name. After No nothing is stored either: the key still has two
        // rows while the list shows one.
        QCOMPARE(m_prompts->replaceAsked, QStringList{written});
        QCOMPARE(storedNames().size(), 2);
        m_prompts->replaceAnswer = true;
        QTest::mouseClick(bookControl(u"bExport"_s), Qt::LeftButton);
        QCOMPARE(m_prompts->replaceAsked.size(), 2);
        // Yes both writes the file and stores the list of one.
        QCOMPARE(storedNames().size(), 1);

        // A chosen name that ends in .zvrk in any case is written as it is, without a question.
        m_prompts->saveName = m_dir.filePath(u"Копия.ZvRk"_s);
        QTest::keyClick(list(), Qt::Key_F12);
        QVERIFY(QFile::exists(m_prompts->saveName));
        QCOMPARE(m_prompts->replaceAsked.size(), 2);
        QCOMPARE(m_prompts->errors, QStringList());
        m_book->close();
    });

    // The file comes back over a book of five; the entries beyond its count leave the key.
    storeBook(FiveEntries);
    // Дмитрий is reselected when the book opens.
    storeLastSelection(u"Дмитрий"_s, u"9095555555"_s);
    m_prompts->saveName.clear();
    // The file written by the last export, which holds only "Вера".
    m_prompts->loadName = written;
    QStringList expected;
    runBook([&] {
        QCOMPARE(listNames().size(), 5);
        QCOMPARE(list()->item(selectedRow(), 0)->text(), u"Дмитрий"_s);
        QTest::mouseClick(bookControl(u"bImport"_s), Qt::LeftButton);
        expected = listNames();
        QCOMPARE(m_prompts->errors, QStringList());
        // After an import the first row is selected.
        QCOMPARE(selectedRow(), 0);
        m_book->close();
    });
    // The file of the last export to that name: the one entry left then.
    QCOMPARE(expected, QStringList{u"Вера"_s});
    QCOMPARE(storedNames(), expected);
    // The fifth entry's name is expected to be gone from the key after the import.
    QVERIFY(!Hive::current().value(bookKey(), u"name4"_s));
}

void BookWindowsTest::book_import_unreadableFile_toldAndNothingChanged()
{
    storeBook(FiveEntries.first(2));
    QFile junk(m_dir.filePath(u"junk.zvrk"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // Bytes that are no registry export, so the import must fail with an error.
    junk.write("\x89PNG\r\n\x1a\n not a registry file at all");
    junk.close();
    m_prompts->loadName = junk.fileName();
    runBook([&] {
        whenOpen(m_editor, [&] {
            fillEditor(u"Ян"_s, u"9031234567"_s, Operator::Beeline, -1);
            QTest::mouseClick(editControl(u"bOK"_s), Qt::LeftButton);
        });
        QTest::keyClick(list(), Qt::Key_F2);
        // Row 1 of the displayed Андрей, Борис, Ян.
        list()->selectRow(1);
        QTest::keyClick(list(), Qt::Key_F11);
        // The title with its separator takes 28 characters, so more than 30 requires at least
        // three characters of reason after it.
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY2(m_prompts->errors[0].startsWith(u"Загрузить телефонную книгу: "_s),
                 qPrintable(m_prompts->errors[0]));
        QVERIFY(m_prompts->errors[0].size() > 30);
        // The list keeps its unsaved row and its selection; the key is as it was.
        QCOMPARE(listNames(), (QStringList{u"Андрей"_s, u"Борис"_s, u"Ян"_s}));
        QCOMPARE(selectedRow(), 1);
        // The key still holds the two stored rows in their stored order; the added row was never
        // written.
        QCOMPARE(storedNames(), (QStringList{u"Борис"_s, u"Андрей"_s}));

        // A file gone between the dialog and the load: nothing happens, nothing is said.
        m_prompts->loadName = m_dir.filePath(u"gone.zvrk"_s);
        QTest::keyClick(list(), Qt::Key_F11);
        QCOMPARE(m_prompts->errors.size(), 1);
        QCOMPARE(listNames().size(), 3);
        m_book->close();
    });
}

void BookWindowsTest::book_lockedHive_waitsThenStoresOrKeepsTheList_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("hive");

    // Four ways of closing or exporting while the lock is given up, three while it is kept (Esc is
    // not among them), and two with a refusing hive: nine rows.
    for (const QString& how : {u"close button"_s, u"Esc"_s, u"choice"_s, u"export"_s})
        QTest::addRow("%s, the lock given up while waiting", qPrintable(how)) << how << u"freed"_s;
    for (const QString& how : {u"close button"_s, u"choice"_s, u"export"_s})
        QTest::addRow("%s, the lock kept past the wait", qPrintable(how)) << how << u"kept"_s;
    for (const QString& how : {u"close button"_s, u"export"_s})
        QTest::addRow("%s, the hive refuses", qPrintable(how)) << how << u"refusing"_s;
}

// Another process keeps the hive locked (a large import) when the book is stored: the window
// waits with the list as it is and says so, and stores it once the lock is free. A lock kept
// past the wait, or a hive that refuses the change, leaves the window open with its list and
// tells the user; nothing is chosen and nothing is stored until a later close succeeds.
void BookWindowsTest::book_lockedHive_waitsThenStoresOrKeepsTheList()
{
    QFETCH(QString, how);
    QFETCH(QString, hive);

    storeBook(FiveEntries.first(2));
    const QStringList storedBefore = storedNames();
    const QString exported = m_dir.filePath(u"занято.zvrk"_s);
    QFile::remove(exported);
    m_prompts->saveName = exported;
    // The error's title depends on the action: an export reports under the save dialog's title.
    const QString title =
        how == u"export"_s ? u"Сохранить телефонную книгу"_s : u"Телефонная книга"_s;
    // The displayed list once Ян has been added.
    const QStringList expected{u"Андрей"_s, u"Борис"_s, u"Ян"_s};
    auto* status = bookControl<QLabel>(u"StatusBook"_s);
    // Lives until the test function returns, after runBook, so its lock or trigger lasts through
    // the whole book session.
    OtherConnection other;
    QVERIFY(hive == u"refusing"_s ? other.refuseValues() : other.lock());
    if (hive == u"kept"_s)
        m_book->setHiveWaitLimit(std::chrono::milliseconds(200));

    auto act = [&] {
        if (how == u"close button"_s) {
            QTest::mouseClick(bookControl(u"bClose"_s), Qt::LeftButton);
        } else if (how == u"Esc"_s) {
            QTest::keyClick(list(), Qt::Key_Escape);
        } else if (how == u"choice"_s) {
            list()->selectRow(0);
            QTest::keyClick(list(), Qt::Key_Return);
        } else {
            QTest::keyClick(list(), Qt::Key_F12);
        }
    };
    runBook([&] {
        // After a failed check the window must not be left waiting, or it could not be closed.
        const auto freeHive = qScopeGuard([&] {
            other.free();
            waitFor([&] { return list()->isEnabled(); });
        });
        whenOpen(m_editor, [&] {
            fillEditor(u"Ян"_s, u"9031234567"_s, Operator::Beeline, -1);
            QTest::mouseClick(editControl(u"bOK"_s), Qt::LeftButton);
        });
        QTest::keyClick(list(), Qt::Key_F2);
        QCOMPARE(listNames(), expected);
        act();
        // Right after the action the book is still open, whether it is waiting or has already
        // failed.
        QVERIFY(m_book->isVisible());

        // A refusing hive fails at once, so the waiting state is checked only for a lock.
        if (hive != u"refusing"_s) {
            // The list waits as it is: the commands are off, and a second close does nothing.
            QCOMPARE(status->text(), HiveBusyStatus);
            QVERIFY(!list()->isEnabled());
            QVERIFY(!bookControl(u"bClose"_s)->isEnabled());
            // A close while waiting is ignored.
            m_book->close();
            QVERIFY(m_book->isVisible());
        }
        // Once freed, closing actions finish and close the book. An export writes its file and
        // re-enables the list with an empty status.
        if (hive == u"freed"_s) {
            QVERIFY(other.free());
            if (how != u"export"_s) {
                QVERIFY(waitFor([&] { return !m_book->isVisible(); }));
                return;
            }
            QVERIFY(waitFor([&] { return QFile::exists(exported); }));
            QVERIFY(list()->isEnabled());
            QCOMPARE(status->text(), QString());
            QCOMPARE(m_prompts->errors, QStringList());
            m_book->close();
            return;
        }

        // A kept lock or a refusing hive produces exactly one error.
        QVERIFY(waitFor([&] { return !m_prompts->errors.isEmpty(); }));
        QCOMPARE(m_prompts->errors.size(), 1);
        const QString told = m_prompts->errors[0];
        if (hive == u"kept"_s)
            QCOMPARE(told, title + u": "_s + HiveBusyTooLong);
        else
            QVERIFY2(told.startsWith(title + u": Не удалось сохранить телефонную книгу: "_s) &&
                         told.contains(u"the file takes no values"_s) &&
                         told.endsWith(u"\nЗаписи остались в списке."_s),
                     qPrintable(told));
        QVERIFY(m_book->isVisible());
        // The status line says the book was not stored, and the list is back in use.
        QCOMPARE(status->text(), BookNotStoredStatus);
        QCOMPARE(listNames(), expected);
        QVERIFY(list()->isEnabled());
        if (hive == u"kept"_s)
            QCOMPARE(focusName(), u"MainList"_s);
        // Nothing was stored, no last selection was written, and no export file was created.
        QCOMPARE(storedNames(), storedBefore);
        QCOMPARE(RegReadString(bookKey(), u"BookLastNameSelect"_s), QString());
        QVERIFY(!QFile::exists(exported));

        // Once the hive takes changes again, closing stores the list.
        QVERIFY(other.free());
        QTest::mouseClick(bookControl(u"bClose"_s), Qt::LeftButton);
        QVERIFY(!m_book->isVisible());
    });
    QCOMPARE(storedNames(), expected);
    // Only a choice made while the lock was given up counts; a failed choice followed by a close
    // chooses nothing.
    const bool chosen = how == u"choice"_s && hive == u"freed"_s;
    QCOMPARE(m_selection.Chosen, chosen ? 1 : 0);
    QCOMPARE(RegReadString(bookKey(), u"BookLastNameSelect"_s), chosen ? u"Андрей"_s : QString());
    // The export holds the list as it was stored, the unsaved row with it.
    if (how == u"export"_s && hive == u"freed"_s) {
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read as CP1251, the export holds "Ян" as name2, its index in display order, so the file
        // holds the list as stored.
        QVERIFY(fromCp1251(file.readAll()).contains(u"\"name2\"=\"Ян\""_s));
    }
}

// The program's own answers: the real file dialogs with their titles, filter and modes, and the
// delete question.
void BookWindowsTest::book_fileDialogsAndDeleteBox()
{
    // The program's real prompts, not the scripted ones.
    const std::unique_ptr<BookPrompts> prompts = dialogBookPrompts();
    // An existing file with an upper-case suffix, chosen in the open dialog.
    const QString existing = m_dir.filePath(u"Старая.ZVRK"_s);
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    struct Seen
    {
        QString title;
        QStringList filters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        bool confirmsOverwrite = false;
        bool showsHidden = false;
        QString suffix;
    };
    // Scheduled at zero delay so it runs inside the file dialog's own loop; QTRY waits until the
    // dialog is the active modal widget. seen is captured by reference, and every caller's Seen
    // outlives the prompt call.
    auto answer = [this](Seen& seen, const QString& path) {
        QTimer::singleShot(0, m_owner.get(), [&seen, path] {
            QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // confirmsOverwrite is true unless DontConfirmOverwrite is set; showsHidden reads the
            // QDir::Hidden filter flag.
            seen = {dialog->windowTitle(),
                    dialog->nameFilters(),
                    dialog->acceptMode(),
                    dialog->fileMode(),
                    !dialog->testOption(QFileDialog::DontConfirmOverwrite),
                    dialog->filter().testFlag(QDir::Hidden),
                    dialog->defaultSuffix()};
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its own
        });
    };
    const QStringList filter{u"ZVRK Phone Book (*.zvrk)"_s};

    Seen load;
    answer(load, existing);
    QCOMPARE(prompts->fileToLoad(m_owner.get()), existing);
    QCOMPARE(load.title, u"Загрузить телефонную книгу"_s);
    QCOMPARE(load.filters, filter);
    QCOMPARE(load.mode, QFileDialog::AcceptOpen);
    // Loading only accepts a file that exists.
    QCOMPARE(load.fileMode, QFileDialog::ExistingFile);
    QVERIFY(load.showsHidden);
    // No default suffix: adding ".zvrk" is left to the book, as the export test shows.
    QCOMPARE(load.suffix, QString());

    Seen save;
    const QString fresh = m_dir.filePath(u"новая"_s);
    answer(save, fresh);
    QCOMPARE(prompts->fileToSave(m_owner.get()), fresh);
    QCOMPARE(save.title, u"Сохранить телефонную книгу"_s);
    QCOMPARE(save.filters, filter);
    QCOMPARE(save.mode, QFileDialog::AcceptSave);
    QVERIFY(save.confirmsOverwrite);
    QVERIFY(save.showsHidden);
    QCOMPARE(save.suffix, QString());

    QString question;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The same scheme for the delete question: the box is read, then answered No, so confirmDelete
    // must return false.
    QTimer::singleShot(0, m_owner.get(), [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        question = box->text();
        buttons = box->standardButtons();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!prompts->confirmDelete(m_owner.get()));
    QCOMPARE(question, u"Удалить запись?"_s);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(icon, QMessageBox::Question);
}

void BookWindowsTest::startSimulator()
{
    // The simulator runs once per test program; later calls reuse it.
    if (m_simulator.isRunning())
        return;
    QString error;
    // Starts the simulator program named by the ZOVRIK_GATESIM macro, and reports its error text
    // on failure.
    QVERIFY2(m_simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error), qPrintable(error));
}

// The real main window, reaching the simulator through the stored proxy setting, with the book
// window and the editor wired as the program wires them.
void BookWindowsTest::openMainWindow()
{
    startSimulator();
    // Made once; later rows reuse the window with whatever state the previous row left.
    if (m_window)
        return;
    // Written to the hive current at that moment, before TfmMain is made: a proxy on the local
    // host at the simulator's port.
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, u"127.0.0.1"_s);
    RegWriteString(ProxySettingsKey, u"proxyport"_s, QString::number(m_simulator.port()));
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
    m_window = std::make_unique<TfmMain>();
    // Wired as in init, but the book belongs to the main window and keeps its own prompts.
    auto* book = new TfmBook(m_window.get());
    book->setEditor(new TfmEdit(book));
    m_window->setBookWindow(book);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

QJsonObject BookWindowsTest::gatewayRecord(const QString& id)
{
    // The simulator's record for one gateway. An unknown id gives an empty object, whose pageLoads
    // reads 0.
    return m_simulator.state()[u"gateways"][id].toObject();
}

void BookWindowsTest::handOver_putsChosenEntryIntoMainWindow_data()
{
    QTest::addColumn<BookEntry>("entry"); // empty name: the book is closed without a choice
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("loaded"); // the gateway whose page loads; empty: none

    // Before each row TELE2 is chosen, the number is 9021234567 and the caption "(Прежний)".
    QTest::newRow("MegaFon Siberia, 16-character name")
        << BookEntry{u"Иван Петрович Ку"_s, u"+79231234567"_s, u"МегаФон - Сибирь"_s} << 2 << 6
        << u"9231234567"_s << u"(Иван Петрович Ку)"_s << u"megafon-siberia"_s;
    // A 17-character name shows its first 14 characters, "Александр Серг", followed by "...".
    QTest::newRow("MTS, 17-character name")
        << BookEntry{u"Александр Сергеев"_s, u"+79161234567"_s, u"МТС"_s} << 0 << -1
        << u"9161234567"_s << u"(Александр Серг...)"_s << u"mts"_s;
    // TELE2 is already chosen before this row, yet its page is still expected to load again.
    QTest::newRow("the operator chosen already, loaded again")
        << BookEntry{u"Оля"_s, u"+79521234567"_s, u"TELE2"_s} << 3 << -1 << u"9521234567"_s
        << u"(Оля)"_s << u"tele2"_s;
    // "Мегафон - Сибирь" with a lower-case "ф" is no book name, so the operator stays TELE2 (3)
    // and no page loads.
    QTest::newRow("no book name: number and caption only")
        << BookEntry{u"Ян"_s, u"+79231234567"_s, u"Мегафон - Сибирь"_s} << 3 << -1
        << u"9231234567"_s << u"(Ян)"_s << QString();
    // Closed with Esc, so every field keeps the value set before the row.
    QTest::newRow("closed without a choice")
        << BookEntry{} << 3 << -1 << u"9021234567"_s << u"(Прежний)"_s << QString();
}

void BookWindowsTest::handOver_putsChosenEntryIntoMainWindow()
{
    QFETCH(BookEntry, entry);
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, number);
    QFETCH(QString, caption);
    QFETCH(QString, loaded);

    openMainWindow();
    m_window->activateWindow(); // each test's owner window took the activation
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Clears the simulator's counters, so pageLoads counts only this row.
    QVERIFY(m_simulator.reset());
    auto* opList = mainControl<QComboBox>(u"OP"_s);
    auto* regions = mainControl<QComboBox>(u"AR_MEGAFON"_s);
    auto* tel = mainControl<QLineEdit>(u"TEL"_s);
    auto* nameLabel = mainControl<QLabel>(u"BookNameLabel"_s);
    auto* code = mainControl<QLineEdit>(u"COD"_s);
    // TELE2 chosen without its page: the lists are set as the window's handlers set them.
    opList->setCurrentIndex(Operator::Tele2);
    // Called by hand to run the operator list's handler, since setCurrentIndex alone does not.
    m_window->OPSelect();
    tel->setText(u"9021234567"_s);
    nameLabel->setText(u"(Прежний)"_s);
    // Focus starts in COD, so the check below shows where a choice moves it.
    code->setFocus();
    QTRY_COMPARE(focusName(), u"COD"_s);

    // Антон is always stored; a named entry is then stored as a second row, the second call
    // rewriting indices 0 and 1 and the count.
    storeBook({{u"Антон"_s, u"+79021111111"_s, u"TELE2"_s}});
    if (!entry.Name.isEmpty())
        storeBook({{u"Антон"_s, u"+79021111111"_s, u"TELE2"_s}, entry});
    auto* book = m_window->m_book;
    // Armed before the bBook click, because that click runs the book modally and returns only once
    // it closes.
    whenOpen(book, [&] {
        auto* bookList = book->findChild<QTableWidget*>(u"MainList"_s);
        if (entry.Name.isEmpty()) {
            // A selected row followed by Esc still closes the book without a choice.
            bookList->selectRow(0);
            QTest::keyClick(bookList, Qt::Key_Escape);
            return;
        }
        for (int row = 0; row < bookList->rowCount(); ++row)
            if (bookList->item(row, 0)->text() == entry.Name)
                bookList->selectRow(row);
        QTest::keyClick(bookList, Qt::Key_Return);
    });
    mainControl<QPushButton>(u"bBook"_s)->click();

    QCOMPARE(m_window->BookSelection.Chosen, entry.Name.isEmpty() ? 0 : 1);
    QCOMPARE(opList->currentIndex(), op);
    // The region list is visible only for MegaFon.
    QCOMPARE(regions->isVisible(), op == Operator::Megafon);
    QCOMPARE(regions->currentIndex(), region);
    QCOMPARE(tel->text(), number);
    QCOMPARE(nameLabel->text(), caption);
    QTRY_VERIFY(m_window->isActiveWindow());
    // A choice moves focus to MSG; a close without one leaves it in COD.
    QCOMPARE(focusName(), entry.Name.isEmpty() ? u"COD"_s : u"MSG"_s);

    if (loaded.isEmpty()) {
        // With nothing expected to load, no loading is active and neither gateway that could have
        // been reached counts a page load.
        QVERIFY(!m_window->WBLoading->isActive());
        for (const QString& id : {u"tele2"_s, u"megafon-siberia"_s})
            QCOMPARE(gatewayRecord(id)[u"pageLoads"].toInt(), 0);
        return;
    }
    // The region's page, and its captcha in the pane, fetched with that page's session.
    QVERIFY(m_window->WBLoading->isActive());
    auto* pic = mainControl<TEmbeddedWB>(u"PIC"_s);
    // Waits until the captcha address is known, PIC shows it and PIC is no longer busy.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->CaptchaUrl.isEmpty() &&
                                 pic->url() == QUrl(m_window->CaptchaUrl) && !pic->Busy(),
                             LoadTimeoutMs);
    const QJsonObject record = gatewayRecord(loaded);
    // One page load and one code fetch, the fetch made in the same session as the page.
    QCOMPARE(record[u"pageLoads"].toInt(), 1);
    QCOMPARE(record[u"codes"].toArray().size(), 1);
    QCOMPARE(record[u"codes"][0][u"session"].toString(), record[u"pageSessions"][0].toString());
    // The captcha address matches the pattern of the gateway for that operator and region.
    QVERIFY(m_window->CaptchaUrl.contains(findGateway(op, region)->captchaPattern(),
                                          Qt::CaseInsensitive));
    // Waits for the load to end so the next row starts with the window idle.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->WBLoading->isActive(), LoadTimeoutMs);
}

ZOVRIK_BROWSER_TEST_MAIN(BookWindowsTest)

#include "tst_bookwindows.moc"
