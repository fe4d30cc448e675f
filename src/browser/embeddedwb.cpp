#include "browser/embeddedwb.h"

#include "browser/browserpage.h"
#include "browser/browserprofile.h"
#include "browser/pagescripts.h"

#include <QAuthenticator>
#include <QChildEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// How often a document call's wait looks again for the page's answer (see runScript).
constexpr int AnswerHeartbeatMs = 5;

constexpr int NavigateGraceMs = 2000;
constexpr int ErrAborted = -3; // the engine's code for a load given up for a Stop or a newer load

QString errorPageHtml()
{
    return uR"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%1</title></head>
<body><h1>%1</h1>
<p>Страница, которую вы ищете, сейчас недоступна: узел не отвечает или адрес указан неверно.</p>
</body></html>)"_s.arg(TEmbeddedWB::ErrorPageText);
}

int toInt(const QVariant& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok)
        throw DocumentError("the page answered something other than a number");
    return n;
}

DomElement toDomElement(const QVariant& value)
{
    const QStringList parts = value.toStringList();
    if (parts.size() != 4)
        throw DocumentError("the page described an element oddly");
    return {parts.at(0), parts.at(1), parts.at(2), parts.at(3)};
}

} // namespace

const QString TEmbeddedWB::ErrorPageText = u"Невозможно отобразить страницу"_s;

int TEmbeddedWB::s_callDepth = 0;
QList<QPointer<TEmbeddedWB>> TEmbeddedWB::s_holding;

TEmbeddedWB::TEmbeddedWB(QWidget* parent) : QWebEngineView(parent), m_graceTimer(new QTimer(this))
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
    // Precise: a coarse timer may fire a little before the grace has passed.
    m_graceTimer->setSingleShot(true);
    m_graceTimer->setTimerType(Qt::PreciseTimer);
    connect(m_graceTimer, &QTimer::timeout, this, [this] {
        if (m_navigationExpected.hasExpired())
            noteBusyMayHaveEnded();
        else
            m_graceTimer->start(int(m_navigationExpected.remainingTime()) + 1);
    });
}

TEmbeddedWB::~TEmbeddedWB() = default;

void TEmbeddedWB::configure(QWebEngineProfile* profile, const BrowserOptions& options)
{
    BrowserPage* old = m_page;
    m_options = options;
    m_page = new BrowserPage(profile, options, this);
    if (auto* browserProfile = qobject_cast<BrowserProfile*>(profile))
        browserProfile->adopt(m_page);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &TEmbeddedWB::onLoadingChanged);
    connect(m_page, &BrowserPage::frameDocumentLoaded, this, &TEmbeddedWB::onFrameDocumentLoaded);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &TEmbeddedWB::onNewWindowRequested);
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
            &TEmbeddedWB::onProxyAuthenticationRequired);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { m_documentSeen = false; });
    setPage(m_page);
    delete old;

    ++m_loadRequest;
    m_navigationExpected = QDeadlineTimer();
    m_graceTimer->stop();
    m_errorPage = ErrorPage::None;
    m_documentSeen = false;
    m_topCompleteSeen = false;
}

BrowserPage* TEmbeddedWB::ensurePage()
{
    if (!m_page)
        configure(createBrowserProfile(nullptr), BrowserOptions());
    return m_page;
}

bool TEmbeddedWB::event(QEvent* event)
{
    const bool result = QWebEngineView::event(event);
    // The engine draws into a child widget that takes keyboard focus by default; the control
    // must never take the focus from the window's fields, by Tab or otherwise.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->setFocusPolicy(Qt::NoFocus);
    }
    return result;
}

void TEmbeddedWB::Navigate(const QString& url)
{
    BrowserPage* page = ensurePage();
    ++m_loadRequest;
    m_errorPage = ErrorPage::None;
    m_lastLoadError = 0;
    expectNavigation(NavigateGraceMs);
    // An address without a scheme ("www.host.ru/page") is read as an address bar reads it.
    QUrl address(url);
    if (address.scheme().isEmpty())
        address = QUrl::fromUserInput(url);
    const bool web = address.scheme() == u"http" || address.scheme() == u"https";
    if (address.isValid() && !(web && address.host().isEmpty()))
        page->load(address);
    else
        showErrorPage(errorPageHtml()); // the engine would silently refuse to go there at all
}

bool TEmbeddedWB::isProxyError(int loadError)
{
    // Chromium's net errors: a proxy that refuses the connection or cannot be reached, one whose
    // tunnel or login failed, and the proxy's own 407.
    constexpr int proxyErrors[] = {-130, -111, -115, -127, -131, -136, 407};
    return std::ranges::find(proxyErrors, loadError) != std::end(proxyErrors);
}

