/*
 * Gives a QLineEdit the usual editing shortcuts through an event filter that the field itself
 * owns. Each KeyPress is matched against the standard key sequences and handled by calling the
 * field's own edit methods; anything that matches none passes on to the field. When a paste
 * function is given, paste from the keys and from the context menu both send the clipboard's text
 * through it before inserting. Without one, the keys use the field's own paste and the context
 * menu is left to the field. keepEditingKeys only creates the filter, and the field's parenting
 * keeps it alive.
 */
#include "widgets/digitfield.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

class EditingKeys : public QObject
{
public:
    // Parented to the field, so it is destroyed with the field and needs no other owner.
    EditingKeys(QLineEdit* field, std::function<QString(const QString&)> pasted)
        : QObject(field), m_field(field), m_pasted(std::move(pasted))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            return editingKey(static_cast<QKeyEvent*>(event));
        // The menu is taken over only when there is a paste function; returning true keeps the
        // field from opening its own menu as well.
        if (event->type() == QEvent::ContextMenu && m_pasted) {
            contextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        return false;
    }

private:
    bool editingKey(const QKeyEvent* key)
    {
        if (key->matches(QKeySequence::SelectAll))
            m_field->selectAll();
        else if (key->matches(QKeySequence::Copy))
            m_field->copy();
        else if (key->matches(QKeySequence::Cut))
            m_field->cut();
        else if (key->matches(QKeySequence::Paste))
            paste();
        else if (key->matches(QKeySequence::Undo))
            m_field->undo();
        else if (key->matches(QKeySequence::Redo))
            m_field->redo();
        else
            return false;
        // A handled shortcut is consumed, so the field's own key handling, which would drop its
        // control character, never sees it.
        return true;
    }

    void paste()
    {
        if (!m_pasted)
            return m_field->paste();
        // A read-only field takes no converted paste; insert replaces any selected text with the
        // converted clipboard text.
        if (!m_field->isReadOnly())
            m_field->insert(m_pasted(QGuiApplication::clipboard()->text()));
    }

    // The field's own menu, with its paste going the same way as the keys'. The menu's paste is
    // known by the key its text shows, whatever the language.
    void contextMenu(const QPoint& where)
    {
        QMenu* menu = m_field->createStandardContextMenu();
        const QString pasteKey =
            QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            // Menu texts carry their shortcut after a tab, as in "&Paste\tCtrl+V"; section(u'\t',
            // 1) takes what follows the tab and compares it with the native text of the platform's
            // paste key.
            if (action->text().section(u'\t', 1) != pasteKey)
                continue;
            // Dropping the action's connections to the field removes the field's own paste slot,
            // so only the converted paste runs when it is triggered.
            action->disconnect(m_field);
            connect(action, &QAction::triggered, this, &EditingKeys::paste);
        }
        // Nothing else holds the menu, so it deletes itself once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(where);
    }

    QLineEdit* m_field;
    std::function<QString(const QString&)> m_pasted;
};

} // namespace

void keepEditingKeys(QLineEdit* field, std::function<QString(const QString&)> pasted)
{
    new EditingKeys(field, std::move(pasted));
}
