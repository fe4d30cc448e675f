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

// Set while the newest password is the hive's, saved when the store could not be reached: then
// an empty proxypass is a password cleared, not one kept in the store.
const QString InHiveFlag = u"ProxyPassInHive"_s;

void writeHivePassword(const QString& password, bool inHive)
{
    RegWriteString(ProxySettingsKey, u"proxypass"_s,
                   QString::fromLatin1(EncodeText(toCp1251(password), proxyScrambleByte())));
    RegWriteBool(ProxySettingsKey, InHiveFlag, inHive);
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
    if (storeReachable)
        *storeReachable = stored.reachable;
    // A password in the hive is the newest one: a save empties proxypass whenever the store takes
    // the password, so one found there was saved while the store could not be reached (or came
    // with older data), and so was an empty one with the flag. It wins over the store's, and
    // moves into the store once it answers.
    if (!settings.password.isEmpty() || RegReadBool(ProxySettingsKey, InHiveFlag)) {
        if (stored.reachable && SecretStore::write(storeKey(), settings.password))
            writeHivePassword({}, false);
        return;
    }
    if (stored.found)
        settings.password = stored.text;
}

ProxyChoice decideStoredProxy(StoredProxySettings stored)
{
    if (decideProxy(stored).withCredentials)
        takePasswordFromStore(stored);
    return decideProxy(stored);
}

bool saveProxyPassword(const QString& password)
{
    const bool stored = SecretStore::write(storeKey(), password);
    writeHivePassword(stored ? QString() : password, !stored);
    return stored;
}
