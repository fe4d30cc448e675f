#pragma once

#include <QString>

// The lines of the developer test panel's element list.

// "position : title : className : tagName : toString".
QString elementLine(int position, const QString& title, const QString& className,
                    const QString& tagName, const QString& string);

// The element position a line starts with: the part before the first " : " read as an integer;
// 0 when that part is no integer or the line holds no " : ".
int linePosition(const QString& line);
