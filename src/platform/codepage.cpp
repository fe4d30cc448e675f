#include "platform/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr char cp1251Name[] = "windows-1251";
}

QByteArray toCp1251(QStringView text)
{
    QStringEncoder encoder(cp1251Name);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    // The encoder marks an unmappable character with 0x1A; redo it character by character so
    // that only those become '?', not a 0x1A the text really held.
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
    QStringDecoder decoder(cp1251Name);
    return decoder.decode(bytes);
}
