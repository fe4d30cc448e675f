/*
 * Exercises the embedded browser control TEmbeddedWB against small pages served on loopback,
 * checking its busy state, completion signals, element access, script calls, option-dependent
 * behaviour and error handling. PageServer answers each request from its own worker threads and
 * records per-path hit counts and the last User-Agent under a mutex, so the GUI thread can read
 * them while a load runs. Each test builds controls with makeBrowser inside one shared window,
 * which cleanup destroys after every test. Tests wait through waitUntil or the QTRY macros, both
 * of which keep the event loop running. initTestCase must run first: it starts the server and
 * records a loopback port whose listener was closed again, used as an address nobody answers.
 */
#include "browser/browserprofile.h"
#include "browser/embeddedwb.h"
#include "browsertestmain.h"
#include "systembrowser.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Upper bound in milliseconds for every wait on a load, completion or idle state in these tests
// (15 s).
constexpr int LoadTimeoutMs = 15000;

// Content type sent with every page; the charset matters for the non-ASCII answer of the form
// tests.
const char* const HtmlType = "text/html; charset=utf-8";

// Small fixed pages on loopback, served from a thread of their own.
class PageServer
{
public:
    // All routes are registered before the port is bound and the listening thread starts, so no
    // request can arrive before its handler exists.
    PageServer()
    {
        // Makes a handler that counts the request and answers with one fixed page; the captured
        // pointer refers to a string literal, so it stays valid for the whole run.
        const auto page = [this](const char* html) {
            return [this, html](const httplib::Request& request, httplib::Response& response) {
                count(request);
                response.set_content(html, HtmlType);
            };
        };
        // One navigation here yields three documents, the top page and two iframes, which the
        // completion tests count.
        m_server.Get("/framed", page(R"HTML(<!DOCTYPE html><html><head><title>Framed</title></head>
<body><p>Top text</p><iframe src="/frame1"></iframe><iframe src="/frame2"></iframe></body></html>)HTML"));
        m_server.Get("/frame1", page("<html><body>First frame</body></html>"));
        m_server.Get("/frame2", page("<html><body>Second frame</body></html>"));
        // Three picture addresses: one relative, one in upper case and one with a query string,
        // all caught by the /pics/ route below.
        m_server.Get("/images", page(R"HTML(<html><body><img src="pics/a.png">
<p><img src="/pics/B.PNG"></p><img src="/pics/c.png?n=1"></body></html>)HTML"));
        // Both elements ask to preload and autoplay, so a control that allows media fetches both
        // addresses during the load.
        m_server.Get("/media", page(R"HTML(<html><body>
<video src="/clip.webm" preload="auto" autoplay muted></video>
<audio src="/sound.wav" preload="auto" autoplay></audio></body></html>)HTML"));
        // Thirteen elements in all once the parser adds HEAD and BODY; the doubled space and the
        // padded class check that class names come back unchanged.
        m_server.Get("/elements",
                     page(R"HTML(<!DOCTYPE html><html><head><title>Elements</title></head>
<body><div class="box  Wide" title="Tip">text</div><svg class="icon"><circle r="1"></circle></svg>
<a href="/target">link</a><form><input class=" BText " name="a"><textarea></textarea>
<select><option>1</option></select></form></body></html>)HTML"));
        // The form posts both fields to /answer, whose reply echoes them back.
        m_server.Get("/form", page(R"HTML(<html><body><p>Send form</p>
<form method="post" action="/answer"><input name="phone"><textarea name="msg"></textarea>
<input type="submit" value="Go"></form></body></html>)HTML"));
        // onSend lives in the page's own script world, so calling it shows execScript reaches the
        // page's functions.
        m_server.Get("/script", page(R"HTML(<html><head><script>
function onSend() { document.forms[0].submit(); }
</script></head><body><form method="post" action="/answer">
<input type="hidden" name="phone" value="via onSend"></form></body></html>)HTML"));
        // The load handler opens a window by script; the link asks for a new window and is drawn
        // as a blue block, so its colour shows when the page is on screen.
        m_server.Get("/popup", page(R"HTML(<html><body onload="window.open('/frame1')">
<a href="/frame2" target="_blank" style="display:block;width:200px;height:40px;background:#00f">new
window</a>
</body></html>)HTML"));
        // The title records which way confirm answered, so the test can see how the dialogs were
        // handled without any window appearing.
        m_server.Get("/alert", page(R"HTML(<html><body onload="alert('hello');
document.title = confirm('sure?') ? 'confirmed' : 'refused';">After the box</body></html>)HTML"));
        // spin busy-waits inside the page for the given milliseconds and returns that number,
        // blocking the page for as long as a test needs.
        m_server.Get("/spin", page(R"HTML(<html><head><script>
function spin(ms) { var start = Date.now(); while (Date.now() - start < ms) {} return ms; }
</script></head><body>Spinner</body></html>)HTML"));
        // Content far larger than the 400x600 window, plus a field that tries to take focus both
        // by autofocus and by script.
        m_server.Get("/tall", page(R"HTML(<html><body><div style="height: 5000px; width: 5000px">
Tall</div><input id="field" autofocus><script>document.getElementById('field').focus();</script>
</body></html>)HTML"));
        // Holds the answer for up to 250 x 20 ms = 5 s, but leaves the loop as soon as m_stopping
        // is set so the destructor is not kept waiting.
        m_server.Get("/slow", [this](const httplib::Request& request, httplib::Response& response) {
            count(request);
            for (int i = 0; i < 250 && !m_stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            response.set_content("<html><body>Slow</body></html>", HtmlType);
        });
        // Answers a form a little late, as a gateway does.
        m_server.Post("/answer", [this](const httplib::Request& request,
                                        httplib::Response& response) {
            count(request);
            // The 400 ms delay opens a window between the click and the answer during which the
            // control must stay busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            response.set_content("<html><body>Received phone=" + request.get_param_value("phone") +
                                     " msg=" + request.get_param_value("msg") + "</body></html>",
                                 HtmlType);
        });
        // Encoded once; the handler keeps its own copy of the bytes in its capture.
        const std::string png = pngBytes();
        // A regular-expression route: every path under /pics/ gets the same 4x4 picture.
        m_server.Get(R"(/pics/.*)",
                     [this, png](const httplib::Request& request, httplib::Response& response) {
                         count(request);
                         response.set_content(png, "image/png");
                     });
        // Declared as PNG but the body does not decode, for the picture that fails to decode.
        m_server.Get("/broken.png",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         count(request);
                         response.set_content("not a picture", "image/png");
                     });
        // Both media addresses get 4096 bytes that are no real video or sound, so the elements end
        // in an error even when fetched.
        m_server.Get(R"(/(clip\.webm|sound\.wav))",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         count(request);
                         response.set_content(std::string(4096, 'x'), "application/octet-stream");
                     });
        // Each connection serves a single request and is then closed, so no connection stays open
        // between requests.
        m_server.set_keep_alive_max_count(1);
        // Bound and listening from here on; the thread only accepts.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks this thread until stop() is called.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    // The order matters: m_stopping first releases any /slow handler, stop() then ends
    // listen_after_bind, and only then can join() return.
    ~PageServer()
    {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    // Builds an absolute loopback address; the path is expected to begin with a slash, for example
    // "/framed".
    QString url(const QString& path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path);
    }

    // Sums the hits of every recorded path that starts with prefix (rfind at position 0 is a
    // starts-with test); counts grow over the whole run, so tests compare before and after.
    int hits(const std::string& prefix) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [path, count] : m_hits)
            if (path.rfind(prefix, 0) == 0)
                n += count;
        return n;
    }

    // The header of the most recent counted request, or an empty string before any request.
    std::string lastUserAgent() const
    {
        std::lock_guard lock(m_mutex);
        return m_userAgent;
    }

private:
    // A 4x4 black picture encoded as PNG; the shown-picture test expects "image/png 4x4" from it.
    static std::string pngBytes()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::black);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return buffer.data().toStdString();
    }

    // Runs on the server's worker threads; the mutex guards both fields against the GUI thread's
    // readers.
    void count(const httplib::Request& request)
    {
        std::lock_guard lock(m_mutex);
        ++m_hits[request.path];
        m_userAgent = request.get_header_value("User-Agent");
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Read by request handlers without the mutex, hence atomic.
    std::atomic<bool> m_stopping = false;
    // Mutable so the const readers can lock it.
    mutable std::mutex m_mutex;
    // Keyed by request path, so a picture with a query string counts under its path.
    std::map<std::string, int> m_hits;
    std::string m_userAgent;
};

// Runs the event loop until `done` holds. Unlike QTest::qWaitFor it never sleeps with events
// pending, which would slow every one of the engine's many steps of a page load.
template <typename Predicate> bool waitUntil(Predicate done, int timeoutMs = LoadTimeoutMs)
{
    // Checks done before the deadline, so a condition that already holds returns true even after
    // the deadline has passed.
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each round runs a nested loop that handles all pending events until the 5 ms single-shot
        // quits it; the timer's context is the loop, so it cannot fire after the loop is gone.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Counts emissions whose second argument is true, which the tests treat as the top document's
// completion; for /framed three emissions give 1.
int topFrameEvents(const QSignalSpy& spy)
{
    int n = 0;
    for (const QList<QVariant>& event : spy)
        n += event.at(1).toBool() ? 1 : 0;
    return n;
}

} // namespace

// QTest runs each private slot as a test and feeds each *_data slot's rows to the slot of the same
// name.
class EmbeddedWBTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void noDocumentBeforeFirstNavigation();
    void navigate_busyUntilEveryFrameDocumentCompletes();
    void navigate_blankPageCompletesOnce();
    void images_addressesWhetherOrNotDownloaded_data();
    void images_addressesWhetherOrNotDownloaded();
    void media_fetchedOnlyWhenAllowed_data();
    void media_fetchedOnlyWhenAllowed();
    void shownPicture_onlyForPictureDocuments_data();
    void shownPicture_onlyForPictureDocuments();
    void allCollection_tagAndClassNames();
    void changeCount_movesWithWhatTheSearchesSee_data();
    void changeCount_movesWithWhatTheSearchesSee();
    void clickSubmit_busyUntilAnswerPageIsIn();
    void execScript_callsThePagesOwnFunction();
    void execScript_errorsAreDocumentErrors();
    void newWindow_refusedOrHandedToSystemBrowser_data();
    void newWindow_refusedOrHandedToSystemBrowser();
    void alertAndConfirm_silent();
    void localPage_readsNoOtherFile();
    void unreachableAddress_showsErrorTextOnceIdle_data();
    void unreachableAddress_showsErrorTextOnceIdle();
    void stop_endsLoadWithoutErrorPage();
    void textSelection_offWithoutAddingElements_data();
    void textSelection_offWithoutAddingElements();
    void commonSettings_userAgentScrollBarsAndFocus();
    void callTimeout_throwsAndLateAnswerIsHarmless();
    void events_heldUntilDocumentCallReturns();
    void profile_outlivesOwnerWhileControlUsesIt();
    void idle_toldOnceBusyHasEnded_data();
    void idle_toldOnceBusyHasEnded();

private:
    QWidget* window();
    TEmbeddedWB* makeBrowser(const BrowserOptions& options = {});
    bool load(TEmbeddedWB* browser, const QString& path);

    // The server lives for the whole run, the window only for one test, and m_closedAddress is
    // fixed in initTestCase.
    std::unique_ptr<PageServer> m_server;
    std::unique_ptr<QWidget> m_window;
    QString m_closedAddress;
};

// Starts the server and finds a loopback port by letting a probe listen on any free port, then
// closes it so nothing answers there.
void EmbeddedWBTest::initTestCase()
{
    m_server = std::make_unique<PageServer>();
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_closedAddress = u"http://127.0.0.1:%1/nothing"_s.arg(probe.serverPort());
    probe.close();
}

// Deleting the window deletes every control, field and profile parented to it, so each test starts
// from fresh controls.
void EmbeddedWBTest::cleanup()
{
    m_window.reset();
}

// Created lazily on first use and shown at once, so controls added to it are on screen.
QWidget* EmbeddedWBTest::window()
{
    if (!m_window) {
        m_window = std::make_unique<QWidget>();
        m_window->setLayout(new QVBoxLayout);
        m_window->resize(400, 600);
        m_window->show();
    }
    return m_window.get();
}

// Every control gets its own profile, owned by the window, and is added to the layout and shown
// before it is returned.
TEmbeddedWB* EmbeddedWBTest::makeBrowser(const BrowserOptions& options)
{
    auto* browser = new TEmbeddedWB(window());
    browser->configure(createBrowserProfile(window()), options);
    window()->layout()->addWidget(browser);
    browser->show();
    return browser;
}

// Navigates and waits for the top document's completion and the end of Busy.
bool EmbeddedWBTest::load(TEmbeddedWB* browser, const QString& path)
{
    // The spy is attached before Navigate so no completion can be missed.
    QSignalSpy spy(browser, &TEmbeddedWB::DocumentComplete);
    browser->Navigate(m_server->url(path));
    // Frame completions are ignored; the load ends only when the top document has completed and
    // the control is no longer busy.
    return waitUntil([&] { return topFrameEvents(spy) == 1 && !browser->Busy(); });
}

// Before any navigation the control is idle and every document read throws DocumentError.
void EmbeddedWBTest::noDocumentBeforeFirstNavigation()
{
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(!wb->Busy());
    QVERIFY(!wb->hasDocument());
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->frameCount());
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->pageText());
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->allElements());
}

void EmbeddedWBTest::navigate_busyUntilEveryFrameDocumentCompletes()
{
    // Per the assertions below, the two frame completions arrive first in either order, then the
    // top one, and frameCount can be read inside each of them.
    TEmbeddedWB* wb = makeBrowser();
    // As the gateway window does: read the frame count inside every completion.
    QList<int> framesSeen;
    // Connected before the spy; -1 marks a completion during which frameCount threw.
    connect(wb, &TEmbeddedWB::DocumentComplete, this, [&] {
        try {
            framesSeen.append(wb->frameCount());
        } catch (const DocumentError&) {
            framesSeen.append(-1);
        }
    });
    QSignalSpy spy(wb, &TEmbeddedWB::DocumentComplete);

    wb->Navigate(m_server->url(u"/framed"_s));
    // Busy is already true when Navigate returns, before any event has been handled.
    QVERIFY(wb->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(topFrameEvents(spy) == 1, LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!wb->Busy(), LoadTimeoutMs);

    // Three completions: two frames plus the top page.
    QCOMPARE(spy.size(), 3);
    QSet<QString> frames;
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(spy.at(i).at(1).toBool(), false);
        frames.insert(spy.at(i).at(0).toUrl().path());
    }
    QCOMPARE(frames, (QSet<QString>{u"/frame1"_s, u"/frame2"_s}));
    QCOMPARE(spy.at(2).at(0).toUrl().path(), u"/framed"_s);
    QCOMPARE(spy.at(2).at(1).toBool(), true);
    QCOMPARE(framesSeen.size(), 3);
    QVERIFY(!framesSeen.contains(-1));
    // The count read at the top document's completion, after both frames were in.
    QCOMPARE(framesSeen.last(), 2);

    QVERIFY(wb->hasDocument());
    const QString text = wb->pageText();
    QVERIFY2(text.contains(u"Top text"_s), qPrintable(text));
    // pageText holds the top document's text only, not the text of its frames.
    QVERIFY(!text.contains(u"First frame"_s));
}

// about:blank gives a single completion and an empty document with no frames, images or text.
void EmbeddedWBTest::navigate_blankPageCompletesOnce()
{
    TEmbeddedWB* wb = makeBrowser();
    QSignalSpy spy(wb, &TEmbeddedWB::DocumentComplete);
    wb->Navigate(u"about:blank"_s);
    QVERIFY(wb->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!wb->Busy(), LoadTimeoutMs);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toUrl(), QUrl(u"about:blank"_s));
    QVERIFY(wb->hasDocument());
    QCOMPARE(wb->frameCount(), 0);
    QCOMPARE(wb->imageCount(), 0);
    QCOMPARE(wb->pageText(), QString());
}

