#include "widgets/dialogconventions.h"

#include "rules/centring.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

void centreOverOwner(QWidget* dialog)
{
    const QWidget* owner = dialog->parentWidget();
    if (!owner)
        return;
    // Before its first show a window has no frame yet: its size is the best guess of its frame's.
    dialog->move(centredOver(owner->window()->frameGeometry(), dialog->frameGeometry().size()));
}

void bringToFront(QWidget* window)
{
    window->raise();
    window->activateWindow();
}

void previewKeys(QWidget* form)
{
    form->installEventFilter(form);
    for (QWidget* control : form->findChildren<QWidget*>())
        control->installEventFilter(form);
}

QChar typedCharacter(const QKeyEvent* event)
{
    if (event->text().isEmpty() || event->key() == Qt::Key_Delete ||
        event->key() == Qt::Key_Backtab)
        return {};
    return event->text().front();
}

bool enterOrEscapeInField(QChar key, QLineEdit* field, QWidget* next)
{
    if (key == EnterKey) {
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key == EscapeKey) {
        field->clear();
        return true;
    }
    return false;
}
