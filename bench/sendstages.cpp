/*
 * Times the stages of one send. The constructor hooks three signals of the view and records, on
 * the caller's clock, the first time each one fires; finish then asks the page for its navigation
 * timing and gathers everything into one JSON object. The clock is held by reference in the
 * handlers, so it must outlive the object, and the destructor removes the handlers.
 */
#include "sendstages.h"

#include "enginewait.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

double msOn(const QElapsedTimer& clock)
{
    // Nanosecond reading converted to milliseconds, keeping the fraction.
    return double(clock.nsecsElapsed()) / 1e6;
}

// The first time only: a later signal of the same kind belongs to another load.
void note(double& stage, const QElapsedTimer& clock)
{
    // -1 marks a stage not yet seen; a stage that never fires stays -1 in the JSON.
    if (stage < 0)
        stage = msOn(clock);
}

} // namespace

SendStages::SendStages(QWebEngineView* view, const QElapsedTimer& clock) : m_view(view)
{
    // The connections have no context object, so only the destructor's disconnects stop them from
    // reaching a destroyed object.
    m_connections << QObject::connect(view, &QWebEngineView::loadStarted,
                                      [this, &clock] { note(m_started, clock); })
                  << QObject::connect(view, &QWebEngineView::urlChanged,
                                      [this, &clock] { note(m_answerCommitted, clock); })
                  << QObject::connect(view, &QWebEngineView::loadFinished,
                                      [this, &clock] { note(m_loaded, clock); });
}

SendStages::~SendStages()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

QJsonObject SendStages::finish(double shownMs)
{
    // Both gateway figures are measured from requestStart; if the script yields no list, value()
    // falls back and both come out as 0.
    const QVariantList gateway =
        evaluate(m_view, u"(function(){var n=performance.getEntriesByType('navigation')[0];"
                         u"return [n.responseStart-n.requestStart,n.responseEnd-n.requestStart];"
                         u"})()"_s)
            .toList();
    return {{u"navigationStarted"_s, m_started},
            {u"answerCommitted"_s, m_answerCommitted},
            {u"loadFinished"_s, m_loaded},
            {u"shown"_s, shownMs},
            {u"gatewayFirstByte"_s, gateway.value(0).toDouble()},
            {u"gatewayLastByte"_s, gateway.value(1).toDouble()}};
}