void EmbeddedWBTest::images_addressesWhetherOrNotDownloaded_data()
{
    QTest::addColumn<bool>("loadImages");
    QTest::newRow("captcha pane downloads images") << true;
    QTest::newRow("gateway browser does not") << false;
}

// The image addresses come back absolute and in document order whether or not the pictures were
// downloaded; "pics/a.png" resolves against /images to /pics/a.png, while case and query string
// are kept.
void EmbeddedWBTest::images_addressesWhetherOrNotDownloaded()
{
    QFETCH(bool, loadImages);
    BrowserOptions options;
    options.loadImages = loadImages;
    TEmbeddedWB* wb = makeBrowser(options);
    const int hitsBefore = m_server->hits("/pics/");
    QVERIFY(load(wb, u"/images"_s));

    const QStringList expected{m_server->url(u"/pics/a.png"_s), m_server->url(u"/pics/B.PNG"_s),
                               m_server->url(u"/pics/c.png?n=1"_s)};
    QCOMPARE(wb->images(), expected);
    QCOMPARE(wb->imageCount(), 3);
    QCOMPARE(wb->imageSrc(1), expected.at(1));
    // Indices run from 0 to imageCount() - 1, so index 3 of three images throws.
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->imageSrc(3));
    // The load event waits for every image the page fetches.
    QCOMPARE(m_server->hits("/pics/") - hitsBefore, loadImages ? 3 : 0);
}

