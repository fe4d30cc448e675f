#pragma once

#include <QString>

#include <optional>

// The stored proxy settings under Software\Orvanta\ZVRK and what the program makes of them.

inline const QString ProxySettingsKey = QStringLiteral("Software\\Orvanta\\ZVRK");

// The six stored values as the program reads them: spaces removed from the address and the user
// name, the password unscrambled, the port text as stored.
struct StoredProxySettings
{
    QString address;
    QString portText;
    QString user;
    QString password;
    bool enabled = false;
    bool authenticate = false;
};

// Reads the six values through the settings functions; missing values read as empty or false.
// The password is the one scrambled in proxypass; the secret store's, when it holds one, takes
// its place (rules/proxypassword.h).
StoredProxySettings readProxySettings();

// The byte proxypass is scrambled with: the setting ScrambleByte (an integer 1 to 255), the
// built-in byte when it is missing, 0 or out of range.
quint8 proxyScrambleByte();

// A text read as a 32-bit integer the way the program has always read numbers typed by people:
// spaces before it are skipped, then an optional sign and decimal digits, nothing after them
// (trailing spaces included) and nothing outside the 32-bit range. Empty when it does not read.
std::optional<qint32> readInteger(QStringView text);

// How the browsers reach the web.
struct ProxyChoice
{
    bool on = false;
    QString host;
    qint32 port = 0;
    bool withCredentials = false;
    QString user;     // empty without credentials
    QString password; // empty without credentials

    // host:port, leading zeros of the stored port gone; empty when the proxy is off.
    QString proxyText() const;
};

// On when enabled, the address is not empty and the port reads as an integer of 0 or more.
// Credentials go with it when authentication is on and the user name is not empty.
ProxyChoice decideProxy(const StoredProxySettings& stored);
