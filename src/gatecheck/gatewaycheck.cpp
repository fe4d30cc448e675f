/*
 * Runs one gateway's check as three stages in order: the start page loads in the gateway browser,
 * the recipe's steps are traced over the live elements and the found fields' attributes are
 * compared, then the captcha address loads in the pane. The run stops at the first stage that
 * fails. All stages read the one QDeadlineTimer that check() builds, so they share a single time
 * budget. waitFor drives a local event loop that re-tests a condition whenever either control
 * signals idle or DocumentComplete. Failures go through fail() into the report, which keeps the
 * stage and the message.
 */
#include "gatecheck/gatewaycheck.h"

#include "browser/captchasearch.h"
#include "browser/embeddedwb.h"
#include "browser/liveelements.h"
#include "rules/catalogue.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Where the page went and what it holds, which explain a search that comes back empty.
QString searchContext(const PageOutcome& page)
{
    // Each note begins with "; " so it can be appended straight after a failure message; with no
    // frames and no redirect the result is empty and adds nothing. With 3 frames and a redirect to
    // X the text is "; the page has 3 frames, which the search does not enter; the start page
    // redirected to X".
    QString context;
    if (page.frames == 1)
        context += u"; the page has 1 frame, which the search does not enter"_s;
    else if (page.frames > 1)
        context += u"; the page has %1 frames, which the search does not enter"_s.arg(page.frames);
    if (page.redirected)
        context += u"; the start page redirected to "_s + page.url;
    return context;
}

// The page's elements as the form search reads them, within the gateway's time: a page of
// endless elements ends the search at the limit.
class ElementsWithinLimit : public ElementCollection
{
public:
    // QDeadlineTimer holds an absolute moment, so the copy expires exactly when the caller's
    // deadline does.
    ElementsWithinLimit(TEmbeddedWB& browser, const QDeadlineTimer& deadline)
        : m_elements(browser), m_deadline(deadline)
    {
    }

    std::optional<ElementNames> elementWithin(int position) override
    {
        // This is checked before every element read, so a page that keeps growing stops the search
        // with the same DocumentError a broken page throws. locateFields catches it and reports it
        // at the step reached.
        if (m_deadline.hasExpired())
            throw DocumentError("the search ran past the time limit");
        return m_elements.elementWithin(position);
    }

private:
    LiveElements m_elements;
    QDeadlineTimer m_deadline;
};

} // namespace

GatewayCheck::GatewayCheck(TEmbeddedWB& browser, TEmbeddedWB& captchaPane,
                           std::chrono::seconds limit, const QString& proxy)
    : m_browser(browser), m_pane(captchaPane), m_limit(limit), m_proxy(proxy)
{
}

// The proxy's fault told apart from the gateway's, as the engine's error code tells it.
QString GatewayCheck::unreachedPage(int loadError) const
{
    const QString code = u" (the browser's error %1)"_s.arg(loadError);
    // With no proxy there is nothing else to blame, so every error is laid on the gateway. With a
    // proxy, isProxyError chooses between the two messages. A load error of 5 ends every message
    // with " (the browser's error 5)".
    if (m_proxy.isEmpty())
        return u"page not reached: the gateway did not answer"_s + code;
    if (TEmbeddedWB::isProxyError(loadError))
        return u"page not reached: the proxy %1 cannot be reached or refused the request"_s.arg(
                   m_proxy) +
               code;
    return u"page not reached: the gateway did not answer through the proxy %1"_s.arg(m_proxy) +
           code;
}

GatewayReport GatewayCheck::check(const Gateway& gateway)
{
    GatewayReport report;
    report.gateway = &gateway;
    // One deadline covers all three stages: time spent loading the page is taken from what the
    // field search and the captcha get.
    const QDeadlineTimer deadline(m_limit);
    // Thanks to short-circuiting, locateFields runs only after the page loaded, and loadCaptcha
    // only after every field matched. So report.captcha stays empty when an earlier stage failed.
    if (loadPage(report, deadline) && locateFields(report, deadline))
        loadCaptcha(report, deadline);
    return report;
}

void GatewayCheck::fail(GatewayReport& report, CheckStage stage, const QString& failure)
{
    report.failedStage = stage;
    report.failure = failure;
}

bool GatewayCheck::waitFor(const std::function<bool()>& done, const QDeadlineTimer& deadline)
{
    // The condition is tested first so that one already true returns without entering a loop that
    // no later signal might ever quit.
    if (done())
        return true;
    QEventLoop loop;
    // The connections below use the loop as context, so Qt removes them when the loop is destroyed
    // at return, before `look` could outlive the references it captures.
    const auto look = [&] {
        if (done())
            loop.quit();
    };
    // Both controls are watched whichever one the caller waits on, so a signal from either
    // re-tests the condition.
    for (TEmbeddedWB* control : {&m_browser, &m_pane}) {
        QObject::connect(control, &TEmbeddedWB::idle, &loop, look);
        QObject::connect(control, &TEmbeddedWB::DocumentComplete, &loop, look);
    }
    // The timer is tied to the loop, so it is cancelled with it; when it fires, the loop ends even
    // if no control ever reports.
    QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
    // The condition is tested again rather than trusted from the quit, because the loop also ends
    // when the deadline passes.
    return done();
}

