#include "rules/proxypassword.h"

#include "platform/codepage.h"
#include "platform/hive.h"
#include "platform/secretstore.h"
#include "rules/registry.h"
#include "rules/textutil.h"

using namespace Qt::StringLiterals;

namespace {

// One password per hive: several hives on one account (ZOVRIK_HIVE) keep their own.
QString storeKey()
{
    return u"proxypass "_s + Hive::current().path();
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
    const SecretStore::ReadResult stored = SecretStore::read(storeKey());
    if (stored.found)
        settings.password = stored.text;
    if (storeReachable)
        *storeReachable = stored.reachable;
}

bool saveProxyPassword(const QString& password)
{
    const bool stored = SecretStore::write(storeKey(), password);
    RegWriteString(ProxySettingsKey, u"proxypass"_s,
                   stored ? QString()
                          : QString::fromLatin1(EncodeText(toCp1251(password), proxyScrambleByte())));
    return stored;
}
