// The send of the main window: the send command with its checks, the filling and submission of
// the gateway's form in the hidden browser WB, the wait for the answer page and its
// classification, and the purge of the gateway's pages from the browser cache.

#include "app/mainwindow.h"
#include "browser/browserprofile.h"
#include "browser/liveelements.h"
#include "platform/codepage.h"
#include "rules/answerclassifier.h"
#include "rules/catalogue.h"
#include "rules/messagelength.h"
#include "rules/recipes.h"
#include "rules/textutil.h"
#include "ui_mainwindow.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int AnswerWaitMs = 10000;
// How long the engine gets to start clearing a cache before the profile may load again. Measured
// with zovrik-bench --cache-pause over 100 loads each, idle and with both cores busy: 20 to 23
// of the loads begun at once never ended, 2 of those begun 5 ms later, none at 10 ms or more.
// Five times that leaves room for a slower machine.
constexpr int CacheSettleMs = 50;

const QString SendFailed = u"Ошибка при отправке сообщения."_s;
// Two full stops: the answer page came, but none of the gateway's phrases is on it.
const QString AnswerUnknown = u"Ошибка при отправке сообщения.."_s;

// Lets the application handle its events, user input included, until the browser is no longer
// busy or the limit has passed; the events pending right after the submission are handled even
// when the browser is idle at once. Between the browser's reports the thread sleeps in the event
// loop instead of spinning. False when the browser went away meanwhile (its window was closed).
bool waitWhileBusy(TEmbeddedWB* browser, int limitMs)
{
    const QDeadlineTimer deadline(limitMs, Qt::PreciseTimer);
    const QPointer<TEmbeddedWB> alive(browser);
    QCoreApplication::processEvents();
    while (alive && browser->Busy() && !deadline.hasExpired()) {
        QEventLoop loop;
        bool woken = false;
        const auto wake = [&] {
            woken = true;
            loop.quit();
        };
        QObject::connect(browser, &TEmbeddedWB::idle, &loop, wake);
        QObject::connect(browser, &QObject::destroyed, &loop, wake);
        QTimer::singleShot(int(deadline.remainingTime()), Qt::PreciseTimer, &loop, wake);
        loop.exec();
        if (!woken)
            break; // the application is quitting and ends every event loop
    }
    return alive;
}

} // namespace

void TfmMain::connectSend()
{
    connect(ui->SEND, &QPushButton::clicked, this, &TfmMain::SENDClick);
}

void TfmMain::SENDClick()
{
    // The page text is only looked at here; SubmitMessage overwrites it before anything else.
    QString statusText = GetPageText();
    const auto refuse = [this](const QString& text, QWidget* field) {
        ShowStatus(StatusError, text);
        field->setFocus(Qt::OtherFocusReason);
    };
    if (statusText.contains(TEmbeddedWB::ErrorPageText))
        return refuse(u"Ошибка при подключении."_s, ui->OP);
    const int op = ui->OP->currentIndex();
    const int region = ui->AR_MEGAFON->currentIndex();
    if (op == Operator::None)
        return refuse(u"Не выбран оператор."_s, ui->OP);
    if (hasRegions(op) && region < 0)
        return refuse(u"Не выбран регион."_s, ui->AR_MEGAFON);
    if (!CheckNumber(true))
        return;
    const QString message = ui->MSG->toPlainText();
    if (message.isEmpty())
        return refuse(u"Поле сообщения не может быть пустым."_s, ui->MSG);
    if (messageLength(message) > MaxMsgLen) {
        ui->CharLimit->show();
        return refuse(u"Максимальная длина сообщения: %1 символов."_s.arg(MaxMsgLen), ui->MSG);
    }
    if (ui->COD->text().isEmpty())
        return refuse(u"Не введен защитный код."_s, ui->COD);

    const QPointer<TfmMain> alive(this);
    const bool sent = SubmitMessage(op, region, statusText);
    if (!alive)
        return;
    if (sent)
        ShowStatus(StatusSuccess, u"Сообщение отправлено."_s);
    else
        ShowStatus(StatusError, statusText);

    // Whatever the outcome: the page and its captcha are spent. The next move of the focus out
    // of the operator list loads a fresh page with a fresh picture.
    if (const Gateway* gateway = findGateway(op, region))
        PurgeUrlCache(gateway->domain());
    if (!alive)
        return;
    ui->PIC->Navigate(u"about:blank"_s);
    LoadBannerAndCounter();
    ui->OP->setFocus(Qt::OtherFocusReason);
}

