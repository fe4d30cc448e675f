#pragma once

#include "platform/hive.h"

#include <QHash>
#include <QString>

// The six settings functions. Keys are paths under HKEY_CURRENT_USER of the process-wide hive.
// Reads of a missing key or value give "", 0 or false; writes create the key with its parents.
// A value of the wrong type for a read raises RegistryError (platform/hive.h) to the caller.
// Strings are stored in code page 1251.

QString RegReadString(const QString& key, const QString& name);
qint32 RegReadInteger(const QString& key, const QString& name);
bool RegReadBool(const QString& key, const QString& name);

void RegWriteString(const QString& key, const QString& name, const QString& text);
void RegWriteInteger(const QString& key, const QString& name, qint32 value);
void RegWriteBool(const QString& key, const QString& name, bool value);

// Values of one key written as RegWriteString and RegWriteInteger would, in the order given, all
// at once when committed: one all-or-nothing change, with the key looked up once.
class RegKeyWriter
{
public:
    explicit RegKeyWriter(const QString& key) : m_key(key) {}
    void writeString(const QString& name, const QString& text);
    void writeInteger(const QString& name, qint32 value);
    void commit();

private:
    QString m_key;
    QList<RegValue> m_values;
};

// The values of one key read from the hive at once, answering as RegReadString and
// RegReadInteger would have at that moment: for readers of many values of one key (the book),
// which would otherwise look the key up again for every value.
class RegKeyReader
{
public:
    explicit RegKeyReader(const QString& key);
    QString readString(const QString& name) const;
    qint32 readInteger(const QString& name) const;

private:
    QString m_key;
    QHash<QString, RegValue> m_values; // by name in upper case, as the hive matches names
};
