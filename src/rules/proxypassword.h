#pragma once

#include "rules/proxysettings.h"

#include <QString>

// The proxy password in the system's secret store. The hive's proxypass then stays empty; only
// where no secret store can be reached does it hold the password, scrambled, as it always did.
// The password is never logged or shown.

// The stored settings with the newest password: the hive's where there is one (older data, an
// import, or no secret store when it was saved, an emptied password included), which then moves
// into the secret store if that answers; otherwise the secret store's. storeReachable, when given,
// tells whether the secret store answered.
StoredProxySettings loadProxySettings(bool* storeReachable = nullptr);

// The part of loadProxySettings that asks the secret store, for settings already read.
void takePasswordFromStore(StoredProxySettings& settings, bool* storeReachable = nullptr);

// What the browsers use of the stored settings. The secret store is asked for the password only
// when a login goes with the proxy: the question takes a round trip to another process, and a
// locked store has the desktop ask the user to unlock it.
ProxyChoice decideStoredProxy(StoredProxySettings stored);

// Puts the password into the secret store and empties proxypass; where the store cannot take it,
// writes it scrambled to proxypass and marks the hive's as the newest, empty or not. True when
// the secret store took it.
bool saveProxyPassword(const QString& password);
