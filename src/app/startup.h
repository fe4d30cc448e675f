#pragma once

class QString;

// Opens the settings hive at path as the process-wide one. A broken hive file the hive had to
// move aside is told to the user once, here. False, after telling the user why, when no hive
// can be opened there at all.
bool openSettingsHive(const QString& path);