void EmbeddedWBTest::shownPicture_onlyForPictureDocuments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plainImageDocuments");
    // Each row pairs a path and the plain-image option with the expected type and size as text.
    QTest::addColumn<QString>("picture"); // "type width x height"; empty: none

    QTest::newRow("picture") << u"/pics/a.png"_s << false << u"image/png 4x4"_s;
    QTest::newRow("picture as the captcha pane shows it")
        << u"/pics/a.png"_s << true << u"image/png 4x4"_s;
    QTest::newRow("picture that does not decode") << u"/broken.png"_s << true << u"image/png 0x0"_s;
    QTest::newRow("page with pictures") << u"/images"_s << true << QString();
}

void EmbeddedWBTest::shownPicture_onlyForPictureDocuments()
{
    QFETCH(QString, path);
    QFETCH(bool, plainImageDocuments);
    QFETCH(QString, picture);
    BrowserOptions options;
    options.plainImageDocuments = plainImageDocuments;
    TEmbeddedWB* wb = makeBrowser(options);
    QVERIFY(load(wb, path));
    const std::optional<ShownPicture> shown = wb->shownPicture();
    // The optional result is turned into "type WxH" text, or an empty string when there is none,
    // so one comparison covers both cases.
    QCOMPARE(shown ? u"%1 %2x%3"_s.arg(shown->type).arg(shown->width).arg(shown->height)
                   : QString(),
             picture);
}

