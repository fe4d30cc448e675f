#pragma once

#include "rules/elementsearch.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QWebEngineView>

#include <functional>
#include <optional>
#include <stdexcept>

class BrowserPage;
class QAuthenticator;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QTimer;

// Per-control options of the window design.
struct BrowserOptions
{
    bool loadImages = true;
    bool playMedia = false; // videos and background sounds
    bool allowTextSelection = true;
    bool refuseNewWindows = false; // the control's new-window handler sets the cancel flag
    // A picture loaded as the document itself shows at its natural size in the top-left corner
    // of a white page, as the captcha pane needs it, instead of centred on a dark one.
    bool plainImageDocuments = false;
    // A page that cannot be reached is replaced by the control's own error document, whose text
    // callers recognise; without it the control shows nothing (nor the proxy's refusal page).
    bool errorDocument = true;
};

// An error raised by a document call: a script error in the page, an element position outside
// the collection, no document, or no answer from the page in time.
class DocumentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One element of the document's `all` collection.
struct DomElement
{
    QString tagName;
    QString className;
    QString title;
    QString string; // the element's toString()
};

// The names of every element of the document's `all` collection, taken in one call together with
// the document's change count at that moment.
struct ElementSnapshot
{
    qint64 changes = 0;
    QList<ElementNames> elements;
};

// A picture shown as the document itself, as the captcha pane shows one.
struct ShownPicture
{
    QString type;  // the document's content type: image/png and the like
    int width = 0; // natural size, 0 x 0 for a picture that does not decode
    int height = 0;
};

// An off-the-record profile with the settings every browser control shares (user agent).
// The gateway browser and the captcha pane share one: the captcha is tied to the page's cookie.
// The profile outlives `parent` while a control still uses it (see BrowserProfile).
QWebEngineProfile* createBrowserProfile(QObject* parent);

// The embedded browser control. Shown like any widget, never a tab stop, no context menu, no
// engine dialogs, muted.
//
// Document calls run a script in the page and wait for its answer in a nested event loop that
// leaves user input queued. The control's events (document complete, new window) always come
// from the event loop, never in the middle of a document call of any control, so their handlers
// may make document calls. Make none from the engine's own page signals (loadFinished and the
// like): the engine runs nothing else until they return, and the call would time out.
class TEmbeddedWB : public QWebEngineView
{
    Q_OBJECT
public:
    // How long a document call waits for the page's answer.
    static constexpr int DefaultScriptTimeoutMs = 5000;
    // How long after a click or a page script the control stays busy waiting for the navigation
    // it may have caused: the engine starts a form's navigation a little after the click.
    static constexpr int NavigationGraceMs = 500;

    explicit TEmbeddedWB(QWidget* parent = nullptr);
    ~TEmbeddedWB() override;

    // Gives the control its page on the profile; called once, before the first Navigate.
    // A control used without it gets a profile of its own and the default options.
    void configure(QWebEngineProfile* profile, const BrowserOptions& options);
    const BrowserOptions& options() const { return m_options; }

    // Starts loading and returns at once.
    void Navigate(const QString& url);
    // Cancels any loading.
    void Stop();
    // True while the control loads, and from a Navigate, click() or page script until the
    // navigation it causes has started (or the grace period has passed without one), and after
    // a failed load until the control's error document is in.
    bool Busy() const;

