#pragma once

#include <QString>

// The desktop's secret store (GNOME Keyring or KWallet, through QtKeychain): one text per key
// under the program's service name. Each call waits for the store's answer, a limited time.
namespace SecretStore {

struct ReadResult
{
    bool reachable = false; // the store answered, with the text or with "no such entry"
    bool found = false;
    QString text;
};

ReadResult read(const QString& key);

// True when the store took the text.
bool write(const QString& key, const QString& text);

} // namespace SecretStore
