// Input checks of the main window: the status line, the number check, the message counter and
// limit, the keys of the input fields, the reactions to a choice in the lists and the recording
// of the last focused field.

#include "app/mainwindow.h"
#include "rules/catalogue.h"
#include "rules/messagelength.h"
#include "rules/numbercheck.h"
#include "ui_mainwindow.h"
#include "widgets/accessibility.h"
#include "widgets/dialogconventions.h"
#include "widgets/digitfield.h"
#include "widgets/regionlist.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {

// Exit: the focus went to another control of the same window. A popup of the control's own (the
// list of a combo box) or a switch to another window takes the focus for a while without that,
// and a focus that goes nowhere (the window is closing) is no move either.
bool isExit(const QWidget* control, const QFocusEvent* event)
{
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return false;
    const QWidget* next = QApplication::focusWidget();
    return next && next != control && next->window() == control->window();
}

QString hintOf(const Gateway* gateway)
{
    return gateway ? gateway->hint : QString();
}

} // namespace

void TfmMain::connectInputChecks()
{
    for (QWidget* control : std::initializer_list<QWidget*>{ui->OP, ui->AR_MEGAFON, ui->TEL,
                                                            ui->MSG, ui->COD, ui->SEND})
        control->installEventFilter(this);
    connect(ui->OP, &QComboBox::activated, this, &TfmMain::OPSelect);
    connect(ui->AR_MEGAFON, &QComboBox::activated, this, &TfmMain::AR_MEGAFONSelect);
    connect(ui->TEL, &QLineEdit::textChanged, this, &TfmMain::TELChange);
    connect(ui->MSG, &QPlainTextEdit::textChanged, this, &TfmMain::MSGChange);
    connect(ui->CLEAR_MSG, &QToolButton::clicked, this, &TfmMain::CLEAR_MSGClick);
    // Enter on the focused send button clicks it, as in a dialog.
    ui->SEND->setAutoDefault(true);
    keepEditingKeys(ui->TEL, numberFromPastedText);
}

// The window filters its own controls: once its destruction has begun, the filter called is
// QWidget's again, so no handler runs on a half-destroyed window.
bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        controlEnter(watched);
        break;
    case QEvent::FocusOut:
        if (isExit(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)))
            controlExit(watched);
        break;
    case QEvent::KeyPress:
        if (const QChar key = typedCharacter(static_cast<QKeyEvent*>(event));
            !key.isNull() && controlKeyPress(watched, key))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // the second press of a double click
        if (watched == ui->NEWPIC)
            NEWPICMouseDown();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// OPEnter to SENDEnter: the value of LastFocus is the field's place in this list. Whatever
// brought the focus, the field holds it now.
void TfmMain::controlEnter(QObject* control)
{
    const QObject* fields[] = {ui->OP, ui->AR_MEGAFON, ui->TEL, ui->MSG, ui->COD, ui->SEND};
    for (int i = 0; i < int(std::size(fields)); ++i)
        if (fields[i] == control)
            LastFocus = i;
}

void TfmMain::controlExit(QObject* control)
{
    if (control == ui->OP)
        OPExit();
    else if (control == ui->AR_MEGAFON)
        AR_MEGAFONExit();
    else if (control == ui->TEL)
        TELExit();
    else if (control == ui->MSG)
        MSGExit();
    else if (control == ui->COD)
        CODExit();
}

bool TfmMain::controlKeyPress(QObject* control, QChar key)
{
    if (control == ui->OP)
        return OPKeyPress(key);
    if (control == ui->AR_MEGAFON)
        return AR_MEGAFONKeyPress(key);
    if (control == ui->TEL)
        return TELKeyPress(key);
    if (control == ui->COD)
        return CODKeyPress(key);
    return false; // the message field takes every key: Enter starts a new line
}

void TfmMain::ShowStatus(int kind, const QString& text)
{
    showOnStatusLine(ui->STATUS, text);
    QColor colour;
    switch (kind) {
    case StatusNormal:
        colour = QGuiApplication::palette().color(QPalette::WindowText);
        break;
    case StatusSuccess:
        colour = Qt::blue;
        break;
    case StatusError:
        colour = Qt::red;
        break;
    default:
        return;
    }
    QPalette palette = ui->STATUS->palette();
    palette.setColor(QPalette::WindowText, colour);
    ui->STATUS->setPalette(palette);
}