// As the program loads it, its documents counted, the frames' and the top one's; the top
// document completes last, once every frame's has. The handler makes no document call: made while
// another event is being delivered, a call now and then gets the engine's answer only when some
// later timer wakes the event loop (measured with Qt's default GLib event loop), and this program
// has no other timer running.
bool GatewayCheck::loadPage(GatewayReport& report, const QDeadlineTimer& deadline)
{
    QElapsedTimer clock;
    clock.start();
    PageOutcome& page = report.page;
    bool topComplete = false;
    // Any load left over from the previous gateway's check is ended before this gateway's counting
    // connection is made.
    m_browser.Stop();
    // Every DocumentComplete is counted, the frames' and the top one's. topComplete turns true on
    // the first top-frame completion and stays true.
    const QMetaObject::Connection counting = QObject::connect(
        &m_browser, &TEmbeddedWB::DocumentComplete, &m_browser, [&](const QUrl&, bool isTopFrame) {
            ++page.documents;
            topComplete = topComplete || isTopFrame;
        });
    m_browser.Navigate(report.gateway->startPage());
    waitFor([&] { return topComplete && !m_browser.Busy(); }, deadline);
    // The lambda captures the local topComplete and the report by reference, so it must be
    // disconnected before they go out of scope. Otherwise a later DocumentComplete would write to
    // a dead variable.
    QObject::disconnect(counting);
    page.ms = clock.elapsed();
    // A page whose load has ended is searched, as the program's loading timer searches it.
    page.loaded = !m_browser.Busy();
    if (!page.loaded) {
        // The unfinished load is stopped so it does not keep running into the next gateway's
        // check.
        m_browser.Stop();
        fail(report, CheckStage::Page,
             u"page not loaded within the %1 s limit"_s.arg(m_limit.count()));
        return false;
    }
    // pageText, lastLoadError and frameCount can throw DocumentError; any of them turns into a
    // "page not readable" failure.
    try {
        // The browser's error page is recognised by its text. Frames are read only once the page
        // is known not to be that error page.
        page.errorPage = m_browser.pageText().contains(TEmbeddedWB::ErrorPageText);
        if (page.errorPage) {
            page.loadError = m_browser.lastLoadError();
            fail(report, CheckStage::Page, unreachedPage(page.loadError));
            return false;
        }
        page.frames = m_browser.frameCount();
    } catch (const DocumentError& error) {
        fail(report, CheckStage::Page,
             u"page not readable: %1"_s.arg(QString::fromUtf8(error.what())));
        return false;
    }
    page.url = m_browser.url().toString();
    // Any difference between the final address and the start page, for example a login path
    // appended, counts as a redirect.
    page.redirected = m_browser.url() != QUrl(report.gateway->startPage());
    return true;
}

bool GatewayCheck::locateFields(GatewayReport& report, const QDeadlineTimer& deadline)
{
    QElapsedTimer clock;
    clock.start();
    const Gateway& gateway = *report.gateway;
    // The recipe is dereferenced unchecked: every gateway given to check() must have a recipe for
    // its operator and region.
    const Recipe& recipe = *findRecipe(gateway.operatorIndex, gateway.regionIndex);
    ElementsWithinLimit elements(m_browser, deadline);
    QList<StepOutcome> outcomes;
    QString pageError;
    try {
        // On a throw, outcomes keeps the steps already traced, and the message below names
        // outcomes.size() + 1 as the step that failed. Two traced steps before the throw give "at
        // step 3".
        traceLocateSteps(recipe, elements, outcomes);
    } catch (const DocumentError& error) {
        pageError = QString::fromUtf8(error.what());
    }
    report.fieldsMs = clock.elapsed();
    // outcomes[i] pairs with recipe.steps[i] by index, so the trace never yields more outcomes
    // than the recipe has steps.
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const StepOutcome& outcome = outcomes[i];
        report.steps.append({recipe.steps[i].target, describeStep(recipe.steps[i]), outcome.start,
                             outcome.found, outcome.element.tagName, outcome.element.className});
    }
    if (!pageError.isEmpty()) {
        fail(report, CheckStage::Fields,
             u"page failed during the form search at step %1: %2"_s.arg(outcomes.size() + 1)
                 .arg(pageError));
        return false;
    }
    // The trace stops at the first step that finds nothing, so only the last outcome can be a
    // miss. For example, 3 outcomes with the last unfound give step index 2, reported as "step 3".
    if (!outcomes.last().found) {
        const LocateStep& step = recipe.steps[outcomes.size() - 1];
        fail(report, CheckStage::Fields,
             u"%1 not found: step %2, %3"_s.arg(fieldName(step.target))
                     .arg(outcomes.size())
                     .arg(describeStep(step)) +
                 searchContext(report.page));
        return false;
    }
    // Attributes are compared only once every step has found its element.
    return checkExpectations(report, recipe);
}

