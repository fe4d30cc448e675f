// Page loading of the main window: the chosen gateway's page in the hidden browser WB when the
// focus leaves the operator or region list, the loading timer, the count of completed documents,
// the search for the captcha picture and its display in the captcha pane PIC.

#include "app/mainwindow.h"
#include "browser/captchasearch.h"
#include "rules/catalogue.h"
#include "ui_mainwindow.h"
#include "widgets/accessibility.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The first tick comes a second after the start, the following ones every half second.
constexpr int FirstTickMs = 1000;
constexpr int NextTicksMs = 500;

} // namespace

void TfmMain::connectPageLoading()
{
    connect(WBLoading, &QTimer::timeout, this, &TfmMain::WBLoadingTimer);
    connect(ui->WB, &TEmbeddedWB::DocumentComplete, this, &TfmMain::WBDocumentComplete);
    // Any mouse button on the link label, through the window's event filter.
    ui->NEWPIC->installEventFilter(this);
    // The label is outside the tab order: a key asks for a new picture without the mouse.
    const QKeySequence newPictureKey(Qt::Key_F5);
    connect(new QShortcut(newPictureKey, this), &QShortcut::activated, this,
            &TfmMain::NEWPICMouseDown);
    ui->NEWPIC->setToolTip(hintWithKey(u"Новая картинка"_s, newPictureKey));
}

void TfmMain::OPExit()
{
    const int op = ui->OP->currentIndex();
    if (op == Operator::None) {
        ShowStatus(StatusError, u"Не выбран оператор."_s);
        return;
    }
    ShowStatus(StatusNormal, {});
    if (hasRegions(op)) {
        // MegaFon's pages are its regions': without a region nothing is loaded, nor said.
        if (ui->AR_MEGAFON->currentIndex() >= 0)
            AR_MEGAFONExit();
        return;
    }
    if (const Gateway* gateway = findGateway(op, -1))
        LoadGatewayPage(*gateway);
}

void TfmMain::AR_MEGAFONExit()
{
    const int region = ui->AR_MEGAFON->currentIndex();
    if (region < 0) {
        ShowStatus(StatusError, u"Не выбран регион."_s);
        return;
    }
    ShowStatus(StatusNormal, {});
    if (!hasRegions(ui->OP->currentIndex()))
        return;
    if (const Gateway* gateway = findGateway(ui->OP->currentIndex(), region))
        LoadGatewayPage(*gateway);
}

// Every load discards the captcha and the typed code, whether or not the gateway changed.
void TfmMain::LoadGatewayPage(const Gateway& gateway)
{
    CaptchaUrl.clear();
    ui->COD->clear();
    MaxMsgLen = gateway.maxLength;
    MSGChange();
    ui->WB->Stop();
    DocsExpected = 1;
    DocsCompleted = 0;
    ui->WB->Navigate(gateway.startPage());
    // A timer already running goes on at its own pace.
    if (!WBLoading->isActive())
        WBLoading->start();
}

// Polls WB without a time limit: a page that never ends keeps the loading text on the line.
void TfmMain::WBLoadingTimer()
{
    if (WBLoading->interval() == FirstTickMs)
        WBLoading->setInterval(NextTicksMs);
    if (ui->WB->Busy()) {
        ShowStatus(StatusNormal, u"...ждите, загрузка..."_s);
        return;
    }
    WBLoading->stop();
    WBLoading->setInterval(FirstTickMs);
    if (GetPageText().contains(TEmbeddedWB::ErrorPageText)) {
        ShowStatus(StatusError, u"Общая ошибка."_s);
        return;
    }
    if (!SendInProgress)
        LoadCaptcha();
    ShowStatus(StatusNormal, {});
}

// Once per completed document, each frame's included: the page counts as complete when as many
// documents have completed as its top document has frames (one for a page without frames).
void TfmMain::WBDocumentComplete()
{
    if (ui->WB->hasDocument()) {
        try {
            DocsExpected = ui->WB->frameCount();
            ++DocsCompleted;
        } catch (const DocumentError&) {
            // A document going away under the count leaves both counts as they were.
        }
    }
    if (DocsCompleted >= DocsExpected && !SendInProgress) {
        LoadCaptcha();
        RestoreFocus();
    }
}

void TfmMain::NEWPICMouseDown()
{
    ShowCaptcha();
}

// Once found, the address stays until the next page load; until then every trigger searches.
void TfmMain::LoadCaptcha()
{
    // The search waits for the page's answers in an event loop, where the loading timer may
    // tick and ask for a search of its own: one search at a time, or the picture would be
    // fetched twice and its first code lost.
    if (!CaptchaUrl.isEmpty() || m_captchaSearchRunning)
        return;
    m_captchaSearchRunning = true;
    const QString found = FindCaptchaUrl(ui->OP->currentIndex(), ui->AR_MEGAFON->currentIndex());
    m_captchaSearchRunning = false;
    CaptchaUrl = found;
    ShowCaptcha();
}

QString TfmMain::FindCaptchaUrl(int operatorIndex, int regionIndex)
{
    const Gateway* gateway = findGateway(operatorIndex, regionIndex);
    return gateway ? findCaptchaUrl(*ui->WB, *gateway) : QString();
}

// The same address again: the pane shows whatever picture the gateway serves for it now.
void TfmMain::ShowCaptcha()
{
    if (CaptchaUrl.isEmpty())
        return;
    ui->PIC->Stop();
    ui->PIC->Navigate(CaptchaUrl);
}

// Some gateways' pages took the focus from the field being typed in when they had loaded; for
// those the focus goes back there, the caret at the end of a one-line field.
void TfmMain::RestoreFocus()
{
    const Gateway* gateway = findGateway(ui->OP->currentIndex(), ui->AR_MEGAFON->currentIndex());
    if (!gateway || !gateway->focusBack)
        return;
    switch (LastFocus) {
    case 2:
        focusAtEnd(ui->TEL);
        break;
    case 3:
        ui->MSG->setFocus(Qt::OtherFocusReason);
        break;
    case 4:
        focusAtEnd(ui->COD);
        break;
    default:
        break;
    }
}

QString TfmMain::GetPageText()
{
    QString text;
    try {
        if (ui->WB->hasDocument())
            text = ui->WB->pageText() + u"\r\n"_s;
    } catch (const DocumentError&) {
        // No text is all the callers need to know.
    }
    return text;
}
