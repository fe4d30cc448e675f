#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class BookPrompts;
class TfmEdit;
struct BookEntry;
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

    // Every way of closing ends here (the close button, Esc, a choice, the window's close box):
    // the close request, which stores the book and never refuses.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // The form's keys first (Esc), then the list's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesign();
    void FormShow();
    void restoreLastSelection();
    void FormCloseQuery();
    void bCloseClick();
    void bSelectClick();
    void bNewClick();
    void bEditClick();
    void bDeleteClick();
    void bImportClick();
    void bExportClick();
    // KeyDown of the list: true when the key was a command.
    bool MainListKeyDown(int key);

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
};
