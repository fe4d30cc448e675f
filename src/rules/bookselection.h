#pragma once

#include <QString>

// The book window's hand-over of a chosen entry to the main window.
struct TBookSelection
{
    qint32 Chosen = 0; // exactly 1 means an entry was chosen
    qint32 OperatorIndex = -1;
    qint32 RegionIndex = -1;
    QString Phone; // the ten characters after "+7"
    QString Name;
};