void TEmbeddedWB::Stop()
{
    if (!m_page)
        return;
    ++m_loadRequest;
    m_errorPage = ErrorPage::None;
    m_navigationExpected = QDeadlineTimer();
    m_graceTimer->stop();
    m_page->triggerAction(QWebEnginePage::Stop);
    noteBusyMayHaveEnded(); // nothing may have been loading
}

bool TEmbeddedWB::Busy() const
{
    return m_page && (m_page->isLoading() || m_errorPage != ErrorPage::None ||
                      !m_navigationExpected.hasExpired());
}

void TEmbeddedWB::expectNavigation(int graceMs)
{
    m_navigationExpected = QDeadlineTimer(graceMs);
    m_graceTimer->start(graceMs);
}

void TEmbeddedWB::noteBusyMayHaveEnded()
{
    if (m_idlePosted)
        return;
    // Decided from the event loop, once the report at hand has had its effect: told only if the
    // control is idle then, not from inside the engine's report, and not when a new load has
    // begun in between.
    m_idlePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_idlePosted = false;
            if (!Busy())
                emit idle();
        },
        Qt::QueuedConnection);
}

void TEmbeddedWB::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        noteBusyMayHaveEnded();
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // From the first navigation on there is a document: the old one until the new one
        // replaces it.
        m_documentSeen = true;
        m_navigationExpected = QDeadlineTimer();
        m_graceTimer->stop();
        m_topCompleteSeen = false;
        m_proxyAnswered = false;
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        if (m_errorPage == ErrorPage::Loading)
            m_errorPage = ErrorPage::None;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    const bool wasErrorPage = m_errorPage == ErrorPage::Loading;
    if (wasErrorPage)
        m_errorPage = ErrorPage::None;
    // An HTTP error status still brings the server's own page, which stands as it is. Anything
    // else that fails brought no document: show ours, unless the load was given up on purpose.
    // The proxy's own refusal (407) is no page of the site either: its credentials were turned
    // down, which ends the load like an unreachable address.
    const bool proxyRefused = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                              info.errorCode() == 407;
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
        (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain || proxyRefused)) {
        if (!wasErrorPage && info.errorCode() != ErrAborted) {
            m_lastLoadError = info.errorCode();
            if (m_options.errorDocument)
                showErrorPage(errorPageHtml());
            else if (proxyRefused) // the engine shows the proxy's page; no page is what is meant
                showErrorPage(QString());
        }
        return;
    }
    // Documents that run no user scripts (about:blank) never report their load event.
    if (!m_topCompleteSeen)
        onFrameDocumentLoaded(info.url(), true);
}

void TEmbeddedWB::onFrameDocumentLoaded(const QUrl& url, bool isTopFrame)
{
    if (isTopFrame) {
        if (m_topCompleteSeen)
            return;
        m_topCompleteSeen = true;
    }
    deliver([this, url, isTopFrame] { emit DocumentComplete(url, isTopFrame); });
}

void TEmbeddedWB::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // Never opened in the engine: either refused or handed to the system's browser.
    const QUrl url = request.requestedUrl();
    const bool userInitiated = request.isUserInitiated();
    deliver([this, url, userInitiated] {
        // The engine's default, as every browser's today: a window the user did not click for
        // (a page's script opening one as it loads) stays closed.
        bool cancel = m_options.refuseNewWindows || !userInitiated;
        emit NewWindow(url, &cancel);
        const QString scheme = url.scheme();
        if (!cancel && (scheme == u"http" || scheme == u"https" || scheme == u"mailto"))
            QDesktopServices::openUrl(url);
    });
}

void TEmbeddedWB::setProxyCredentials(const QString& user, const QString& password)
{
    m_proxyUser = user;
    m_proxyPassword = password;
    m_proxyAnswered = false;
}

void TEmbeddedWB::onProxyAuthenticationRequired(const QUrl&, QAuthenticator* authenticator,
                                                const QString&)
{
    // Once the proxy has taken the credentials the engine sends them by itself, so a second
    // question during one navigation means they were turned down: refused then, or the engine
    // would go on asking some thirty times. An authenticator left as it came asks again too;
    // an empty one refuses.
    if (m_proxyUser.isEmpty() || m_proxyAnswered) {
        *authenticator = QAuthenticator();
        return;
    }
    m_proxyAnswered = true;
    authenticator->setUser(m_proxyUser);
    authenticator->setPassword(m_proxyPassword);
}

