/*
 * Records what the simulated sites saw and renders it as one JSON object. Handler calls append to
 * per-site records keyed by site id, each created on its first use, and to a capped list of
 * requests. clear() empties all of it, counters included. toJson walks the gateway list rather
 * than the records, so every gateway appears even with no activity, and records under ids that no
 * gateway has are left out.
 */
#include "gatesim/journal.h"

#include "gatesim/gatewaysites.h"

#include <QJsonArray>

namespace {

// Older requests are dropped beyond this many, so a long demo does not grow without end.
constexpr qsizetype maxRequests = 5000;

// Copies the posted fields into an object; a name posted twice keeps its last value, because
// insert overwrites. Each field is then added again under its role when the site names that field
// and it was posted. For example, with phoneName "tel" and a posted tel=9161234567, the entry also
// gets phone: 9161234567.
QJsonObject submissionJson(const GatewaySite& site, const Submission& submission)
{
    QJsonObject fields;
    for (const auto& [name, value] : submission.fields)
        fields.insert(name, value);
    QJsonObject json{
        {QStringLiteral("session"), submission.session},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("expected"), submission.expected},
        {QStringLiteral("codeOk"), submission.codeOk},
        {QStringLiteral("answer"), submission.answer},
    };
    const std::pair<const char16_t*, const char16_t*> roles[] = {
        {u"prefix", site.prefixName},
        {u"phone", site.phoneName},
        {u"message", site.messageName},
        {u"code", site.codeName},
    };
    for (const auto& [role, name] : roles) {
        const QString field = QString::fromUtf16(name);
        if (!field.isEmpty() && fields.contains(field))
            json.insert(QString::fromUtf16(role), fields.value(field));
    }
    return json;
}

} // namespace

void Journal::pageLoaded(const QString& siteId, const QString& session)
{
    m_sites[siteId].pageSessions.append(session);
}

void Journal::codeIssued(const QString& siteId, const QString& session, const QString& code)
{
    m_sites[siteId].codes.append({session, code});
}

void Journal::submitted(const QString& siteId, const Submission& submission)
{
    m_sites[siteId].submissions.append(submission);
}

void Journal::requested(const QString& method, const QString& url)
{
    m_requests.append({method, url});
    // Drops from the front, so the list keeps the newest 5000 requests. m_requestsDropped counts
    // the ones lost, so a reader can tell the list no longer starts at the beginning.
    if (m_requests.size() > maxRequests) {
        m_requests.removeFirst();
        ++m_requestsDropped;
    }
}

void Journal::clear()
{
    m_sites.clear();
    m_requests.clear();
    m_requestsDropped = 0;
    m_proxyAuthRejected = 0;
    m_proxyAuthRejectedByHost.clear();
}

QJsonObject Journal::toJson() const
{
    QJsonObject gateways;
    for (const GatewaySite& site : gatewaySites()) {
        // For a gateway never seen, value() returns an empty record, which gives zero page loads
        // and empty lists.
        const SiteRecord record = m_sites.value(site.siteId());
        QJsonArray codes;
        for (const auto& [session, code] : record.codes)
            codes.append(
                QJsonObject{{QStringLiteral("session"), session}, {QStringLiteral("code"), code}});
        QJsonArray submissions;
        for (const Submission& submission : record.submissions)
            submissions.append(submissionJson(site, submission));
        gateways.insert(
            site.siteId(),
            QJsonObject{
                {QStringLiteral("host"), site.gateway().host()},
                {QStringLiteral("startPage"), site.gateway().startPage()},
                {QStringLiteral("captchaPattern"), site.gateway().captchaPattern()},
                {QStringLiteral("pageLoads"), record.pageSessions.size()},
                {QStringLiteral("pageSessions"), QJsonArray::fromStringList(record.pageSessions)},
                {QStringLiteral("codes"), codes},
                {QStringLiteral("submissions"), submissions},
            });
    }
    QJsonArray requests;
    for (const auto& [method, url] : m_requests)
        requests.append(
            QJsonObject{{QStringLiteral("method"), method}, {QStringLiteral("url"), url}});
    QJsonObject byHost;
    // Copies the per-host rejection counts into an object keyed by host.
    for (auto it = m_proxyAuthRejectedByHost.cbegin(); it != m_proxyAuthRejectedByHost.cend(); ++it)
        byHost.insert(it.key(), it.value());
    return {
        {QStringLiteral("gateways"), gateways},
        {QStringLiteral("requests"), requests},
        {QStringLiteral("requestsDropped"), m_requestsDropped},
        {QStringLiteral("proxyAuthRejected"), m_proxyAuthRejected},
        {QStringLiteral("proxyAuthRejectedByHost"), byHost},
    };
}
