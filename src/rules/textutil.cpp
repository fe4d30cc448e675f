#include "rules/textutil.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Latin replacements of the 32 lower-case letters а..я (0xE0..0xFF), in code order.
constexpr const char* TranslitTable[32] = {
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "c", "ch", "sh", "sch", "\"", "yi", "'", "ye", "yu", "ya",
};

bool inRange(quint8 b, quint8 low, quint8 high) { return b >= low && b <= high; }

int hexValue(char c)
{
    for (int i = 0; i < 16; ++i)
        if (HexDigits[i] == c)
            return i;
    return -1;
}

} // namespace

QByteArray UpperCaseRu(QByteArray text)
{
    for (char& c : text) {
        const quint8 b = static_cast<quint8>(c);
        if (inRange(b, 0x61, 0x7A) || b >= 0xE0)
            c = static_cast<char>(b - 0x20);
    }
    return text;
}

QByteArray LowerCaseRu(QByteArray text)
{
    for (char& c : text) {
        const quint8 b = static_cast<quint8>(c);
        if (inRange(b, 0x41, 0x5A) || inRange(b, 0xC0, 0xDF))
            c = static_cast<char>(b + 0x20);
    }
    return text;
}

QByteArray Translit(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size() * 2);
    for (const char c : text) {
        const quint8 b = static_cast<quint8>(c);
        if (b >= 0xE0)
            result += TranslitTable[b - 0xE0];
        else if (b >= 0xC0)
            result += UpperCaseRu(TranslitTable[b - 0xC0]);
        else
            result += c;
    }
    return result;
}

QByteArray DeleteSpaces(QByteArray text)
{
    text.removeIf([](char c) { return c == ' '; });
    return text;
}

QByteArray XorBytes(QByteArray text, quint8 key)
{
    for (char& c : text)
        c = static_cast<char>(static_cast<quint8>(c) ^ key);
    return text;
}

QByteArray BytesToHex(const QByteArray& text)
{
    QByteArray hex;
    hex.reserve(text.size() * 2);
    for (const char c : text) {
        const quint8 b = static_cast<quint8>(c);
        hex += HexDigits[b >> 4];
        hex += HexDigits[b & 0x0F];
    }
    return hex;
}

// Lenient on purpose: a damaged stored password decodes to a wrong one, never to a failure.
QByteArray HexToBytes(QByteArray hex)
{
    for (char& c : hex)
        if (hexValue(c) < 0)
            c = '0';
    if (hex.size() % 2 != 0)
        hex.prepend('0');
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
    return bytes;
}

QByteArray EncodeText(const QByteArray& text, quint8 key) { return BytesToHex(XorBytes(text, key)); }

QByteArray DecodeText(const QByteArray& hex, quint8 key) { return XorBytes(HexToBytes(hex), key); }
