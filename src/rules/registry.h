#pragma once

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
