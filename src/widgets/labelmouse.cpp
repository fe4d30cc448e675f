/*
 * Turns a widget's raw mouse events into clicked, entered and left signals through an event filter
 * that the widget owns.
 */
#include "widgets/labelmouse.h"

#include <QMouseEvent>
#include <QWidget>

LabelMouse::LabelMouse(QWidget* label) : QObject(label)
{
    label->installEventFilter(this);
}

bool LabelMouse::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        emit entered();
        break;
    case QEvent::Leave:
        emit left();
        break;
    case QEvent::MouseButtonPress:
        // Only a left press arms a click, and any other press disarms it.
        m_pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool inside =
            static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
        if (m_pressed && mouse->button() == Qt::LeftButton && inside) {
            m_pressed = false;
            emit clicked();
        }
        break;
    }
    default:
        break;
    }
    // The filter only watches: every event still reaches the label.
    return QObject::eventFilter(watched, event);
}
