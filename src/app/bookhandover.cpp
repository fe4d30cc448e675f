// The main window's book button: the book window opened modally, and a chosen entry put into the
// main window's fields. The focus moves on the way load the chosen gateway's page, as the user's
// own moves do: leaving the operator list (or the region list for MegaFon) loads it.

#include "app/mainwindow.h"
#include "book/bookwindow.h"
#include "rules/bookchoice.h"
#include "rules/catalogue.h"
#include "ui_mainwindow.h"

#include <QApplication>

void TfmMain::setBookWindow(TfmBook* book)
{
    m_book = book;
    book->setSelectionRecord(&BookSelection);
    connect(ui->bBook, &QPushButton::clicked, this, &TfmMain::bBookClick, Qt::UniqueConnection);
}

void TfmMain::bBookClick()
{
    BookSelection = TBookSelection{};
    m_book->exec();
    if (BookSelection.Chosen == 1) {
        // Focus events reach the controls of the active window only, and the window system
        // gives the activation back from the closed book later: without it the moves below
        // would leave the lists unnoticed and load nothing.
        if (!isActiveWindow())
            QApplication::setActiveWindow(this);
        putBookSelection();
    }
    raise();
    activateWindow();
}

// MegaFon's page comes with its region: leaving the operator list with no region chosen (the
// choice of the operator has just cleared it) loads nothing, leaving the region list does.
void TfmMain::putBookSelection()
{
    const TBookSelection& chosen = BookSelection;
    if (chosen.OperatorIndex >= 0 && chosen.OperatorIndex < ui->OP->count()) {
        ui->OP->setFocus(Qt::OtherFocusReason);
        ui->OP->setCurrentIndex(chosen.OperatorIndex);
        OPSelect();
    }
    if (hasRegions(ui->OP->currentIndex()) && chosen.RegionIndex >= 0 &&
        chosen.RegionIndex < ui->AR_MEGAFON->count()) {
        ui->AR_MEGAFON->setFocus(Qt::OtherFocusReason);
        ui->AR_MEGAFON->setCurrentIndex(chosen.RegionIndex);
        AR_MEGAFONSelect();
    }
    ui->TEL->setText(chosen.Phone); // empties the name's label (TELChange)
    ui->BookNameLabel->setText(bookNameCaption(chosen.Name));
    ui->MSG->setFocus(Qt::OtherFocusReason);
}
