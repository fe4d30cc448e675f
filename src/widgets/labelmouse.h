#pragma once

#include <QObject>

class QWidget;

// A label's mouse as the label's own Click, MouseEnter and MouseLeave events: a label has no
// signals for them. A click is the left button pressed and released over the label.
class LabelMouse : public QObject
{
    Q_OBJECT
public:
    // Watches `label` and belongs to it.
    explicit LabelMouse(QWidget* label);

signals:
    void clicked();
    void entered();
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_pressed = false;
};
