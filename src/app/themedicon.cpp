/*
 * The desktop theme's icon of a name, else the program's bundled SVG.
 */
#include "app/themedicon.h"

#include <QIcon>

using namespace Qt::StringLiterals;

QIcon themedIcon(const QString& name)
{
    return QIcon::fromTheme(name, QIcon(u":/pictures/%1.svg"_s.arg(name)));
}
