#include "book/patientwrite.h"

#include "platform/hive.h"

#include <utility>

using namespace std::chrono_literals;

namespace {

// Long enough for the largest import seen to end; past it the user is better told than kept
// waiting.
constexpr std::chrono::milliseconds DefaultLimit = 30s;
// A try holds the event loop up while it waits for the lock; the pause lets it run.
constexpr std::chrono::milliseconds LockWaitPerTry = 50ms;
constexpr std::chrono::milliseconds PauseBetweenTries = 50ms;

} // namespace

PatientWrite::PatientWrite(QObject* parent) : QObject(parent), m_limit(DefaultLimit)
{
    m_nextTry.setSingleShot(true);
    m_nextTry.setInterval(PauseBetweenTries);
    connect(&m_nextTry, &QTimer::timeout, this, &PatientWrite::tryChange);
}

void PatientWrite::setLimit(std::chrono::milliseconds limit)
{
    m_limit = limit;
}

bool PatientWrite::isWaiting() const
{
    return bool(m_finish);
}

void PatientWrite::start(Change change, Finish finish)
{
    m_change = std::move(change);
    m_finish = std::move(finish);
    m_deadline = QDeadlineTimer(m_limit);
    tryChange();
    if (m_nextTry.isActive())
        emit waiting();
}

void PatientWrite::tryChange()
{
    try {
        Hive::Transaction transaction(Hive::current(), LockWaitPerTry);
        m_change();
        transaction.commit();
    } catch (const HiveBusyError& error) {
        if (m_deadline.hasExpired())
            end(Outcome::StillBusy, QString::fromUtf8(error.what()));
        else
            m_nextTry.start();
        return;
    } catch (const RegistryError& error) {
        end(Outcome::Refused, QString::fromUtf8(error.what()));
        return;
    }
    end(Outcome::Written, {});
}

void PatientWrite::end(Outcome outcome, const QString& error)
{
    m_change = {};
    const Finish finish = std::exchange(m_finish, {});
    finish(outcome, error);
}
