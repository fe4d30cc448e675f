/*
 * Serves one simulated gateway site and ties its pages together through a session cookie. Each
 * request is routed by path to the start page, captcha, answer page, frames, logo, decoy or moved
 * pages. A page load or captcha request opens a session, each captcha request issues a new code,
 * and a submission takes that code, compares it with the posted code field and chooses an answer,
 * and the journal records each step. Shared state is touched only inside short locked blocks, and
 * requested delays are waited out after the lock is released.
 */
#include "gatesim/answers.h"
#include "gatesim/formdata.h"
#include "gatesim/gatewaypages.h"
#include "gatesim/gatewaysites.h"
#include "gatesim/pictures.h"
#include "gatesim/server.h"

namespace {

constexpr char sessionCookie[] = "SESSIONID";

QString presentedSession(const httplib::Request& request)
{
    // Cookies are split on ';' and trimmed, and the first SESSIONID wins; with no such cookie the
    // session is empty, which openSession treats as unknown.
    const QByteArray cookies = QByteArray::fromStdString(request.get_header_value("Cookie"));
    for (const QByteArray& cookie : cookies.split(';')) {
        const QByteArray trimmed = cookie.trimmed();
        if (trimmed.startsWith(QByteArray(sessionCookie) + '='))
            return QString::fromLatin1(trimmed.mid(qstrlen(sessionCookie) + 1));
    }
    return {};
}

void setSessionCookie(Reply& reply, const QString& session)
{
    // path=/ sends the cookie with every path of the host, so the captcha and answer requests
    // carry the session that the page set.
    reply.headers.append({QByteArrayLiteral("Set-Cookie"),
                          QByteArray(sessionCookie) + '=' + session.toLatin1() + "; path=/"});
}

QString fieldValue(const QList<QPair<QString, QString>>& fields, const char16_t* name)
{
    for (const auto& [field, value] : fields)
        if (field == QString::fromUtf16(name))
            return value;
    return {};
}

} // namespace

Reply GateServer::serveGateway(const GatewaySite& site, const httplib::Request& request,
                               const QUrl& url)
{
    std::optional<PageChange> change;
    {
        std::lock_guard lock(m_lock);
        if (m_switches.changes.contains(site.siteId()))
            change = m_switches.changes.value(site.siteId());
    }
    const QString path = url.path();
    // Only a non-POST request to the start page's path gets the page. Under Redirect it instead
    // gets a redirect to MovedPath, resolved against the start page's address.
    if (path == QUrl(site.gateway().startPage()).path() && request.method != "POST") {
        if (change == PageChange::Redirect)
            return redirectReply(QUrl(site.gateway().startPage())
                                     .resolved(QUrl(QString::fromUtf16(MovedPath)))
                                     .toString());
        return serveStartPage(site, request, change);
    }
    if (path == QString::fromUtf16(site.answerPath))
        return serveAnswer(site, request, url);
    // The whole URL is matched against the gateway's captcha pattern, ignoring case. Under the
    // Captcha change the moved picture path is served as well.
    if (site.isCaptchaAddress(url.toString()) ||
        (change == PageChange::Captcha && path == QString::fromUtf16(MovedCaptchaPath)))
        return serveCaptcha(site, request);
    if (path == QString::fromUtf16(LogoPath) || path == QString::fromUtf16(site.decoySrc))
        return pngReply(plainPng(88, 31, QString::fromUtf16(site.colour)));
    for (int n = 1; n <= FrameCount; ++n)
        if (path == framePath(n))
            return htmlReply(framePageHtml(site, n));
    if (change == PageChange::InFrame && path == QString::fromUtf16(FormFramePath))
        return htmlReply(formFrameHtml(site));
    if (change == PageChange::Redirect && path == QString::fromUtf16(MovedPath))
        return htmlReply(movedPageHtml(site));
    // The moved form page is the unchanged start page, so after a Redirect the real form sits one
    // step further on.
    if (change == PageChange::Redirect && path == QString::fromUtf16(MovedFormPath) &&
        request.method != "POST")
        return serveStartPage(site, request, std::nullopt);
    return htmlReply(QStringLiteral("<html><body>Страница не найдена.</body></html>"), 404);
}