// Fills the gateway's form in WB by its recipe, submits it and classifies the answer page.
// Nothing on screen changes until every field is found; from then on the panel and the send
// button are disabled and SendInProgress is set, and every way out restores them.
bool TfmMain::SubmitMessage(int operatorIndex, int regionIndex, QString& statusText)
{
    bool result = false;
    statusText = SendFailed;
    if (operatorIndex == Operator::None || (hasRegions(operatorIndex) && regionIndex == -1))
        return result;

    TEmbeddedWB* wb = ui->WB;
    const QPointer<TfmMain> alive(this);
    bool sending = false;
    try {
        if (!wb->hasDocument() || wb->allCount() == 0)
            return result;
        // A key outside the lists has no recipe: nothing is located, written or submitted, and
        // the send goes on to classify whatever page is there.
        const Recipe* recipe = findRecipe(operatorIndex, regionIndex);
        GatewayFields fields;
        if (recipe) {
            const std::optional<GatewayFields> located = locateFieldsInPage(*wb, *recipe);
            if (!located)
                return result;
            fields = *located;
        }

        wb->Stop();
        // The page is loaded, or its fields could not have been found: a loading poll still
        // running would only write over the send's texts, the outcome included.
        WBLoading->stop();
        WBLoading->setInterval(1000);
        DocsExpected = 1;
        DocsCompleted = 0;
        SendInProgress = true;
        sending = true;
        ui->MainPan->setEnabled(false);
        ui->SEND->setEnabled(false);
        ShowStatus(StatusNormal, u"Подождите, идет отправка сообщения..."_s);

        if (recipe) {
            const QString message = fromCp1251(Translit(messageBytes(ui->MSG->toPlainText())));
            const QList<FieldValue> values =
                recipeValues(*recipe, ui->TEL->text(), message, ui->COD->text());
            QList<std::pair<int, QString>> writes;
            for (const FieldValue& value : values)
                writes.append({*fields[value.field], value.text});
            // The writes and the click in one call to the page.
            const bool click = recipe->submission == FormSubmit::ClickSubmit;
            wb->fillForm(writes, click ? fields[GatewayField::SubmitControl] : std::nullopt);
            // The page's own function sends, as its button would; the name is an identifier.
            if (!click && wb->hasDocument())
                wb->execScript(recipe->pageFunction + u"()"_s);
        }

        if (!waitWhileBusy(wb, AnswerWaitMs) || !alive)
            return false; // the window is gone, and everything of it

        if (wb->Busy()) {
            statusText = SendFailed;
        } else {
            const QString pageText = GetPageText();
            statusText.clear();
            result = ClassifyAnswer(operatorIndex, regionIndex, pageText, statusText);
            if (!result && statusText.isEmpty())
                statusText = AnswerUnknown;
        }
        wb->Stop();
    } catch (const DocumentError&) {
        // The page failed under a document call: the send ends with what it has, and the
        // browser is left as it is.
    }
    if (sending && alive) {
        ui->MainPan->setEnabled(true);
        ui->SEND->setEnabled(true);
        SendInProgress = false;
    }
    return result;
}

// The engine keeps no cache that can be searched and thinned entry by entry: a profile's cache
// can only be cleared as a whole. So when anything fetched through the gateway profile since the
// last purge has the domain in its address (compared upper-cased, a plain substring test), the
// whole cache of that profile goes, which holds only the gateway pages and captcha pictures of
// WB and PIC; the banners' profile keeps its own.
void TfmMain::PurgeUrlCache(const QString& domain)
{
    auto* profile = qobject_cast<BrowserProfile*>(m_gatewayProfile);
    if (!profile)
        return;
    const QByteArray wanted = UpperCaseRu(toCp1251(domain));
    const QSet<QString> fetched = profile->fetchedAddresses();
    if (std::none_of(fetched.begin(), fetched.end(), [&wanted](const QString& address) {
            return UpperCaseRu(toCp1251(address)).contains(wanted);
        }))
        return;
    profile->clearHttpCache();
    profile->forgetFetchedAddresses();
    // A request of the profile made while the engine starts clearing may hang for good (Qt
    // WebEngine 6.4, see CacheSettleMs), and nothing tells when the clearing is done. So the
    // engine gets a moment, with the user's input held back, before anything can load again.
    QEventLoop settle;
    QTimer::singleShot(CacheSettleMs, Qt::PreciseTimer, &settle, &QEventLoop::quit);
    settle.exec(QEventLoop::ExcludeUserInputEvents);
}
