#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One answer of a simulated site, before it goes out through the HTTP server.
struct Reply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// An HTML page in code page 1251, declared as such, as the operators' pages are.
Reply htmlReply(const QString& html, int status = 200);
Reply pngReply(const QByteArray& png);
Reply textReply(int status, const QString& text);
// A temporary redirect to the absolute address.
Reply redirectReply(const QString& url);