Reply GateServer::serveStartPage(const GatewaySite& site, const httplib::Request& request,
                                 std::optional<PageChange> change)
{
    QString session;
    bool framed = false;
    std::optional<std::chrono::milliseconds> delay;
    bool wait = false;
    {
        std::lock_guard lock(m_lock);
        session = m_captchas.openSession(site.siteId(), presentedSession(request));
        m_journal.pageLoaded(site.siteId(), session);
        framed = m_switches.framed.contains(site.siteId());
        // Under pageNever, hold is given no delay; otherwise a positive pageDelayMs is passed as
        // the delay, e.g. 500 gives 500 ms.
        wait = m_switches.pageNever || m_switches.pageDelayMs > 0;
        if (!m_switches.pageNever)
            delay = std::chrono::milliseconds(m_switches.pageDelayMs);
    }
    if (wait)
        hold(request, delay);
    Reply reply = htmlReply(startPageHtml(site, framed, change));
    setSessionCookie(reply, session);
    return reply;
}

Reply GateServer::serveCaptcha(const GatewaySite& site, const httplib::Request& request)
{
    // A picture asked for without a known session starts one, as a page load would.
    const QString presented = presentedSession(request);
    QString session, code;
    {
        std::lock_guard lock(m_lock);
        session = m_captchas.openSession(site.siteId(), presented);
        code = m_captchas.issueCode(site.siteId(), session);
        m_journal.codeIssued(site.siteId(), session, code);
    }
    Reply reply = pngReply(captchaPng(code));
    // The cookie is sent only when openSession made a new session, that is, when the presented one
    // was missing or unknown.
    if (session != presented)
        setSessionCookie(reply, session);
    return reply;
}

Reply GateServer::serveAnswer(const GatewaySite& site, const httplib::Request& request,
                              const QUrl& url)
{
    Submission submission;
    submission.fields =
        decodeFormFields(request.method == "POST" ? QByteArray::fromStdString(request.body)
                                                  : url.query(QUrl::FullyEncoded).toLatin1());
    submission.session = presentedSession(request);
    std::optional<std::chrono::milliseconds> delay;
    bool wait = false;
    Answer answer;
    {
        std::lock_guard lock(m_lock);
        submission.expected = m_captchas.takeCode(site.siteId(), submission.session);
        // An empty expected code means none was issued or it was already taken, so codeOk is false
        // whatever the field holds.
        submission.codeOk = !submission.expected.isEmpty() &&
                            fieldValue(submission.fields, site.codeName) == submission.expected;
        // A per-site error switch takes precedence; only without one can the phone number ask for
        // an answer, as the help text describes for six zeros and a digit.
        int requested = m_switches.errors.value(site.siteId(), NoRequestedAnswer);
        if (requested == NoRequestedAnswer)
            requested = reservedNumberAnswer(fieldValue(submission.fields, site.phoneName));
        answer = chooseAnswer(site.siteId(), submission.codeOk, requested);
        // Under the Answers change only the sentence of a success is reworded; the journal still
        // records the answer name as success.
        if (answer.name == QStringLiteral("success") &&
            m_switches.changes.value(site.siteId()) == PageChange::Answers)
            answer.sentence = QString::fromUtf16(ReworkedSuccess);
        submission.answer = answer.name;
        m_journal.submitted(site.siteId(), submission);
        wait = m_switches.submitNever || m_switches.submitDelayMs > 0;
        if (!m_switches.submitNever)
            delay = std::chrono::milliseconds(m_switches.submitDelayMs);
    }
    if (wait)
        hold(request, delay);
    return htmlReply(answerPageHtml(site, answer.sentence));
}
