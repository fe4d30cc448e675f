#pragma once

#include "book/patientwrite.h"
#include "rules/bookstore.h"

#include <QDialog>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BookPrompts;
class TfmEdit;
struct TBookSelection;

namespace Ui {
class fmBook;
}

// The address book window, opened modally from the main window. It loads the stored book each
// time it is shown and stores its list each time it closes; in between, additions, changes and
// deletions live in its list only. Choosing an entry hands it over to the main window.
class TfmBook : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBook(QWidget* parent = nullptr);
    ~TfmBook() override;

    // The entry editor that adds and changes entries; modal over this window.
    void setEditor(TfmEdit* editor);
    // The record a chosen entry is handed over in; the main window's.
    void setSelectionRecord(TBookSelection* selection);
    // Who answers the delete question and the file dialogs: the platform's boxes at first.
    void setPrompts(std::unique_ptr<BookPrompts> prompts);
    // How long the close and the export wait for a settings hive another process keeps locked.
    void setHiveWaitLimit(std::chrono::milliseconds limit);

    // Every way of closing ends here (the close button, Esc, a choice, the window's close box):
    // the close request, which stores the book and closes once it is stored.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // The form's keys first (Esc), then the list's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesign();
    void FormShow();
    void restoreLastSelection();
    void FormCloseQuery(int result);
    void bCloseClick();
    void bSelectClick();
    void bNewClick();
    void bEditClick();
    void bDeleteClick();
    void bImportClick();
    void bExportClick();
    // KeyDown of the list: true when the key was a command.
    bool MainListKeyDown(int key);

    // Makes the change to the hive (the list stored, and more), then runs `then`. While another
    // process keeps the hive locked, the window waits with its commands off and says so on its
    // status line. When the hive stays locked or refuses, the list stays as it is and the user is
    // told in a box titled `title`.
    void writeToHive(PatientWrite::Change change, const QString& title, std::function<void()> then);
    void showWaiting();
    void endWaiting();
    void showWriteFailure(PatientWrite::Outcome outcome, const QString& error,
                          const QString& title);

    // The list holds the working copy of the book, in display order.
    void showEntries(const QList<BookEntry>& entries);
    QList<BookEntry> entries() const;
    BookEntry entryAt(int row) const;
    void setRow(int row, const BookEntry& entry);
    int selectedRow() const; // -1 when none
    void selectRow(int row); // -1 selects none

    std::unique_ptr<Ui::fmBook> ui;
    TfmEdit* m_editor = nullptr;
    TBookSelection* m_selection = nullptr;
    std::unique_ptr<BookPrompts> m_prompts;
    PatientWrite* m_hiveWrite;
    // The entry being chosen, handed over once the close has stored the book.
    std::optional<BookEntry> m_choice;
};
