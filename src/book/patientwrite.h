#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// A change of the settings hive made from a window while another process may keep the hive
// locked for seconds (zovrik-regedit merging a large file). Each try waits for the lock only a
// moment and the event loop runs between tries, so the window keeps painting and can say why it
// waits; after the limit the change is given up with nothing written.
class PatientWrite : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Written,
        StillBusy, // the hive stayed locked up to the limit
        Refused,   // the hive failed the change for another reason, told in the error
    };
    // The change's writes. They run in one transaction of the process-wide hive that holds its
    // write lock; a RegistryError thrown undoes them all.
    using Change = std::function<void()>;
    using Finish = std::function<void(Outcome outcome, const QString& error)>;

    explicit PatientWrite(QObject* parent = nullptr);

    // How long a change may wait for the lock in all.
    void setLimit(std::chrono::milliseconds limit);
    // From the start of a change until its finish is called.
    bool isWaiting() const;
    // Tries the change at once. When the hive is locked, waiting() is emitted and the change is
    // tried again from the event loop until it lands or the limit has passed. `finish` is called
    // once, with the outcome; already before start() returns when the first try decides it.
    void start(Change change, Finish finish);

signals:
    void waiting();

private:
    void tryChange();
    void end(Outcome outcome, const QString& error);

    std::chrono::milliseconds m_limit;
    QDeadlineTimer m_deadline;
    QTimer m_nextTry;
    Change m_change;
    Finish m_finish;
};