void EmbeddedWBTest::media_fetchedOnlyWhenAllowed_data()
{
    QTest::addColumn<bool>("playMedia");
    QTest::newRow("banner plays media") << true;
    QTest::newRow("gateway browser does not") << false;
}

void EmbeddedWBTest::media_fetchedOnlyWhenAllowed()
{
    QFETCH(bool, playMedia);
    BrowserOptions options;
    options.playMedia = playMedia;
    TEmbeddedWB* wb = makeBrowser(options);
    const int clipBefore = m_server->hits("/clip.webm");
    const int soundBefore = m_server->hits("/sound.wav");
    QVERIFY(load(wb, u"/media"_s));
    // Either way both elements end in an error: blocked, or not really a video or a sound.
    const QString bothFailed = u"document.querySelector('video').error !== null &&"
                               " document.querySelector('audio').error !== null"_s;
    // The error state is polled through repeated script calls until both elements report one.
    QTRY_VERIFY_WITH_TIMEOUT(wb->execScript(bothFailed).toBool(), LoadTimeoutMs);
    // The clip and the sound are fetched only when playMedia is set.
    QCOMPARE(m_server->hits("/clip.webm") > clipBefore, playMedia);
    QCOMPARE(m_server->hits("/sound.wav") > soundBefore, playMedia);
}

void EmbeddedWBTest::allCollection_tagAndClassNames()
{
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(load(wb, u"/elements"_s));

    // In document order: 0 HTML, 1 HEAD, 2 TITLE, 3 BODY, 4 DIV, 5 svg, 6 circle, 7 A, 8 FORM, 9
    // INPUT, 10 TEXTAREA, 11 SELECT, 12 OPTION; SVG tags keep their lower case.
    const QList<DomElement> all = wb->allElements();
    QStringList tags;
    for (const DomElement& e : all)
        tags.append(e.tagName);
    QCOMPARE(tags, (QStringList{u"HTML"_s, u"HEAD"_s, u"TITLE"_s, u"BODY"_s, u"DIV"_s, u"svg"_s,
                                u"circle"_s, u"A"_s, u"FORM"_s, u"INPUT"_s, u"TEXTAREA"_s,
                                u"SELECT"_s, u"OPTION"_s}));
    QCOMPARE(wb->allCount(), all.size());

    QCOMPARE(all.at(4).className, u"box  Wide"_s);
    QCOMPARE(all.at(4).title, u"Tip"_s);
    // For most elements string is the script object's default text; for a link it is the link's
    // address.
    QCOMPARE(all.at(4).string, u"[object HTMLDivElement]"_s);
    QCOMPARE(all.at(5).className, u"icon"_s); // an SVG element's class, from its attribute
    QCOMPARE(all.at(7).string, m_server->url(u"/target"_s)); // a link's string is its address
    QCOMPARE(all.at(9).className, u" BText "_s);
    QCOMPARE(all.at(0).className, QString());

    const std::optional<DomElement> input = wb->elementWithin(9);
    QVERIFY(input);
    QCOMPARE(input->tagName, all.at(9).tagName);
    QCOMPARE(input->className, all.at(9).className);
    // An index one past the end gives an empty result, while a negative index throws.
    QVERIFY(!wb->elementWithin(int(all.size())));
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->elementWithin(-1));
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->setValue(-1, u"x"_s));
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->click(all.size()));
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->click(6)); // an SVG circle has no click()
}