void TEmbeddedWB::showErrorPage(const QString& html)
{
    // Loaded from the event loop, not from inside the engine's report of the failure.
    m_errorPage = ErrorPage::Scheduled;
    const quint64 request = m_loadRequest;
    QTimer::singleShot(0, this, [this, request, html] {
        if (request != m_loadRequest || m_errorPage != ErrorPage::Scheduled)
            return;
        m_errorPage = ErrorPage::Loading;
        m_page->setHtml(html);
    });
}

void TEmbeddedWB::deliver(std::function<void()> event)
{
    // Always from the event loop: the engine reports from inside its own tasks, where it runs
    // no other task, so a document call made right there would never get its answer.
    // A delivery is pending whenever events are held, or will be once the running call returns.
    const bool wasEmpty = m_heldEvents.isEmpty();
    m_heldEvents.append(std::move(event));
    if (!wasEmpty)
        return;
    s_holding.append(this);
    if (s_callDepth == 0)
        QMetaObject::invokeMethod(this, &TEmbeddedWB::deliverHeldEvents, Qt::QueuedConnection);
}

void TEmbeddedWB::deliverHeldEvents()
{
    const QPointer<TEmbeddedWB> self(this);
    while (s_callDepth == 0 && !m_heldEvents.isEmpty()) {
        const std::function<void()> event = m_heldEvents.takeFirst();
        event();
        if (!self)
            return;
    }
    if (m_heldEvents.isEmpty())
        s_holding.removeAll(this);
}

void TEmbeddedWB::releaseHeldEvents()
{
    s_holding.removeAll(nullptr);
    for (const QPointer<TEmbeddedWB>& control : std::as_const(s_holding))
        QMetaObject::invokeMethod(control, &TEmbeddedWB::deliverHeldEvents, Qt::QueuedConnection);
}

