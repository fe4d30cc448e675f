/*
 * Builds Reply values for the simulated sites: HTML encoded to code page 1251 with a matching
 * content type, PNG pictures marked no-store, plain UTF-8 text, and 302 redirects.
 */
#include "gatesim/reply.h"

#include "platform/codepage.h"

Reply htmlReply(const QString& html, int status)
{
    return {status, QByteArrayLiteral("text/html; charset=windows-1251"), toCp1251(html), {}};
}

Reply pngReply(const QByteArray& png)
{
    // Pictures are never taken from a cache: a captcha changes at every request.
    return {200, QByteArrayLiteral("image/png"), png, {{"Cache-Control", "no-store"}}};
}

Reply textReply(int status, const QString& text)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), text.toUtf8(), {}};
}

// The body repeats the address as an HTML-escaped link. The Location header carries the address
// unescaped, as UTF-8.
Reply redirectReply(const QString& url)
{
    return {302,
            QByteArrayLiteral("text/html; charset=windows-1251"),
            toCp1251(QStringLiteral("<html><body><a href=\"%1\">%1</a></body></html>")
                         .arg(url.toHtmlEscaped())),
            {{QByteArrayLiteral("Location"), url.toUtf8()}}};
}
