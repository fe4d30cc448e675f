#pragma once

#include <QString>

#include <memory>

class QWidget;

// Everything the book window asks the user in a box or a file dialog of its own. The program
// asks with the platform's boxes; tests put their answers in its place.
class BookPrompts
{
public:
    virtual ~BookPrompts() = default;

    // "Удалить запись?": true for Yes.
    virtual bool confirmDelete(QWidget* parent) = 0;
    // The open dialog of the load command: an existing file, or empty when cancelled.
    virtual QString fileToLoad(QWidget* parent) = 0;
    // The save dialog of the save command, which asks itself before an existing file of the
    // chosen name is replaced: the chosen name, or empty when cancelled.
    virtual QString fileToSave(QWidget* parent) = 0;
    // The export writes to another name than the one chosen (".zvrk" appended) and a file of
    // that name exists: true to replace it.
    virtual bool confirmReplace(QWidget* parent, const QString& fileName) = 0;
    // A load or save that failed, told in a box with the command's title.
    virtual void showError(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The titles of the two file dialogs, which are also those of their error boxes.
inline constexpr char16_t LoadBookTitle[] = u"Загрузить телефонную книгу";
inline constexpr char16_t SaveBookTitle[] = u"Сохранить телефонную книгу";

// Asks with message boxes and the file dialogs.
std::unique_ptr<BookPrompts> dialogBookPrompts();