    // Document calls. All but hasDocument() throw DocumentError.
    bool hasDocument();
    int frameCount(); // frames of the top document
    int imageCount();
    QString imageSrc(int index);     // absolute address
    QStringList images();            // every image's absolute address, in document order
    int allCount();                  // length of the `all` collection
    // Element `index` of `all`, or none when `all`, its length read in the same call, ends at or
    // before it: one round trip to the page for each step of a form search.
    std::optional<DomElement> elementWithin(int index);
    QList<DomElement> allElements(); // the whole `all` collection at this moment
    // Every attribute element `index` of `all` has, by name (lower case for HTML).
    QVariantMap attributes(int index);
    // How often the document has changed in ways the form searches could see (elements added or
    // removed, a class changed), and the collection with that count. None when the document keeps
    // no count (one the engine made without running the control's scripts).
    std::optional<qint64> documentChanges();
    std::optional<ElementSnapshot> elementSnapshot();
    void setValue(int index, const QString& value);
    void click(int index);
    // Writes each value into the element at its position, in order, then clicks the element at
    // `clickIndex` when one is given: what setValue() for each and click() do, in one call.
    void fillForm(const QList<std::pair<int, QString>>& values, std::optional<int> clickIndex);
    QString pageText(); // innerText of the root element; empty for other documents
    // The picture the document is, when a picture's address was loaded as the page; none for any
    // other document.
    std::optional<ShownPicture> shownPicture();
    // Runs `code` in the page's own world, where its functions live, as the window's execScript
    // did. Answers the code's value where JSON can carry it.
    QVariant execScript(const QString& code,
                        const QString& language = QStringLiteral("JavaScript"));

    void setScriptTimeout(int ms) { m_scriptTimeoutMs = ms; }

    // Why the last navigation brought no page: the engine's network error code (negative), the
    // proxy's HTTP status (407) or 0 when it did not fail that way.
    int lastLoadError() const { return m_lastLoadError; }
    // The engine's codes for a proxy that cannot be reached or will not carry the request.
    static bool isProxyError(int loadError);

    // What the control answers when the proxy asks it to authenticate: these credentials, or a
    // refusal when `user` is empty. Holds for every later request of the control.
    void setProxyCredentials(const QString& user, const QString& password);

    // The text of the control's own page for an address that cannot be reached.
    static const QString ErrorPageText;

signals:
    // A document has finished loading: once per frame document, the top frame's last.
    void DocumentComplete(const QUrl& url, bool isTopFrame);
    // The page asks for a new window. `*cancel` starts true when options().refuseNewWindows is
    // set or the user did not start the request (by a click or a key); when it is false after
    // the handlers, an http, https or mailto address opens in the system's web browser.
    void NewWindow(const QUrl& url, bool* cancel);
    // Busy() has turned false: a load has ended, the grace after a click or script has passed
    // without a navigation, or the control was stopped. Sent from the event loop, and only when
    // Busy() is still false then, so a waiter can read the document at once.
    void idle();

protected:
    bool event(QEvent* event) override;

private:
    enum class ErrorPage { None, Scheduled, Loading };

    BrowserPage* ensurePage();
    QVariant runScript(const QString& script, quint32 worldId);
    void requireDocument();
    void expectNavigation(int graceMs);
    void noteBusyMayHaveEnded();
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onFrameDocumentLoaded(const QUrl& url, bool isTopFrame);
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    void onProxyAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator,
                                       const QString& proxyHost);
    // Replaces a page that could not load: with the error document, or with an empty one.
    void showErrorPage(const QString& html);
    void deliver(std::function<void()> event);
    void deliverHeldEvents();
    static void releaseHeldEvents();

    BrowserPage* m_page = nullptr;
    BrowserOptions m_options;
    int m_scriptTimeoutMs = DefaultScriptTimeoutMs;
    QDeadlineTimer m_navigationExpected; // expired: nothing expected
    QTimer* m_graceTimer;                // runs out with m_navigationExpected
    bool m_idlePosted = false;
    ErrorPage m_errorPage = ErrorPage::None;
    quint64 m_loadRequest = 0; // counts Navigate and Stop calls
    int m_lastLoadError = 0;
    bool m_documentSeen = false;
    bool m_topCompleteSeen = false;
    QList<std::function<void()>> m_heldEvents;
    QString m_proxyUser;
    QString m_proxyPassword;
    bool m_proxyAnswered = false; // the credentials went out since the last navigation started

    static int s_callDepth;
    static QList<QPointer<TEmbeddedWB>> s_holding;
};
