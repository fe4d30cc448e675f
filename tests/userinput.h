#pragma once

#include "eventwait.h"

#include <QApplication>
#include <QComboBox>
#include <QString>
#include <QTest>
#include <QWidget>

// The object name of the control that has the keyboard focus, empty when none has.
inline QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// Types the text key by key into whichever control has the focus at each key, as the keyboard
// would; a tab character presses Tab.
inline void strike(QStringView text)
{
    for (const QChar c : text) {
        const auto key = c == u'\t' ? Qt::Key_Tab : Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, QString(c),
                            Qt::NoModifier);
    }
}

// Gives the control the focus; true once it has it.
inline bool focusOn(QWidget* w)
{
    w->setFocus(Qt::OtherFocusReason);
    return waitFor([w] { return QApplication::focusWidget() == w; });
}

// Chooses item `index` of the list with the arrow keys, the list focused first, as a user does.
inline bool chooseWithArrows(QComboBox* list, int index)
{
    if (!focusOn(list))
        return false;
    for (int tries = list->count(); list->currentIndex() != index && tries > 0; --tries)
        QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    return list->currentIndex() == index;
}

// Presses Tab in the focused control; true once the focus has moved on.
inline bool pressTab()
{
    QWidget* from = QApplication::focusWidget();
    QTest::keyClick(from, Qt::Key_Tab);
    return waitFor([from] { return QApplication::focusWidget() != from; });
}
