#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaObject>

class QElapsedTimer;
class QWebEngineView;

// When the stages of one send ended, in ms on the clock that times the send: the navigation to
// the answer started, the answer page took over the view (its first bytes had come), the engine's
// load ended and the outcome was shown; and, from the answer page's own timing, how long the
// gateway took from the request to the answer's first and to its last byte. They tell the
// gateway's share of a send from the rest.
class SendStages
{
public:
    SendStages(QWebEngineView* view, const QElapsedTimer& clock);
    ~SendStages();
    SendStages(const SendStages&) = delete;
    SendStages& operator=(const SendStages&) = delete;

    // Once the outcome was shown, at `shownMs`: every stage, with the page's timing read now.
    QJsonObject finish(double shownMs);

private:
    QWebEngineView* m_view;
    QList<QMetaObject::Connection> m_connections;
    double m_started = -1;
    double m_answerCommitted = -1;
    double m_loaded = -1;
};
