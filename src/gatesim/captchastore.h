#pragma once

#include <QHash>
#include <QString>

// The sessions of the simulated gateways. A page load hands out a session cookie; every request
// of the gateway's captcha picture issues a new code for that session; a submission is checked
// against the session's last issued code, which it uses up. Sessions are per gateway, as cookies
// are per host. Not locked: the server holds its own lock around it.
class CaptchaStore
{
public:
    // The session the browser presented if the gateway knows it, otherwise a new one.
    QString openSession(const QString& siteId, const QString& presented);
    // A new code of 4 to 6 random digits for the session, replacing the previous one.
    QString issueCode(const QString& siteId, const QString& session);
    // The code last issued for the session (empty when none), now used up.
    QString takeCode(const QString& siteId, const QString& session);
    void clear() { m_codes.clear(); }

private:
    QHash<QString, QString> m_codes; // site id + '/' + session -> last issued code
};