void EmbeddedWBTest::changeCount_movesWithWhatTheSearchesSee_data()
{
    QTest::addColumn<QString>("change"); // run by the page's own world after the snapshot
    QTest::addColumn<bool>("counted");
    QTest::newRow("nothing") << u"0"_s << false;
    QTest::newRow("class changed")
        << u"document.querySelector('input').className = 'other'"_s << true;
    QTest::newRow("SVG class changed")
        << u"document.querySelector('svg').setAttribute('class', 'other')"_s << true;
    QTest::newRow("element added")
        << u"document.forms[0].appendChild(document.createElement('input'))"_s << true;
    QTest::newRow("element removed") << u"document.querySelector('textarea').remove()"_s << true;
    QTest::newRow("text typed") << u"document.querySelector('input').value = 'typed'"_s << false;
    QTest::newRow("title changed") << u"document.querySelector('div').title = 'other'"_s << false;
}

// The count that tells a search on a snapshot of the collection from one on the live collection.
void EmbeddedWBTest::changeCount_movesWithWhatTheSearchesSee()
{
    QFETCH(QString, change);
    QFETCH(bool, counted);
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(load(wb, u"/elements"_s));

    // The snapshot must match a fresh allElements list element by element and carry the change
    // count current when it was taken.
    const std::optional<ElementSnapshot> snapshot = wb->elementSnapshot();
    QVERIFY(snapshot);
    const QList<DomElement> all = wb->allElements();
    QCOMPARE(snapshot->elements.size(), all.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        QCOMPARE(snapshot->elements[i].tagName, all[i].tagName);
        QCOMPARE(snapshot->elements[i].className, all[i].className);
    }
    QCOMPARE(wb->documentChanges(), snapshot->changes);

    // The script's result is ignored; the "0" row runs a harmless expression that changes nothing.
    wb->execScript(change);
    // Only changes to tag names, class names or the set of elements move the count; typed text and
    // titles do not.
    QCOMPARE(wb->documentChanges() != snapshot->changes, counted);
}

void EmbeddedWBTest::clickSubmit_busyUntilAnswerPageIsIn()
{
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(load(wb, u"/form"_s));
    int phone = -1, message = -1, submit = -1;
    const QList<DomElement> all = wb->allElements();
    // On /form the first INPUT is the phone field and the second the submit button; the
    // conditional picks which index receives i.
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).tagName == u"TEXTAREA")
            message = i;
        else if (all.at(i).tagName == u"INPUT")
            (phone < 0 ? phone : submit) = i;
    }
    QVERIFY(phone >= 0 && message >= 0 && submit >= 0);

    // Cyrillic text and an ampersand check that the posted values arrive intact.
    wb->setValue(phone, u"ПРОВЕРКА 123"_s);
    wb->setValue(message, u"текст & знаки"_s);
    QSignalSpy spy(wb, &TEmbeddedWB::DocumentComplete);
    wb->click(submit);
    // The send's own wait: pump events while busy, at most 10 s.
    QElapsedTimer waited;
    waited.start();
    // processEvents once per round without sleeping; the server's 400 ms delay means Busy must
    // hold until the answer page is in.
    do {
        QCoreApplication::processEvents();
    } while (waited.elapsed() < 10000 && wb->Busy());
    QVERIFY(!wb->Busy());

    const QString text = wb->pageText();
    QVERIFY2(text.contains(u"Received phone=ПРОВЕРКА 123 msg=текст & знаки"_s), qPrintable(text));
    // The answer page reports exactly one top-document completion.
    QTRY_COMPARE_WITH_TIMEOUT(topFrameEvents(spy), 1, LoadTimeoutMs);
}

void EmbeddedWBTest::execScript_callsThePagesOwnFunction()
{
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(load(wb, u"/script"_s));
    QCOMPARE(wb->execScript(u"typeof onSend"_s).toString(), u"function"_s);

    // The call submits the form, so the control turns busy before execScript returns.
    wb->execScript(u"onSend()"_s, u"JavaScript"_s);
    QVERIFY(wb->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!wb->Busy(), LoadTimeoutMs);
    const QString text = wb->pageText();
    QVERIFY2(text.contains(u"Received phone=via onSend"_s), qPrintable(text));
}

void EmbeddedWBTest::execScript_errorsAreDocumentErrors()
{
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(load(wb, u"/script"_s));
    // An unknown function, a thrown value, a syntax error and an unsupported language all surface
    // as DocumentError.
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->execScript(u"noSuchFunction()"_s));
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->execScript(u"throw 'page error'"_s));
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->execScript(u"function ("_s));
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->execScript(u"onSend()"_s, u"VBScript"_s));
    // Nothing of the failed calls reached the page.
    QTRY_VERIFY_WITH_TIMEOUT(!wb->Busy(), LoadTimeoutMs);
    QVERIFY(!wb->pageText().contains(u"Received"_s));
    // Script arrays and objects come back as QVariantList and QVariantMap, with nested values
    // converted.
    QCOMPARE(wb->execScript(u"[1, 'two', {three: 3}]"_s),
             QVariant(QVariantList{1, u"two"_s, QVariantMap{{u"three"_s, 3}}}));
}

