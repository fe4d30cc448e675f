/*
 * Answers the proxy settings dialog's questions with the platform's own boxes: a Yes/No message
 * box for save questions, a plain text input for the current password, and a critical box for a
 * wrong one. dialogOptionPrompts hands out a new instance, which the caller owns.
 */
#include "proxy/optionprompts.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

class DialogOptionPrompts : public OptionPrompts
{
public:
    bool confirm(QWidget* parent, const QString& question) override
    {
        // Yes is the default button; any answer other than Yes, closing the box included, gives
        // false.
        return QMessageBox::question(parent, u"Подтверждение"_s, question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    }

    QString currentPassword(QWidget* parent) override
    {
        // The answer is typed in clear, as the question always was; it is only compared.
        return QInputDialog::getText(parent, u"Ввод пароля"_s, u"Введите текущий пароль:"_s,
                                     QLineEdit::Normal);
    }

    void wrongPassword(QWidget* parent) override
    {
        QMessageBox::critical(parent, u"Ошибка"_s, u"Неверный пароль!"_s);
    }
};

} // namespace

std::unique_ptr<OptionPrompts> dialogOptionPrompts()
{
    return std::make_unique<DialogOptionPrompts>();
}
