#pragma once

#include <QByteArray>

// Text utilities on code page 1251 byte strings. Casing is fixed arithmetic on the byte ranges
// of the Russian alphabet, independent of any locale. Every function takes its text by value and
// returns a new one; any byte, zero included, is a valid character.

QByteArray UpperCaseRu(QByteArray text);
QByteArray LowerCaseRu(QByteArray text);
QByteArray Translit(const QByteArray& text);
QByteArray DeleteSpaces(QByteArray text);

QByteArray XorBytes(QByteArray text, quint8 key);
QByteArray BytesToHex(const QByteArray& text);
QByteArray HexToBytes(QByteArray hex);

// The reversible scrambling of the stored proxy password; the byte is a setting whose default
// is the built-in one.
constexpr quint8 ScrambleByte = 0x5A;
QByteArray EncodeText(const QByteArray& text, quint8 key = ScrambleByte);
QByteArray DecodeText(const QByteArray& hex, quint8 key = ScrambleByte);