void EmbeddedWBTest::newWindow_refusedOrHandedToSystemBrowser_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::newRow("gateway browser refuses") << true;
    QTest::newRow("banner keeps the default") << false;
}

void EmbeddedWBTest::newWindow_refusedOrHandedToSystemBrowser()
{
    QFETCH(bool, refuse);
    // Its opened list shows which addresses were passed on to the system browser.
    SystemBrowser systemBrowser;
    BrowserOptions options;
    options.refuseNewWindows = refuse;
    TEmbeddedWB* wb = makeBrowser(options);
    QList<bool> initialCancel;
    // Connected before the spy, so it records the cancel value as the control hands it out, before
    // any other handler changes it.
    connect(wb, &TEmbeddedWB::NewWindow, this,
            [&](const QUrl&, bool* cancel) { initialCancel.append(*cancel); });
    QSignalSpy spy(wb, &TEmbeddedWB::NewWindow);

    // The window opened by the load handler is the first NewWindow.
    QVERIFY(load(wb, u"/popup"_s)); // the page opens a window from its load event
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, LoadTimeoutMs);
    QCOMPARE(spy.at(0).at(0).toUrl(), QUrl(m_server->url(u"/frame1"_s)));

    int link = -1;
    const QList<DomElement> all = wb->allElements();
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).tagName == u"A")
            link = i;
    // The second NewWindow comes from the program's own click on the link.
    wb->click(link); // the program's own click on a link with a new-window target
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, LoadTimeoutMs);
    QCOMPARE(spy.at(1).at(0).toUrl(), QUrl(m_server->url(u"/frame2"_s)));

    // The user's click on the same link.
    const QVariantList centre =
        wb->execScript(u"(() => { const r = document.querySelector('a').getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2]; })()"_s)
            .toList();
    QCOMPARE(centre.size(), 2);
    const QPoint point(centre.at(0).toInt(), centre.at(1).toInt());
    // The engine takes input once the page is on screen: the link's blue is drawn.
    QVERIFY(waitUntil([&] { return wb->grab().toImage().pixelColor(point) == Qt::blue; }));
    // The click goes to the focus proxy, the engine's widget that receives input inside the
    // control.
    QTest::mouseClick(wb->focusProxy(), Qt::LeftButton, {}, point);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 3, LoadTimeoutMs);
    QCOMPARE(spy.at(2).at(0).toUrl(), QUrl(m_server->url(u"/frame2"_s)));

    // Only a window the user asked for opens, where the control lets any open.
    QCOMPARE(initialCancel, (QList<bool>{true, true, refuse}));
    // Only the user's click, and only when windows are not refused, reaches the system browser.
    QCOMPARE(systemBrowser.opened,
             refuse ? QList<QUrl>() : QList<QUrl>{QUrl(m_server->url(u"/frame2"_s))});
    // The control itself stays where it was.
    QTRY_VERIFY_WITH_TIMEOUT(!wb->Busy(), LoadTimeoutMs);
    // No popup replaced the control's own document.
    QCOMPARE(wb->url().path(), u"/popup"_s);
}

void EmbeddedWBTest::alertAndConfirm_silent()
{
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(load(wb, u"/alert"_s));
    // "confirmed" shows confirm answered true without any dialog holding the load up.
    QCOMPARE(wb->execScript(u"document.title"_s).toString(), u"confirmed"_s);
    QVERIFY(wb->pageText().contains(u"After the box"_s));
}

// A local page, however it got into a control, cannot read the user's other files.
void EmbeddedWBTest::localPage_readsNoOtherFile()
{
    // The directory and both files are removed when dir is destroyed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile secret(dir.filePath(u"secret.txt"_s));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("key") == 3);
    secret.close();
    QFile page(dir.filePath(u"page.html"_s));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // A synchronous request for the sibling file; the title records whether it was read or
    // refused.
    page.write(R"HTML(<html><body><script>
var request = new XMLHttpRequest();
try {
  request.open('GET', 'secret.txt', false);
  request.send();
  document.title = 'read ' + request.responseText;
} catch (e) {
  document.title = 'refused';
}
</script></body></html>)HTML");
    page.close();

    TEmbeddedWB* wb = makeBrowser();
    QSignalSpy spy(wb, &TEmbeddedWB::DocumentComplete);
    // Loaded as a local file address, in the same directory as the file it tries to read.
    wb->Navigate(QUrl::fromLocalFile(page.fileName()).toString());
    QVERIFY(waitUntil([&] { return topFrameEvents(spy) == 1 && !wb->Busy(); }));
    QCOMPARE(wb->execScript(u"document.title"_s).toString(), u"refused"_s);
}

void EmbeddedWBTest::unreachableAddress_showsErrorTextOnceIdle_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("engineFails");
    // Only the closed port reaches a failed load in the engine; the other two addresses are
    // expected to produce no engine failure.
    QTest::newRow("nobody listening") << m_closedAddress << true;
    QTest::newRow("no host") << u"http://"_s << false;
    QTest::newRow("no address") << QString() << false;
}

