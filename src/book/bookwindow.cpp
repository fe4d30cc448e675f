// The address book window: its showing and closing with the load and store of the book, the
// commands of its buttons and keys, and the choice of an entry.

#include "book/bookwindow.h"

#include "book/bookprompts.h"
#include "book/editwindow.h"
#include "rules/bookchoice.h"
#include "rules/bookselection.h"
#include "rules/bookstore.h"
#include "rules/exchange.h"
#include "rules/registry.h"
#include "ui_bookwindow.h"
#include "widgets/accessibility.h"
#include "widgets/arialfont.h"
#include "widgets/dialogconventions.h"
#include "widgets/offthread.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QShowEvent>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

enum Column { NameColumn, PhoneColumn, OperatorColumn };

QString bookKey()
{
    return QString::fromUtf16(BookKey);
}

// Repainting stops while the list is refilled and resumes however the refill ends.
class FrozenList
{
public:
    explicit FrozenList(QWidget* list) : m_list(list) { m_list->setUpdatesEnabled(false); }
    ~FrozenList() { m_list->setUpdatesEnabled(true); }
    FrozenList(const FrozenList&) = delete;
    FrozenList& operator=(const FrozenList&) = delete;

private:
    QWidget* m_list;
};

} // namespace

TfmBook::TfmBook(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmBook>()), m_prompts(dialogBookPrompts()),
      m_hiveWrite(new PatientWrite(this))
{
    ui->setupUi(this);
    applyDesign();
    connect(m_hiveWrite, &PatientWrite::waiting, this, &TfmBook::showWaiting);
    connect(ui->bClose, &QPushButton::clicked, this, &TfmBook::bCloseClick);
    connect(ui->bSelect, &QPushButton::clicked, this, &TfmBook::bSelectClick);
    connect(ui->bNew, &QPushButton::clicked, this, &TfmBook::bNewClick);
    connect(ui->bEdit, &QPushButton::clicked, this, &TfmBook::bEditClick);
    connect(ui->bDelete, &QPushButton::clicked, this, &TfmBook::bDeleteClick);
    connect(ui->bImport, &QPushButton::clicked, this, &TfmBook::bImportClick);
    connect(ui->bExport, &QPushButton::clicked, this, &TfmBook::bExportClick);
    // MainListDblClick: a double click on a row, the same as the select button.
    connect(ui->MainList, &QTableWidget::doubleClicked, this, &TfmBook::bSelectClick);
    ui->MainList->setAccessibleName(windowTitle());
    previewKeys(this);
}

TfmBook::~TfmBook() = default;

void TfmBook::setEditor(TfmEdit* editor)
{
    m_editor = editor;
}

void TfmBook::setSelectionRecord(TBookSelection* selection)
{
    m_selection = selection;
}

void TfmBook::setPrompts(std::unique_ptr<BookPrompts> prompts)
{
    m_prompts = std::move(prompts);
}

void TfmBook::setHiveWaitLimit(std::chrono::milliseconds limit)
{
    m_hiveWrite->setLimit(limit);
}

void TfmBook::applyDesign()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(482, 361);
    for (QPushButton* button : {ui->bSelect, ui->bClose}) {
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
    }

    QTableWidget* list = ui->MainList;
    list->setFont(arialFont(13));
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->horizontalHeader()->setSectionsClickable(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The selection stays as visible when the list has lost the focus.
    QPalette palette = list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list->setPalette(palette);
    makeStatusLine(ui->StatusBook);
}

void TfmBook::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmBook::FormShow()
{
    centreOverOwner(this);
    ui->StatusBook->clear();
    QTableWidget* list = ui->MainList;
    list->setHorizontalHeaderLabels({u"Имя"_s, u"Номер"_s, u"Оператор"_s});
    list->setColumnWidth(NameColumn, 160);
    list->setColumnWidth(PhoneColumn, 105);
    list->setColumnWidth(OperatorColumn, 170);
    {
        FrozenList frozen(list);
        showEntries(LoadBook());
        restoreLastSelection();
    }
    bringToFront(this);
}