QVariant TEmbeddedWB::runScript(const QString& script, quint32 worldId)
{
    struct Answer
    {
        QVariant value;
        bool arrived = false;
        QEventLoop* loop = nullptr;
    };
    // Shared with the callback, which may still come after a time-out, when this frame is gone.
    const auto answer = std::make_shared<Answer>();
    const QPointer<TEmbeddedWB> self(this);
    const QPointer<BrowserPage> page(ensurePage());

    QEventLoop loop;
    answer->loop = &loop;
    connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(page, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    QTimer::singleShot(m_scriptTimeoutMs, &loop, &QEventLoop::quit);
    // The answer arrives as work the engine posts to this thread. In a loop nested in an event
    // handler, its wake-up was seen to go missing until some timer fired (on pages with frames,
    // now and then for the whole limit); a steady tick keeps the loop turning meanwhile.
    QTimer heartbeat;
    heartbeat.start(AnswerHeartbeatMs);
    page->runJavaScript(script, worldId, [answer](const QVariant& value) {
        answer->value = value;
        answer->arrived = true;
        if (answer->loop)
            answer->loop->quit();
    });
    ++s_callDepth;
    if (!answer->arrived)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    answer->loop = nullptr;
    if (--s_callDepth == 0)
        releaseHeldEvents();

    if (!self || !page)
        throw DocumentError("the browser control went away during a document call");
    if (!answer->arrived)
        throw DocumentError("the page did not answer in time");
    if (answer->value.typeId() != QMetaType::QVariantMap)
        throw DocumentError("the page gave no answer");
    const QVariantMap reply = answer->value.toMap();
    if (reply.contains(u"error"_s))
        throw DocumentError("script error: " + reply.value(u"error"_s).toString().toStdString());
    return reply.value(u"ok"_s);
}

void TEmbeddedWB::requireDocument()
{
    if (!m_page || !m_documentSeen)
        throw DocumentError("the browser control has no document");
}

bool TEmbeddedWB::hasDocument()
{
    if (!m_page || !m_documentSeen)
        return false;
    try {
        return runScript(PageScripts::hasDocument(), QWebEngineScript::ApplicationWorld).toBool();
    } catch (const DocumentError&) {
        return false;
    }
}

int TEmbeddedWB::frameCount()
{
    requireDocument();
    return toInt(runScript(PageScripts::frameCount(), QWebEngineScript::ApplicationWorld));
}

int TEmbeddedWB::imageCount()
{
    requireDocument();
    return toInt(runScript(PageScripts::imageCount(), QWebEngineScript::ApplicationWorld));
}

QString TEmbeddedWB::imageSrc(int index)
{
    requireDocument();
    return runScript(PageScripts::imageSrc(index), QWebEngineScript::ApplicationWorld).toString();
}

QStringList TEmbeddedWB::images()
{
    requireDocument();
    return runScript(PageScripts::images(), QWebEngineScript::ApplicationWorld).toStringList();
}

int TEmbeddedWB::allCount()
{
    requireDocument();
    return toInt(runScript(PageScripts::allCount(), QWebEngineScript::ApplicationWorld));
}

std::optional<DomElement> TEmbeddedWB::elementWithin(int index)
{
    requireDocument();
    const QVariant element =
        runScript(PageScripts::elementWithin(index), QWebEngineScript::ApplicationWorld);
    if (element.isNull())
        return std::nullopt;
    return toDomElement(element);
}

QVariantMap TEmbeddedWB::attributes(int index)
{
    requireDocument();
    return runScript(PageScripts::attributes(index), QWebEngineScript::ApplicationWorld).toMap();
}

QList<DomElement> TEmbeddedWB::allElements()
{
    requireDocument();
    const QVariantList list =
        runScript(PageScripts::allElements(), QWebEngineScript::ApplicationWorld).toList();
    QList<DomElement> elements;
    elements.reserve(list.size());
    for (const QVariant& item : list)
        elements.append(toDomElement(item));
    return elements;
}

std::optional<qint64> TEmbeddedWB::documentChanges()
{
    requireDocument();
    const QVariant changes =
        runScript(PageScripts::documentChanges(), QWebEngineScript::ApplicationWorld);
    if (changes.isNull())
        return std::nullopt;
    return changes.toLongLong();
}

std::optional<ElementSnapshot> TEmbeddedWB::elementSnapshot()
{
    requireDocument();
    const QVariant answer =
        runScript(PageScripts::elementSnapshot(), QWebEngineScript::ApplicationWorld);
    if (answer.isNull())
        return std::nullopt;
    const QVariantMap snapshot = answer.toMap();
    ElementSnapshot result{snapshot.value(u"changes"_s).toLongLong(), {}};
    const QVariantList elements = snapshot.value(u"elements"_s).toList();
    result.elements.reserve(elements.size());
    for (const QVariant& element : elements) {
        const QVariantList names = element.toList();
        result.elements.append({names.value(0).toString(), names.value(1).toString()});
    }
    return result;
}

void TEmbeddedWB::setValue(int index, const QString& value)
{
    fillForm({{index, value}}, std::nullopt);
}

void TEmbeddedWB::click(int index)
{
    fillForm({}, index);
}

void TEmbeddedWB::fillForm(const QList<std::pair<int, QString>>& values,
                           std::optional<int> clickIndex)
{
    requireDocument();
    QJsonArray writes;
    for (const auto& [index, value] : values)
        writes.append(QJsonArray{index, value});
    if (!clickIndex) {
        runScript(PageScripts::fillForm(writes, QJsonValue::Null),
                  QWebEngineScript::ApplicationWorld);
        return;
    }
    // Set before the call: the navigation may start while the call still waits for its answer.
    expectNavigation(NavigationGraceMs);
    const QPointer<TEmbeddedWB> self(this);
    try {
        runScript(PageScripts::fillForm(writes, *clickIndex), QWebEngineScript::ApplicationWorld);
    } catch (const DocumentError&) {
        if (self) { // nothing was clicked, so nothing will navigate
            m_navigationExpected = QDeadlineTimer();
            m_graceTimer->stop();
            noteBusyMayHaveEnded();
        }
        throw;
    }
}

QString TEmbeddedWB::pageText()
{
    requireDocument();
    return runScript(PageScripts::pageText(), QWebEngineScript::ApplicationWorld).toString();
}

std::optional<ShownPicture> TEmbeddedWB::shownPicture()
{
    requireDocument();
    const QVariant picture =
        runScript(PageScripts::shownPicture(), QWebEngineScript::ApplicationWorld);
    if (picture.isNull())
        return std::nullopt;
    const QVariantList parts = picture.toList();
    if (parts.size() != 3)
        throw DocumentError("the page described its picture oddly");
    return ShownPicture{parts.at(0).toString(), toInt(parts.at(1)), toInt(parts.at(2))};
}

QVariant TEmbeddedWB::execScript(const QString& code, const QString& language)
{
    if (language.compare(u"JavaScript", Qt::CaseInsensitive) != 0 &&
        language.compare(u"JScript", Qt::CaseInsensitive) != 0)
        throw DocumentError("unsupported script language: " + language.toStdString());
    requireDocument();
    expectNavigation(NavigationGraceMs);
    // The page's own world: its functions are undefined in the application's world.
    return runScript(PageScripts::evaluate(code), QWebEngineScript::MainWorld);
}
