#pragma once

#include <QByteArray>
#include <QString>

// Stored texts and the text utilities work on Windows code page 1251; widgets and pages use
// QString. These two functions are the only crossing between the two.

// Characters that 1251 cannot hold become '?', as Windows does.
QByteArray toCp1251(QStringView text);
QString fromCp1251(QByteArrayView bytes);
