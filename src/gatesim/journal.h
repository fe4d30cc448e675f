#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One form submission as a gateway received it.
struct Submission
{
    QString session;                       // the session cookie it came with
    QList<QPair<QString, QString>> fields; // every field as posted, decoded from code page 1251
    QString expected;                      // the session's last issued code, empty when none
    bool codeOk = false;
    QString answer; // Answer::name
};

// What the simulated sites saw, for tests to read over the control address. Not locked: the
// server holds its own lock around it.
class Journal
{
public:
    void pageLoaded(const QString& siteId, const QString& session);
    void codeIssued(const QString& siteId, const QString& session, const QString& code);
    void submitted(const QString& siteId, const Submission& submission);
    void requested(const QString& method, const QString& url);
    void proxyAuthRejected(const QString& host)
    {
        ++m_proxyAuthRejected;
        ++m_proxyAuthRejectedByHost[host];
    }
    void clear();

    // Per gateway: page loads with the session each was served in, codes issued in order,
    // submissions with their fields (and by role: prefix, phone, message, code); every request to
    // the simulated sites in order (the control address's own are left out); rejected proxy
    // authentications, in all and per host asked for.
    QJsonObject toJson() const;

private:
    struct SiteRecord
    {
        QStringList pageSessions;             // one per page load, in order
        QList<QPair<QString, QString>> codes; // session, code
        QList<Submission> submissions;
    };
    QHash<QString, SiteRecord> m_sites;
    QList<QPair<QString, QString>> m_requests; // method, absolute address
    qsizetype m_requestsDropped = 0;
    int m_proxyAuthRejected = 0;
    QHash<QString, int> m_proxyAuthRejectedByHost;
};