void EmbeddedWBTest::unreachableAddress_showsErrorTextOnceIdle()
{
    QFETCH(QString, address);
    QFETCH(bool, engineFails);
    TEmbeddedWB* wb = makeBrowser();
    QSignalSpy spy(wb, &TEmbeddedWB::DocumentComplete);
    QList<bool> busyAtFailure;
    // Records Busy at every engine failure, to check the control is still busy when the failure is
    // reported.
    connect(wb->page(), &QWebEnginePage::loadingChanged, this,
            [&](const QWebEngineLoadingInfo& info) {
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                    busyAtFailure.append(wb->Busy());
            });
    wb->Navigate(address);
    // The page-loading timer reads the text at the first moment the control is idle: by then
    // the error document must be in, not the document from before.
    QVERIFY(waitUntil([&] { return !wb->Busy(); }));
    QCOMPARE(busyAtFailure, engineFails ? QList<bool>{true} : QList<bool>());
    const QString text = wb->pageText();
    // The error document's fixed text is already in when the control first turns idle.
    QVERIFY2(text.contains(u"Невозможно отобразить страницу"_s), qPrintable(text));
    QVERIFY(wb->hasDocument());
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, LoadTimeoutMs);
    // The error document is reported as the top document's completion.
    QCOMPARE(spy.at(0).at(1).toBool(), true);
}

void EmbeddedWBTest::stop_endsLoadWithoutErrorPage()
{
    TEmbeddedWB* wb = makeBrowser();
    // The first load leaves a document that must survive the stopped load.
    QVERIFY(load(wb, u"/framed"_s));
    const int slowBefore = m_server->hits("/slow");
    wb->Navigate(m_server->url(u"/slow"_s));
    // Stop is called only once the server has the request, so a load is really in progress.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->hits("/slow") > slowBefore, LoadTimeoutMs);
    QVERIFY(wb->Busy());
    wb->Stop();
    // An error document would keep the control busy until it was in.
    QTRY_VERIFY_WITH_TIMEOUT(!wb->Busy(), LoadTimeoutMs);
    const QString text = wb->pageText();
    QVERIFY2(text.contains(u"Top text"_s), qPrintable(text));
    // Stopping leaves the previous page's text and no error text.
    QVERIFY(!text.contains(TEmbeddedWB::ErrorPageText));
}

void EmbeddedWBTest::textSelection_offWithoutAddingElements_data()
{
    QTest::addColumn<bool>("allowTextSelection");
    QTest::newRow("gateway browser allows selection") << true;
    QTest::newRow("banner forbids it") << false;
}

void EmbeddedWBTest::textSelection_offWithoutAddingElements()
{
    QFETCH(bool, allowTextSelection);
    BrowserOptions options;
    options.allowTextSelection = allowTextSelection;
    TEmbeddedWB* wb = makeBrowser(options);
    QVERIFY(load(wb, u"/elements"_s));
    // With selection off the div's computed user-select is "none"; otherwise "auto".
    QCOMPARE(wb->execScript(u"getComputedStyle(document.querySelector('div')).userSelect"_s),
             QVariant(allowTextSelection ? u"auto"_s : u"none"_s));
    // Still the thirteen elements /elements has, so turning selection off adds none.
    QCOMPARE(wb->allCount(), 13);
}

void EmbeddedWBTest::commonSettings_userAgentScrollBarsAndFocus()
{
    // A field before and after the control.
    auto* before = new QLineEdit(window());
    // The control is created between the two fields, so it sits between them in the focus chain.
    TEmbeddedWB* wb = makeBrowser();
    auto* after = new QLineEdit(window());
    window()->layout()->addWidget(before);
    window()->layout()->addWidget(after);
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    before->setFocus();
    // QTRY_COMPARE waits until focus has reached the first field.
    QTRY_COMPARE(QApplication::focusWidget(), before);

    // The page focuses a field of its own and is far larger than the control.
    QVERIFY(load(wb, u"/tall"_s));
    // The server and the page both see the profile's User-Agent.
    QCOMPARE(QString::fromStdString(m_server->lastUserAgent()), BrowserProfile::UserAgent);
    QCOMPARE(wb->execScript(u"navigator.userAgent"_s).toString(), BrowserProfile::UserAgent);
    // Zero means no vertical scroll bar despite the 5000 px content.
    QCOMPARE(wb->execScript(u"window.innerWidth - document.documentElement.clientWidth"_s).toInt(),
             0);
    // The page's autofocus and focus() call leave focus where it was.
    QCOMPARE(QApplication::focusWidget(), before);

    // Round the whole focus chain, past the engine's own widget inside the control.
    QTest::keyClick(before, Qt::Key_Tab);
    // Tab and Backtab move between the two fields in both directions, passing over the control.
    QCOMPARE(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), before);
    QTest::keyClick(before, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), after);
    // The control shows no context menu.
    QCOMPARE(wb->contextMenuPolicy(), Qt::NoContextMenu);
}

void EmbeddedWBTest::callTimeout_throwsAndLateAnswerIsHarmless()
{
    TEmbeddedWB* wb = makeBrowser();
    QVERIFY(load(wb, u"/spin"_s));
    // A 300 ms limit against a 1500 ms spin, so the call throws.
    wb->setScriptTimeout(300);
    QVERIFY_THROWS_EXCEPTION(DocumentError, wb->execScript(u"spin(1500)"_s));
    wb->setScriptTimeout(TEmbeddedWB::DefaultScriptTimeoutMs);
    // The first call's answer arrives during this one and is dropped.
    QCOMPARE(wb->execScript(u"spin(1)"_s).toInt(), 1);
    QVERIFY(wb->pageText().contains(u"Spinner"_s));
}

