#pragma once

#include <QFont>

// The windows' designed face at a size in pixels. Fontconfig gives Arial's metric twin where
// Arial itself is missing.
inline QFont arialFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
