/*
 * Builds the message's code page 1251 bytes with CRLF line breaks, and measures them after
 * transliteration.
 */
#include "rules/messagelength.h"

#include "platform/codepage.h"
#include "rules/textutil.h"

#include <QString>

QByteArray messageBytes(QStringView memoText)
{
    QByteArray bytes = toCp1251(memoText);
    bytes.replace('\n', "\r\n");
    return bytes;
}

qsizetype messageLength(QStringView memoText)
{
    return Translit(messageBytes(memoText)).size();
}
