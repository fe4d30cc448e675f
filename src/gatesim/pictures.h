#pragma once

#include <QByteArray>
#include <QString>

// The simulator's pictures, as PNG files. Drawn with plain shapes, so no fonts are needed.

// A captcha: the digits as slanted seven-segment figures over a few noise lines.
QByteArray captchaPng(const QString& digits);
// A framed block of one colour (#rrggbb): logos and other decorations.
QByteArray plainPng(int width, int height, const QString& colour);
// The home site's picture banner number n (1..4).
QByteArray bannerPng(int n);
