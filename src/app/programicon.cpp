/*
 * Prefers the theme's icon named by the desktop id, falling back to embedded 48- and 256-pixel
 * PNGs.
 */
#include "app/programicon.h"

#include "rules/product.h"

#include <QIcon>

using namespace Qt::StringLiterals;

QIcon programIcon()
{
    QIcon builtIn;
    for (const int size : {48, 256})
        builtIn.addFile(u":/icons/hicolor/%1x%1/apps/%2.png"_s.arg(size).arg(Product::DesktopId));
    return QIcon::fromTheme(QString::fromUtf16(Product::DesktopId), builtIn);
}
