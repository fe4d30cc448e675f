#pragma once

#include <QApplication>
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
