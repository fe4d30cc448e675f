// The book window's changes to the settings hive, which another process may keep locked for a
// while: the window waits, says so, and keeps its list when the hive will not take it.

#include "book/bookprompts.h"
#include "book/bookwindow.h"
#include "ui_bookwindow.h"
#include "widgets/accessibility.h"

using namespace Qt::StringLiterals;

namespace {

const QString WaitingStatus = u"Файл настроек занят, ждите..."_s;
const QString NotStoredStatus = u"Книга не сохранена."_s;
const QString StillBusyMessage =
    u"Не удалось сохранить телефонную книгу: файл настроек слишком долго занят другой "
    u"программой. Записи остались в списке; повторите, когда та программа закончит работу."_s;
const QString RefusedMessage =
    u"Не удалось сохранить телефонную книгу: %1\nЗаписи остались в списке."_s;

// The commands and the list, off while a change waits: the list stays the one being stored.
void enableCommands(Ui::fmBook& ui, bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{ui.Panel1, ui.bSelect, ui.bClose})
        control->setEnabled(enabled);
}

} // namespace

void TfmBook::writeToHive(PatientWrite::Change change, const QString& title,
                          std::function<void()> then)
{
    m_hiveWrite->start(std::move(change),
                       [this, title, then](PatientWrite::Outcome outcome, const QString& error) {
                           // Before anything else runs: `then` may close the window.
                           endWaiting();
                           if (outcome == PatientWrite::Outcome::Written)
                               then();
                           else
                               showWriteFailure(outcome, error, title);
                       });
}

void TfmBook::showWaiting()
{
    enableCommands(*ui, false);
    showOnStatusLine(ui->StatusBook, WaitingStatus);
}

void TfmBook::endWaiting()
{
    if (ui->Panel1->isEnabled())
        return;
    enableCommands(*ui, true);
    ui->MainList->setFocus(Qt::OtherFocusReason);
    ui->StatusBook->clear();
}

void TfmBook::showWriteFailure(PatientWrite::Outcome outcome, const QString& error,
                               const QString& title)
{
    showOnStatusLine(ui->StatusBook, NotStoredStatus);
    m_prompts->showError(this, title,
                         outcome == PatientWrite::Outcome::StillBusy ? StillBusyMessage
                                                                     : RefusedMessage.arg(error));
}
