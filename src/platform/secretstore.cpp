#include "platform/secretstore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {

// A secret store that does not answer within this time counts as unreachable.
constexpr int StoreTimeoutMs = 10000;

const QString StoreService = u"Zovrik"_s;

// Runs the job to its end in a loop of its own, as the callers are sequential. False when it did
// not finish in time; the job then ends and goes by itself.
bool runJob(QKeychain::Job* job, const QString& key)
{
    job->setAutoDelete(false);
    job->setKey(key);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(StoreTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (finished)
        job->deleteLater();
    else
        job->setAutoDelete(true);
    return finished;
}

} // namespace

namespace SecretStore {

ReadResult read(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(StoreService);
    const bool answered = runJob(job, key);
    const QKeychain::Error error = answered ? job->error() : QKeychain::OtherError;
    ReadResult result;
    result.reachable = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    result.found = error == QKeychain::NoError;
    if (result.found)
        result.text = job->textData();
    return result;
}

bool write(const QString& key, const QString& text)
{
    auto* job = new QKeychain::WritePasswordJob(StoreService);
    job->setTextData(text);
    return runJob(job, key) && job->error() == QKeychain::NoError;
}

} // namespace SecretStore
