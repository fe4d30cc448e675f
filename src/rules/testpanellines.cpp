#include "rules/testpanellines.h"

using namespace Qt::StringLiterals;

namespace {
const QString Separator = u" : "_s;
}

QString elementLine(int position, const QString& title, const QString& className,
                    const QString& tagName, const QString& string)
{
    return QString::number(position) + Separator + title + Separator + className + Separator +
           tagName + Separator + string;
}

int linePosition(const QString& line)
{
    const qsizetype cut = line.indexOf(Separator);
    return cut < 0 ? 0 : line.left(cut).toInt(); // toInt gives 0 for anything but an integer
}
