#pragma once

#include <QByteArray>
#include <QStringView>

// The message as the gateways receive it: the memo's text in code page 1251, each line break a
// carriage return and line feed as a Windows memo holds it.
QByteArray messageBytes(QStringView memoText);

// The length a gateway's limit applies to: the characters of the transliterated message, so that
// a Cyrillic letter counts as many characters as its Latin replacement has.
qsizetype messageLength(QStringView memoText);
