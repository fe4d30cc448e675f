#include "platform/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr char cp1251Name[] = "windows-1251";
// What the encoder writes for a character code page 1251 cannot hold.
constexpr char Unmappable = '\x1A';

// One converter of each direction per thread, kept: opening one costs more than converting a
// name or a number with it, and the book converts tens of thousands at a time. Code page 1251 is
// single-byte, so nothing carries over from one call to the next. (Resetting an ICU converter's
// state would close it, so these are never reset, and their error count is not looked at.)
QStringEncoder& keptEncoder()
{
    thread_local QStringEncoder encoder(cp1251Name, QStringConverter::Flag::Stateless);
    return encoder;
}

QStringDecoder& keptDecoder()
{
    thread_local QStringDecoder decoder(cp1251Name, QStringConverter::Flag::Stateless);
    return decoder;
}

} // namespace

QByteArray toCp1251(QStringView text)
{
    QByteArray bytes = keptEncoder().encode(text);
    if (!bytes.contains(Unmappable))
        return bytes;
    // An unmappable character, or a 0x1A the text really held: character by character, each with
    // a fresh encoder that tells which, so that only unmappable ones become '?'.
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder one(cp1251Name);
        const QByteArray piece = one.encode(text.mid(i, len));
        bytes += one.hasError() ? QByteArray("?") : piece;
        i += len - 1;
    }
    return bytes;
}

QString fromCp1251(QByteArrayView bytes)
{
    return keptDecoder().decode(bytes);
}
