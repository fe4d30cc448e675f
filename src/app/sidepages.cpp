// The main window's pages from the home site: the picture banner rotating over RBCOUNTER, the
// text banner, the usage counter (whose attempts to open windows the control itself refuses),
// and the update probe with its download link.

#include "app/mainwindow.h"
#include "rules/homesite.h"
#include "rules/product.h"
#include "rules/sidepagelogic.h"
#include "ui_mainwindow.h"
#include "widgets/labelmouse.h"
#include "widgets/shellopen.h"

#include <exception>

void TfmMain::connectSidePages()
{
    m_shellOpener = desktopShellOpener();
    ui->bUpdate->setCursor(Qt::PointingHandCursor);
    connect(new LabelMouse(ui->bUpdate), &LabelMouse::clicked, this, &TfmMain::bUpdateClick);
    connect(ui->WBUPDATE, &TEmbeddedWB::DocumentComplete, this, &TfmMain::WBUPDATEDocumentComplete);
}

int TfmMain::NextBannerNumber()
{
    return advanceBannerCounter();
}

// At start and after every send that got past the input checks.
void TfmMain::LoadBannerAndCounter()
{
    ui->BAN->Navigate(bannerUrl(NextBannerNumber()));
    ui->WBInternetCounter->Navigate(homeSiteUrl(QString::fromUtf16(HomeSite::CounterPath)));
}

// Once per run: the banner and the counter first, then the text banner.
void TfmMain::LoadSidePages()
{
    LoadBannerAndCounter();
    ui->BANTEXT->Navigate(homeSiteUrl(QString::fromUtf16(HomeSite::TextBannerPath)));
}

void TfmMain::LoadUpdatePage()
{
    ui->WBUPDATE->Navigate(homeSiteUrl(QString::fromUtf16(HomeSite::UpdatePath)));
}

// Once per completed document or frame of the update page. Whatever goes wrong in reading it
// leaves the link as it is: the update check must never disturb the program.
void TfmMain::WBUPDATEDocumentComplete()
{
    try {
        if (!ui->WBUPDATE->hasDocument())
            return;
        if (announcesNewerBuild(ui->WBUPDATE->pageText(), Product::BuildNumber))
            ui->bUpdate->show(); // never hidden again during the run
    } catch (const std::exception&) {
    }
}

void TfmMain::bUpdateClick()
{
    m_shellOpener->open(homeSiteUrl(QString::fromUtf16(HomeSite::DownloadPath)));
}
