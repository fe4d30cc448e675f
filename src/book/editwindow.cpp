// The entry editor: its two modes, the effects of a choice in its lists, its keys and the check
// of its fields before it accepts them.

#include "book/editwindow.h"

#include "rules/catalogue.h"
#include "rules/entrycheck.h"
#include "rules/numbercheck.h"
#include "ui_editwindow.h"
#include "widgets/accessibility.h"
#include "widgets/arialfont.h"
#include "widgets/dialogconventions.h"
#include "widgets/digitfield.h"
#include "widgets/regionlist.h"

#include <QKeyEvent>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace {

// No gateway found gives an empty hint, which clears the hint box.
QString hintOf(const Gateway* gateway)
{
    return gateway ? gateway->hint : QString();
}

} // namespace

TfmEdit::TfmEdit(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmEdit>())
{
    ui->setupUi(this);
    applyDesign();
    // activated is emitted only for the user's own choice, not for setCurrentIndex, so openAdd and
    // openEdit apply the effects themselves.
    connect(ui->OPEdit, &QComboBox::activated, this, &TfmEdit::OPEditSelect);
    connect(ui->AR_MEGAFON_Edit, &QComboBox::activated, this, &TfmEdit::AR_MEGAFON_EditSelect);
    connect(ui->bOK, &QPushButton::clicked, this, &TfmEdit::bOKClick);
    connect(ui->bCancel, &QPushButton::clicked, this, &TfmEdit::bCancelClick);
    previewKeys(this);
    keepEditingKeys(ui->TelEdit, numberFromPastedText);
}

TfmEdit::~TfmEdit() = default;

void TfmEdit::applyDesign()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(477, 233);
    using Widgets = std::initializer_list<QWidget*>;
    for (QWidget* w : Widgets{ui->Label3, ui->Label2, ui->Label5, ui->AR_MEGAFON_LABEL_Edit,
                              ui->bOK, ui->bCancel})
        w->setFont(arialFont(13, true));
    for (QWidget* w : Widgets{ui->NameEdit, ui->Label1, ui->TelEdit})
        w->setFont(arialFont(16));
    for (QWidget* w : Widgets{ui->OPEdit, ui->AR_MEGAFON_Edit, ui->StatusEdit})
        w->setFont(arialFont(16, true));

    ui->TELHintEdit->setFont(arialFont(11));
    QPalette hint = ui->TELHintEdit->palette();
    const QColor grey(0x80, 0x80, 0x80);
    hint.setColor(QPalette::Text, grey);
    // Grey text on the window's colour makes the hint box read as a label rather than a field.
    hint.setColor(QPalette::Base, hint.color(QPalette::Window));
    ui->TELHintEdit->setPalette(hint);

    ui->OPEdit->addItems(operatorListItems());
    // The region list is filled once, with the regions of firstOperatorWithRegions, whatever
    // operator is chosen later.
    ui->AR_MEGAFON_Edit->addItems(regionListItems(firstOperatorWithRegions()));

    nameAfterLabel(ui->NameEdit, ui->Label3);
    nameAfterLabel(ui->TelEdit, ui->Label2);
    nameAfterLabel(ui->OPEdit, ui->Label5);
    nameAfterLabel(ui->AR_MEGAFON_Edit, ui->AR_MEGAFON_LABEL_Edit);
    ui->TELHintEdit->setAccessibleName(u"Подсказка к номеру"_s);
    makeStatusLine(ui->StatusEdit);
}

void TfmEdit::openAdd()
{
    ui->NameEdit->clear();
    ui->TelEdit->clear();
    // Operator::None starts a new entry with no operator chosen; its effects must be applied by
    // hand, as setCurrentIndex emits no activated.
    ui->OPEdit->setCurrentIndex(Operator::None);
    applyOperatorEffects();
    openIn(u"Добавление новой записи"_s, u"Добавить"_s);
}

// The operator's effects reset the region: the region is set after them.
void TfmEdit::openEdit(const QString& name, const QString& number, int operatorIndex,
                       int regionIndex)
{
    ui->NameEdit->setText(name);
    ui->TelEdit->setText(number);
    ui->OPEdit->setCurrentIndex(operatorIndex);
    applyOperatorEffects();
    ui->AR_MEGAFON_Edit->setCurrentIndex(regionIndex);
    // Only an operator with regions replaces the operator's hint with the region's; otherwise the
    // hint set by applyOperatorEffects stays.
    if (hasRegions(ui->OPEdit->currentIndex()))
        applyRegionEffect();
    openIn(u"Изменение данных"_s, u"Сохранить"_s);
}

void TfmEdit::openIn(const QString& title, const QString& okCaption)
{
    setWindowTitle(title);
    ui->bOK->setText(okCaption);
    // The status line is reset on every open, so an error from the last edit does not show again.
    ShowEditStatus(StatusNormal, {});
    // exec blocks until accept or reject; the caller reads EditAccepted and the field getters
    // after it returns.
    exec();
}

QString TfmEdit::nameText() const
{
    return ui->NameEdit->text();
}

QString TfmEdit::numberText() const
{
    return ui->TelEdit->text();
}

int TfmEdit::operatorIndex() const
{
    return ui->OPEdit->currentIndex();
}

int TfmEdit::regionIndex() const
{
    return ui->AR_MEGAFON_Edit->currentIndex();
}

void TfmEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimizing; only the
    // program's own show centres the window and resets the focus.
    if (!event->spontaneous())
        FormShow();
}

void TfmEdit::FormShow()
{
    centreOverOwner(this);
    ui->bCancel->setFocus(Qt::OtherFocusReason);
    bringToFront(this);
}