void EmbeddedWBTest::events_heldUntilDocumentCallReturns()
{
    TEmbeddedWB* spinner = makeBrowser();
    QVERIFY(load(spinner, u"/spin"_s));
    // Its own profile, so the spinner's blocking script does not hold up its page.
    TEmbeddedWB* loader = makeBrowser(); // its own profile, so its own page process

    bool inCall = false;
    QList<bool> seenInCall;
    connect(loader, &TEmbeddedWB::DocumentComplete, this, [&] { seenInCall.append(inCall); });
    loader->Navigate(m_server->url(u"/framed"_s));
    inCall = true;
    // The loader's page completes while this call waits for the other page.
    spinner->execScript(u"spin(2500)"_s);
    inCall = false;
    // If the loader was still busy, the held-events claim was not exercised, so the test skips.
    if (loader->Busy())
        QSKIP("the loader did not finish within the other control's call on this machine");
    QVERIFY(seenInCall.isEmpty());
    // All three completions arrive after the call: two frames and the top page.
    QTRY_COMPARE_WITH_TIMEOUT(seenInCall.size(), 3, LoadTimeoutMs);
    QCOMPARE(seenInCall, (QList<bool>{false, false, false}));
}

void EmbeddedWBTest::profile_outlivesOwnerWhileControlUsesIt()
{
    auto owner = std::make_unique<QObject>();
    // The profile is parented to owner, while the control has no parent.
    QPointer<QWebEngineProfile> profile = createBrowserProfile(owner.get());
    auto wb = std::make_unique<TEmbeddedWB>();
    wb->configure(profile, {});
    wb->show();

    owner.reset();
    // The profile survives its owner's deletion while the control still uses it.
    QVERIFY(profile);
    QVERIFY(load(wb.get(), u"/framed"_s)); // still fully working
    auto* browserProfile = qobject_cast<BrowserProfile*>(profile.data());
    // The profile records fetched addresses, including frame documents; forgetFetchedAddresses
    // empties the list.
    QVERIFY(browserProfile->fetchedAddresses().contains(m_server->url(u"/frame2"_s)));
    browserProfile->forgetFetchedAddresses();
    QVERIFY(browserProfile->fetchedAddresses().isEmpty());

    wb.reset();
    // Deleting the control also ends the profile.
    QVERIFY(!profile);
}

void EmbeddedWBTest::idle_toldOnceBusyHasEnded_data()
{
    QTest::addColumn<QString>("start"); // the page loaded first; empty: none
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text"); // on the page once the control is idle

    QTest::newRow("page load") << QString() << u"navigate"_s << u"Top text"_s;
    QTest::newRow("form submitted by a click")
        << u"/form"_s << u"click submit"_s << u"Received phone="_s;
    QTest::newRow("click that starts no navigation")
        << u"/form"_s << u"click field"_s << u"Send form"_s;
    QTest::newRow("page script that submits")
        << u"/script"_s << u"script"_s << u"Received phone=via onSend"_s;
    QTest::newRow("load stopped") << u"/framed"_s << u"stop"_s << u"Top text"_s;
    QTest::newRow("unreachable address")
        << QString() << u"unreachable"_s << TEmbeddedWB::ErrorPageText;
}

// A waiter may read the page as soon as it is told: never while the control is still busy, nor
// in the gap between a click and the navigation it starts.
void EmbeddedWBTest::idle_toldOnceBusyHasEnded()
{
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, text);
    TEmbeddedWB* wb = makeBrowser();
    if (!start.isEmpty())
        QVERIFY(load(wb, start));
    // One-based: --n reaches 0 at the n-th INPUT; input(2) on /form is the submit button, and -1
    // means there are fewer inputs.
    const auto input = [wb](int n) { // the n-th INPUT of the page
        const QList<DomElement> all = wb->allElements();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).tagName == u"INPUT" && --n == 0)
                return i;
        return -1;
    };
    QList<bool> busyWhenTold;
    // Connected before the spy, so each emission records whether the control was still busy.
    connect(wb, &TEmbeddedWB::idle, this, [&] { busyWhenTold.append(wb->Busy()); });
    QSignalSpy idle(wb, &TEmbeddedWB::idle);

    if (action == u"navigate") {
        wb->Navigate(m_server->url(u"/framed"_s));
    } else if (action == u"click submit") {
        wb->setValue(input(1), u"1"_s);
        wb->click(input(2));
    } else if (action == u"click field") {
        wb->click(input(1));
    } else if (action == u"script") {
        wb->execScript(u"onSend()"_s);
    } else if (action == u"stop") {
        const int before = m_server->hits("/slow");
        wb->Navigate(m_server->url(u"/slow"_s));
        QVERIFY(waitUntil([&] { return m_server->hits("/slow") > before; }));
        QVERIFY(idle.isEmpty());
        // Stop may leave the control idle at once; idle must still be emitted.
        wb->Stop(); // may leave the control idle at once: told all the same
    } else {
        wb->Navigate(m_closedAddress);
    }
    // Every action but stop leaves the control busy as it returns, even a click that starts no
    // navigation.
    if (action != u"stop")
        QVERIFY(wb->Busy());
    // Waits on the event loop for the idle signal; the page text must then already be the final
    // one.
    QVERIFY(idle.wait(LoadTimeoutMs));
    QVERIFY(!busyWhenTold.contains(true));
    const QString pageText = wb->pageText();
    QVERIFY2(pageText.contains(text), qPrintable(pageText));
}

ZOVRIK_BROWSER_TEST_MAIN(EmbeddedWBTest)

#include "tst_embeddedwb.moc"