bool TfmMain::CheckNumber(bool moveFocus)
{
    const NumberCheck check =
        checkNumber(ui->OP->currentIndex(), ui->AR_MEGAFON->currentIndex(), ui->TEL->text());
    if (check.passed()) {
        ShowStatus(StatusNormal, {});
        return true;
    }
    ShowStatus(StatusError, check.failure);
    if (moveFocus) {
        switch (check.field) {
        case NumberCheck::Field::OperatorList:
            ui->OP->setFocus(Qt::OtherFocusReason);
            break;
        case NumberCheck::Field::RegionList:
            ui->AR_MEGAFON->setFocus(Qt::OtherFocusReason);
            break;
        case NumberCheck::Field::Number:
            focusAtEnd(ui->TEL);
            break;
        case NumberCheck::Field::None:
            break;
        }
    }
    return false;
}

void TfmMain::focusAtEnd(QLineEdit* field)
{
    field->setFocus(Qt::OtherFocusReason);
    field->end(false);
}

void TfmMain::OPSelect()
{
    const int op = ui->OP->currentIndex();
    showRegionsOf(op, ui->AR_MEGAFON, ui->AR_MEGAFON_LABEL);
    // MegaFon has no hint of its own: its regions have.
    ui->TELHint->setPlainText(hintOf(findGateway(op, -1)));
}

void TfmMain::AR_MEGAFONSelect()
{
    ui->TELHint->setPlainText(
        hintOf(findGateway(ui->OP->currentIndex(), ui->AR_MEGAFON->currentIndex())));
}

bool TfmMain::OPKeyPress(QChar key)
{
    if (key != EnterKey)
        return false;
    if (hasRegions(ui->OP->currentIndex()))
        ui->AR_MEGAFON->setFocus(Qt::TabFocusReason);
    else
        ui->TEL->setFocus(Qt::TabFocusReason);
    return true;
}

bool TfmMain::AR_MEGAFONKeyPress(QChar key)
{
    if (key != EnterKey)
        return false;
    ui->TEL->setFocus(Qt::TabFocusReason);
    return true;
}

// Typed input stays ten digits (the field holds at most ten characters). A number put in by the
// context menu's paste or by the book is not filtered.
bool TfmMain::TELKeyPress(QChar key)
{
    return enterOrEscapeInField(key, ui->TEL, ui->MSG) || !digitFieldTakes(key);
}

// The code is whatever the picture shows: nothing typed is dropped.
bool TfmMain::CODKeyPress(QChar key)
{
    return enterOrEscapeInField(key, ui->COD, ui->SEND);
}

void TfmMain::TELExit()
{
    if (CheckNumber(false))
        LoadCaptcha();
}

void TfmMain::MSGExit()
{
    LoadCaptcha();
    const QString text = ui->MSG->toPlainText();
    if (text.isEmpty()) {
        ShowStatus(StatusError, u"Поле сообщения не может быть пустым."_s);
        ui->CharLimit->hide();
        return;
    }
    if (messageLength(text) > MaxMsgLen) {
        ui->CharLimit->show();
        ShowStatus(StatusError, u"Максимальная длина сообщения: %1 символов."_s.arg(MaxMsgLen));
    } else {
        ui->CharLimit->hide();
        ShowStatus(StatusNormal, {});
    }
}

void TfmMain::CODExit()
{
    if (ui->COD->text().isEmpty())
        ShowStatus(StatusError, u"Не введен защитный код."_s);
    else
        ShowStatus(StatusNormal, {});
}

// Never writes the status line: it only counts.
void TfmMain::MSGChange()
{
    const qsizetype length = messageLength(ui->MSG->toPlainText());
    ui->CharNum->setText(u"Символов: "_s + QString::number(length));
    ui->CharMax->setText(u"Максимум: "_s + QString::number(MaxMsgLen));
    if (length <= MaxMsgLen)
        ui->CharLimit->hide();
    // Over the limit the warning shows for every chosen gateway, TELE2 included, as it does when
    // the message is left or sent; users expect it while typing on any gateway. With no gateway
    // chosen (no operator, or MegaFon without a region) it stays as it was.
    else if (findGateway(ui->OP->currentIndex(), ui->AR_MEGAFON->currentIndex()))
        ui->CharLimit->show();
}

// Every change of the number, typed or set, removes the name of the book entry.
void TfmMain::TELChange()
{
    ui->BookNameLabel->clear();
}

// Emptying the memo runs MSGChange through its change signal, also when it was empty already.
void TfmMain::CLEAR_MSGClick()
{
    ui->MSG->clear();
}
