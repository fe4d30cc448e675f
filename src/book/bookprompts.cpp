/*
 * Gives the book window its real prompts: Qt message boxes for the delete and replace questions
 * and for failures, and Qt's own file dialog for loading and saving, both of which go through one
 * helper that differs only in its accept and file modes. dialogBookPrompts hands out a new
 * implementation, which the window then owns through the BookPrompts interface and which tests can
 * swap for their own answers.
 */
#include "book/bookprompts.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

// Qt's own file dialog: its filter ignores the case of names, so "*.zvrk" finds .ZVRK and .Zvrk
// files as the Windows pattern does, and it can be told to show hidden files, which the
// desktops' native dialogs cannot.
QString askFileName(QWidget* parent, const QString& title, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(mode == QFileDialog::AcceptOpen ? u"LoadBookDialog"_s
                                                         : u"SaveBookDialog"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // An open accepts only a file that exists; a save also takes a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(u"ZVRK Phone Book (*.zvrk)"_s);
    // Hidden is added to the dialog's current filter, so hidden files are listed alongside the
    // ones it already shows.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    // A cancel, or an accept with nothing selected, gives an empty name, which the callers take as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

class DialogBookPrompts : public BookPrompts
{
public:
    bool confirmDelete(QWidget* parent) override
    {
        // Yes is the default button here, so Enter confirms the delete.
        return QMessageBox::question(parent, u"Подтверждение"_s, u"Удалить запись?"_s,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    }

    QString fileToLoad(QWidget* parent) override
    {
        return askFileName(parent, QString::fromUtf16(LoadBookTitle), QFileDialog::AcceptOpen);
    }

    QString fileToSave(QWidget* parent) override
    {
        return askFileName(parent, QString::fromUtf16(SaveBookTitle), QFileDialog::AcceptSave);
    }

    bool confirmReplace(QWidget* parent, const QString& fileName) override
    {
        // The path is shown with the platform's separators, for example backslashes on Windows.
        const QString text =
            u"Файл %1 уже существует.\nЗаменить его?"_s.arg(QDir::toNativeSeparators(fileName));
        // No is the default button here, so Enter keeps the existing file.
        return QMessageBox::question(parent, QString::fromUtf16(SaveBookTitle), text,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }

    void showError(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::warning(parent, title, text);
    }
};

} // namespace

std::unique_ptr<BookPrompts> dialogBookPrompts()
{
    return std::make_unique<DialogBookPrompts>();
}
