#include "browser/browserpage.h"

#include "browser/embeddedwb.h"
#include "browser/pagescripts.h"

#include <QUuid>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

using namespace Qt::StringLiterals;

namespace {

// Videos and sounds are never even fetched by a control that must not play them.
class MediaBlocker : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMedia)
            info.block(true);
    }
};

// Runs in every frame, in the application's own world: the page's scripts cannot see or
// disturb it.
QWebEngineScript frameScript(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    return script;
}

} // namespace

BrowserPage::BrowserPage(QWebEngineProfile* profile, const BrowserOptions& options, QObject* parent)
    : QWebEnginePage(profile, parent),
      m_marker(u"zovrik-document-complete-"_s + QUuid::createUuid().toString(QUuid::Id128) + u':')
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::AutoLoadImages, options.loadImages);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // The control shows its own error document, one that callers can recognise by its text.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // Script pop-ups must reach the new-window event, where the control decides their fate.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // No document, local or not, reads the user's files or hands them on: the engine lets a
    // local page read every other local file unless told otherwise.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    setAudioMuted(true);
    if (!options.playMedia)
        setUrlRequestInterceptor(new MediaBlocker(this));

    scripts().insert(
        frameScript(u"document-complete"_s, PageScripts::documentCompleteWatcher(m_marker)));
    scripts().insert(frameScript(u"change-counter"_s, PageScripts::changeCounter()));
    if (!options.allowTextSelection)
        scripts().insert(frameScript(u"no-text-selection"_s, PageScripts::noTextSelection()));
    if (options.plainImageDocuments)
        scripts().insert(frameScript(u"plain-image-document"_s, PageScripts::plainImageDocument()));
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString&) {}

bool BrowserPage::javaScriptConfirm(const QUrl&, const QString&)
{
    // As if OK were pressed: a hidden page must not stall on a question nobody sees. The engine
    // asks this also before leaving a page that objects to being left.
    return true;
}

bool BrowserPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

QStringList BrowserPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    return {};
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                           int, const QString&)
{
    // Pages' own console output is of no use to anyone here and is dropped.
    if (!message.startsWith(m_marker) || message.size() == m_marker.size())
        return;
    const QChar frame = message.at(m_marker.size());
    emit frameDocumentLoaded(QUrl(message.mid(m_marker.size() + 1)), frame == u'T');
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType)
{
    // With no page given here, the engine raises newWindowRequested with the address.
    return nullptr;
}