// Every field found, its attributes tell whether it is the right one: a search that finds another
// element where the right one vanished would pass otherwise.
bool GatewayCheck::checkExpectations(GatewayReport& report, const Recipe& recipe)
{
    // report.steps and recipe.steps share indexes. Every step here has a position, since this runs
    // only after the last step found its element and the earlier ones each did.
    for (qsizetype i = 0; i < report.steps.size(); ++i) {
        StepReport& step = report.steps[i];
        try {
            step.attributes = m_browser.attributes(*step.position);
        } catch (const DocumentError& error) {
            fail(report, CheckStage::Fields,
                 u"page failed while its %1's attributes were read: %2"_s.arg(
                     fieldName(step.field), QString::fromUtf8(error.what())));
            return false;
        }
        for (const ExpectedAttribute& expected : recipe.steps[i].expected) {
            // Names are looked up in lower case while values are compared exactly. An expected
            // Name="phone" matches the key "name" with "phone", but not with "Phone".
            const QVariant found = step.attributes.value(expected.name.toLower());
            if (found.isValid() && found.toString() == expected.value)
                continue;
            // The first mismatch fails the whole stage, for example: message field found is not
            // the expected one: step 3 found textarea with no name attribute, not name="text".
            fail(report, CheckStage::Fields,
                 u"%1 found is not the expected one: step %2 found %3 with %4, not %5=\"%6\""_s
                     .arg(fieldName(step.field))
                     .arg(i + 1)
                     .arg(step.tag,
                          found.isValid()
                              ? u"%1=\"%2\""_s.arg(expected.name.toLower(), found.toString())
                              : u"no %1 attribute"_s.arg(expected.name.toLower()),
                          expected.name, expected.value));
            return false;
        }
    }
    return true;
}

// The picture as the captcha pane loads it: the same profile, so with the page's cookie.
void GatewayCheck::loadCaptcha(GatewayReport& report, const QDeadlineTimer& deadline)
{
    QElapsedTimer clock;
    clock.start();
    // emplace makes report.captcha present as soon as this stage starts, so the report shows the
    // stage was reached even when it fails.
    CaptchaOutcome& captcha = report.captcha.emplace();
    captcha.pattern = report.gateway->captchaPattern();
    captcha.url = findCaptchaUrl(m_browser, *report.gateway);
    try {
        // A throw leaves pictures at 0; the count feeds only the not-found message.
        captcha.pictures = m_browser.imageCount();
    } catch (const DocumentError&) {
        // Only told in the report's words below.
    }
    if (captcha.url.isEmpty()) {
        // Time is recorded before failing, so totalMs includes this stage on every path.
        captcha.ms = clock.elapsed();
        fail(report, CheckStage::Captcha,
             u"captcha not found: no address of the page's %1 pictures contains \"%2\""_s
                     .arg(captcha.pictures)
                     .arg(captcha.pattern) +
                 searchContext(report.page));
        return;
    }
    bool shown = false;
    // This repeats loadPage's stop, connect, navigate, wait and disconnect sequence, but counts
    // nothing: only the top-frame completion matters.
    m_pane.Stop();
    const QMetaObject::Connection watching =
        QObject::connect(&m_pane, &TEmbeddedWB::DocumentComplete, &m_pane,
                         [&](const QUrl&, bool isTopFrame) { shown = shown || isTopFrame; });
    m_pane.Navigate(captcha.url);
    const bool loaded = waitFor([&] { return shown && !m_pane.Busy(); }, deadline);
    QObject::disconnect(watching);
    QString problem;
    if (!loaded) {
        m_pane.Stop();
        problem = u"captcha picture not loaded within the %1 s limit"_s.arg(m_limit.count());
    } else {
        try {
            captcha.picture = m_pane.shownPicture();
            // The order sets the message: no picture plus the error page text means unreachable;
            // no picture otherwise means the address gave something else; a picture with a zero
            // side did not decode.
            if (!captcha.picture && m_pane.pageText().contains(TEmbeddedWB::ErrorPageText))
                problem = u"captcha picture not reached: the browser showed its error page"_s;
            else if (!captcha.picture)
                problem = u"captcha address gave no picture"_s;
            else if (captcha.picture->width == 0 || captcha.picture->height == 0)
                problem = u"captcha picture does not decode"_s;
        } catch (const DocumentError& error) {
            problem = u"captcha picture not readable: %1"_s.arg(QString::fromUtf8(error.what()));
        }
    }
    captcha.ms = clock.elapsed();
    if (!problem.isEmpty())
        fail(report, CheckStage::Captcha, problem);
}
