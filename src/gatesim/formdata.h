#pragma once

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

// The fields of a form posted as application/x-www-form-urlencoded (or sent as a query) from a
// page in code page 1251, in the order posted, decoded to text.
QList<QPair<QString, QString>> decodeFormFields(QByteArrayView encoded);