void TfmEdit::OPEditSelect()
{
    applyOperatorEffects();
}

void TfmEdit::AR_MEGAFON_EditSelect()
{
    applyRegionEffect();
}

// MegaFon has no hint of its own: its regions have.
void TfmEdit::applyOperatorEffects()
{
    const int op = ui->OPEdit->currentIndex();
    showRegionsOf(op, ui->AR_MEGAFON_Edit, ui->AR_MEGAFON_LABEL_Edit);
    // Region -1 asks for the operator's own gateway rather than one of its regions.
    ui->TELHintEdit->setPlainText(hintOf(findGateway(op, -1)));
}

void TfmEdit::applyRegionEffect()
{
    ui->TELHintEdit->setPlainText(
        hintOf(findGateway(ui->OPEdit->currentIndex(), ui->AR_MEGAFON_Edit->currentIndex())));
}

void TfmEdit::bOKClick()
{
    if (!CheckEntry())
        return;
    // EditAccepted becomes 1 only here, after the check passes; Cancel, Esc and the close box
    // leave it at what the caller set, 0 in the book window.
    EditAccepted = 1;
    accept();
}

void TfmEdit::bCancelClick()
{
    reject();
}

bool TfmEdit::CheckEntry()
{
    // The check answers the failure text and the field at fault; on failure the text is shown in
    // red and the focus moves to that field.
    const NumberCheck check = checkBookEntry(
        ui->OPEdit->currentIndex(), ui->AR_MEGAFON_Edit->currentIndex(), ui->TelEdit->text());
    if (check.passed()) {
        ShowEditStatus(StatusNormal, {});
        return true;
    }
    ShowEditStatus(StatusError, check.failure);
    switch (check.field) {
    case NumberCheck::Field::Number:
        // For the number, the cursor goes to the end of the text rather than selecting it.
        focusAtEnd(ui->TelEdit);
        break;
    case NumberCheck::Field::OperatorList:
        ui->OPEdit->setFocus(Qt::OtherFocusReason);
        break;
    case NumberCheck::Field::RegionList:
        ui->AR_MEGAFON_Edit->setFocus(Qt::OtherFocusReason);
        break;
    case NumberCheck::Field::None:
        break;
    }
    return false;
}

// The colour code of the main window's status line: 0 window text, 1 blue, 2 red.
void TfmEdit::ShowEditStatus(int kind, const QString& text)
{
    showOnStatusLine(ui->StatusEdit, text);
    QColor colour;
    switch (kind) {
    case StatusNormal:
        // The application palette's window text is used, not the widget's own, which an earlier
        // error may have turned red.
        colour = QGuiApplication::palette().color(QPalette::WindowText);
        break;
    case StatusSuccess:
        colour = Qt::blue;
        break;
    case StatusError:
        colour = Qt::red;
        break;
    // An unknown kind still shows its text but keeps the colour the line had.
    default:
        return;
    }
    QPalette palette = ui->StatusEdit->palette();
    palette.setColor(QPalette::WindowText, colour);
    ui->StatusEdit->setPalette(palette);
}

void TfmEdit::focusAtEnd(QLineEdit* field)
{
    field->setFocus(Qt::OtherFocusReason);
    // end(false) moves the cursor to the end without selecting, so typing appends to the number.
    field->end(false);
}

bool TfmEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const QChar key = typedCharacter(static_cast<QKeyEvent*>(event));
    // Keys that give no typed character go on untouched, so the arrows and Tab keep working.
    if (key.isNull())
        return false;
    // The form's Esc runs before any field's handler, so Esc cancels from whichever control has
    // the focus.
    FormKeyPress(key);
    bool swallowed = false;
    if (watched == ui->NameEdit)
        swallowed = NameEditKeyPress(key);
    else if (watched == ui->TelEdit)
        swallowed = TelEditKeyPress(key);
    else if (watched == ui->OPEdit)
        swallowed = OPEditKeyPress(key);
    else if (watched == ui->AR_MEGAFON_Edit)
        swallowed = AR_MEGAFON_EditKeyPress(key);
    // Esc has closed the editor already; the dialog's own handling of it would close it again.
    return swallowed || key == EscapeKey;
}

void TfmEdit::FormKeyPress(QChar key)
{
    if (key == EscapeKey)
        ui->bCancel->click();
}

bool TfmEdit::NameEditKeyPress(QChar key)
{
    return enterOrEscapeInField(key, ui->NameEdit, ui->TelEdit);
}

// Typed input stays digits: blanks, signs, letters and the control characters of copy and paste
// are swallowed.
bool TfmEdit::TelEditKeyPress(QChar key)
{
    // Enter and Esc are handled first; any other key digitFieldTakes refuses is swallowed, for
    // example a letter typed into the number.
    return enterOrEscapeInField(key, ui->TelEdit, ui->OPEdit) || !digitFieldTakes(key);
}

bool TfmEdit::OPEditKeyPress(QChar key)
{
    if (key != EnterKey)
        return false;
    // Enter moves on to the region list only when the operator has regions, and to OK otherwise;
    // true keeps the key from reaching the list.
    if (hasRegions(ui->OPEdit->currentIndex()))
        ui->AR_MEGAFON_Edit->setFocus(Qt::TabFocusReason);
    else
        ui->bOK->setFocus(Qt::TabFocusReason);
    return true;
}

bool TfmEdit::AR_MEGAFON_EditKeyPress(QChar key)
{
    if (key != EnterKey)
        return false;
    // Enter in the region list moves on to OK, the last step of the form.
    ui->bOK->setFocus(Qt::TabFocusReason);
    return true;
}
