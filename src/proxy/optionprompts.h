#pragma once

#include <QString>

#include <memory>

class QWidget;

// Everything the proxy settings dialog asks the user in a box of its own. The program asks with
// the platform's boxes; tests put their answers in its place.
class OptionPrompts
{
public:
    virtual ~OptionPrompts() = default;

    // A save question with Yes and No: true for Yes.
    virtual bool confirm(QWidget* parent, const QString& question) = 0;
    // "Введите текущий пароль:": the answer, empty when cancelled.
    virtual QString currentPassword(QWidget* parent) = 0;
    // "Неверный пароль!" with one OK button.
    virtual void wrongPassword(QWidget* parent) = 0;
};

// Asks with message and input boxes.
std::unique_ptr<OptionPrompts> dialogOptionPrompts();
