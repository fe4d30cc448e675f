#include "gatesim/formdata.h"

#include "platform/codepage.h"

#include <QByteArray>

namespace {

QString decodePart(QByteArray part)
{
    // The browser writes spaces as '+' and every other special byte as %XX of its 1251 code.
    return fromCp1251(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
}

} // namespace

QList<QPair<QString, QString>> decodeFormFields(QByteArrayView encoded)
{
    QList<QPair<QString, QString>> fields;
    for (const QByteArray& pair : encoded.toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decodePart(pair), QString()});
        else
            fields.append({decodePart(pair.left(equals)), decodePart(pair.mid(equals + 1))});
    }
    return fields;
}
