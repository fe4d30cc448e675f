#include "proxy/proxypassword.h"

#include "app/registry.h"
#include "app/textutil.h"
#include "platform/codepage.h"
#include "platform/hive.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {

// A secret store that does not answer within this time counts as unreachable.
constexpr int StoreTimeoutMs = 10000;

const QString StoreService = u"Zovrik"_s;

// One password per hive: several hives on one account (ZOVRIK_HIVE) keep their own.
QString storeKey()
{
    return u"proxypass "_s + Hive::current().path();
}

// Runs the job to its end in a loop of its own, as the dialog's save and the settings' reading
// are sequential. False when it did not finish in time; the job then ends and goes by itself.
bool runJob(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    job->setKey(storeKey());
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

StoredProxySettings loadProxySettings(bool* storeReachable)
{
    StoredProxySettings settings = readProxySettings();
    takePasswordFromStore(settings, storeReachable);
    return settings;
}

void takePasswordFromStore(StoredProxySettings& settings, bool* storeReachable)
{
    auto* job = new QKeychain::ReadPasswordJob(StoreService);
    const bool answered = runJob(job);
    const QKeychain::Error error = answered ? job->error() : QKeychain::OtherError;
    if (error == QKeychain::NoError)
        settings.password = job->textData();
    if (storeReachable)
        *storeReachable = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

bool saveProxyPassword(const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(StoreService);
    job->setTextData(password);
    const bool stored = runJob(job) && job->error() == QKeychain::NoError;
    RegWriteString(ProxySettingsKey, u"proxypass"_s,
                   stored ? QString()
                          : QString::fromLatin1(EncodeText(toCp1251(password), proxyScrambleByte())));
    return stored;
}
