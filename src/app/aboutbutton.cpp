// The main window's about button.

#include "app/mainwindow.h"
#include "extras/aboutwindow.h"
#include "ui_mainwindow.h"

void TfmMain::setAboutWindow(TfmAbout* about)
{
    m_about = about;
    // UniqueConnection keeps a second call from connecting the click twice.
    connect(ui->bAbout, &QPushButton::clicked, this, &TfmMain::bAboutClick, Qt::UniqueConnection);
}

void TfmMain::bAboutClick()
{
    m_about->exec();
    // After the modal window closes, the main window is brought back to the front.
    raise();
    activateWindow();
}