// The row chosen last time, as long as its name and number are unchanged.
void TfmBook::restoreLastSelection()
{
    const QString name = RegReadString(bookKey(), u"BookLastNameSelect"_s);
    const QString number = RegReadString(bookKey(), u"BookLastTelSelect"_s);
    for (int row = 0; row < ui->MainList->rowCount(); ++row) {
        const BookEntry entry = entryAt(row);
        if (entry.Name == name && numberOfPhone(entry.Phone) == number) {
            selectRow(row);
            ui->MainList->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// A close asked for again while the book waits for the hive is the one already under way.
void TfmBook::done(int result)
{
    if (m_hiveWrite->isWaiting())
        return;
    if (isVisible())
        FormCloseQuery(result);
    else
        QDialog::done(result);
}

// Stores the book, with the entry being chosen, and closes once it is stored. A hive that stays
// locked or refuses keeps the window open with its list, and nothing is chosen.
void TfmBook::FormCloseQuery(int result)
{
    const std::optional<BookEntry> choice = std::exchange(m_choice, std::nullopt);
    writeToHive(
        [list = entries(), choice] {
            if (choice) {
                RegWriteString(bookKey(), u"BookLastNameSelect"_s, choice->Name);
                RegWriteString(bookKey(), u"BookLastTelSelect"_s, numberOfPhone(choice->Phone));
            }
            SaveBook(list);
        },
        windowTitle(),
        [this, choice, result] {
            if (choice)
                *m_selection = selectionOf(*choice);
            QDialog::done(result);
        });
}

void TfmBook::bCloseClick()
{
    close();
}

// The number and the operator go over as they are: the main window checks them itself. The close
// stores the choice with the book.
void TfmBook::bSelectClick()
{
    const int row = selectedRow();
    if (row < 0 || !m_selection)
        return;
    m_choice = entryAt(row);
    close();
}

// A new row goes to the end, unsorted, and the selection stays where it was.
void TfmBook::bNewClick()
{
    m_editor->EditAccepted = 0;
    m_editor->openAdd();
    if (m_editor->EditAccepted == 1) {
        const int row = ui->MainList->rowCount();
        ui->MainList->insertRow(row);
        setRow(row, entryOf(m_editor->nameText(), m_editor->numberText(), m_editor->operatorIndex(),
                            m_editor->regionIndex()));
    }
    bringToFront(this);
}

// An operator text that names no gateway opens the editor with no operator chosen.
void TfmBook::bEditClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const BookEntry entry = entryAt(row);
    const BookGateway gateway = bookGatewayOf(entry.Operator);
    m_editor->EditAccepted = 0;
    m_editor->openEdit(entry.Name, numberOfPhone(entry.Phone), gateway.operatorIndex,
                       gateway.regionIndex);
    if (m_editor->EditAccepted == 1)
        setRow(row, entryOf(m_editor->nameText(), m_editor->numberText(), m_editor->operatorIndex(),
                            m_editor->regionIndex()));
    bringToFront(this);
}

// The selection goes to the row that moved up into the deleted one's place, or to the last row
// when the deleted one was the last.
void TfmBook::bDeleteClick()
{
    const int row = selectedRow();
    if (row < 0 || !m_prompts->confirmDelete(this))
        return;
    ui->MainList->removeRow(row);
    const int rows = ui->MainList->rowCount();
    selectRow(rows == 0 ? -1 : std::min(row, rows - 1));
}

// Whatever the list holds that was not stored yet is replaced by the merged book. The file is
// read away from this thread, so that the window keeps painting through the seconds a big one
// takes; the merge, bounded by the reader, stays here with the hive.
void TfmBook::bImportClick()
{
    const QString fileName = m_prompts->fileToLoad(this);
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QString error;
    std::optional<RegFile::Document> document;
    runOffThread([&] { document = readBookFile(fileName, &error); });
    if (document && mergeBookFile(*document, &error)) {
        FrozenList frozen(ui->MainList);
        showEntries(LoadBook());
        selectRow(ui->MainList->rowCount() > 0 ? 0 : -1);
    } else {
        m_prompts->showError(this, QString::fromUtf16(LoadBookTitle), error);
    }
    bringToFront(this);
}

// The save dialog asked before replacing the name chosen; a name with ".zvrk" appended is asked
// about here.
void TfmBook::bExportClick()
{
    const QString chosen = m_prompts->fileToSave(this);
    if (chosen.isEmpty())
        return;
    const QString target = exchangeFileName(chosen);
    if (target != chosen && QFileInfo::exists(target) && !m_prompts->confirmReplace(this, target))
        return;
    // The export reads the key under the lock the save took: the file holds the book just stored,
    // and the export waits for no lock of its own.
    auto exportError = std::make_shared<QString>();
    writeToHive(
        [list = entries(), target, exportError] {
            SaveBook(list);
            ExportBook(target, exportError.get());
        },
        QString::fromUtf16(SaveBookTitle),
        [this, exportError] {
            if (!exportError->isEmpty())
                m_prompts->showError(this, QString::fromUtf16(SaveBookTitle), *exportError);
            bringToFront(this);
        });
}

bool TfmBook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // FormKeyPress: Esc anywhere is the close button.
    if (typedCharacter(key) == EscapeKey) {
        ui->bClose->click();
        return true;
    }
    return watched == ui->MainList && MainListKeyDown(key->key());
}

// Shift, Ctrl and Alt are not looked at.
bool TfmBook::MainListKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        bSelectClick();
        return true;
    case Qt::Key_Delete:
    case Qt::Key_F8:
        bDeleteClick();
        return true;
    case Qt::Key_F2:
        bNewClick();
        return true;
    case Qt::Key_F3:
        bEditClick();
        return true;
    case Qt::Key_F11:
        bImportClick();
        return true;
    case Qt::Key_F12:
        bExportClick();
        return true;
    default:
        return false;
    }
}

void TfmBook::showEntries(const QList<BookEntry>& entries)
{
    ui->MainList->clearSelection();
    ui->MainList->setRowCount(int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row)
        setRow(row, entries[row]);
}

QList<BookEntry> TfmBook::entries() const
{
    QList<BookEntry> result;
    for (int row = 0; row < ui->MainList->rowCount(); ++row)
        result << entryAt(row);
    return result;
}

BookEntry TfmBook::entryAt(int row) const
{
    auto text = [this, row](int column) {
        const QTableWidgetItem* item = ui->MainList->item(row, column);
        return item ? item->text() : QString();
    };
    return {text(NameColumn), text(PhoneColumn), text(OperatorColumn)};
}

void TfmBook::setRow(int row, const BookEntry& entry)
{
    const QString texts[] = {entry.Name, entry.Phone, entry.Operator};
    for (int column = NameColumn; column <= OperatorColumn; ++column) {
        if (QTableWidgetItem* item = ui->MainList->item(row, column))
            item->setText(texts[column]);
        else
            ui->MainList->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

int TfmBook::selectedRow() const
{
    const QModelIndexList rows = ui->MainList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void TfmBook::selectRow(int row)
{
    QItemSelectionModel* selection = ui->MainList->selectionModel();
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = ui->MainList->model()->index(row, NameColumn);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->MainList->scrollTo(index);
}
