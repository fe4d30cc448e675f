/*
 * Keeps one captcha code per gateway site and session in a single hash. openSession adds a session
 * with an empty code, issueCode overwrites that code, and takeCode returns it and empties it, so
 * each issued code can be matched only once.
 */
#include "gatesim/captchastore.h"

#include <QRandomGenerator>

#include <utility>

namespace {
QString key(const QString& siteId, const QString& session)
{
    return siteId + u'/' + session;
}
} // namespace

QString CaptchaStore::openSession(const QString& siteId, const QString& presented)
{
    if (!presented.isEmpty() && m_codes.contains(key(siteId, presented)))
        return presented;
    QString session;
    do {
        // A random 64-bit number written in hex; the loop draws again only if that session already
        // exists for the same site.
        session = QString::number(QRandomGenerator::global()->generate64(), 16);
    } while (m_codes.contains(key(siteId, session)));
    m_codes.insert(key(siteId, session), QString());
    return session;
}

QString CaptchaStore::issueCode(const QString& siteId, const QString& session)
{
    QRandomGenerator* random = QRandomGenerator::global();
    const int length = random->bounded(4, 7);
    QString code;
    for (int i = 0; i < length; ++i)
        code += QChar(u'0' + random->bounded(10));
    m_codes.insert(key(siteId, session), code);
    return code;
}

QString CaptchaStore::takeCode(const QString& siteId, const QString& session)
{
    const auto it = m_codes.find(key(siteId, session));
    if (it == m_codes.end())
        return {};
    return std::exchange(it.value(), QString());
}
