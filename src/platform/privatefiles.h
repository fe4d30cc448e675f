#pragma once

class QString;

// Files only their owner may read: the settings hive holds the address book and, where no secret
// store answers, the scrambled proxy password. The modes are set explicitly, whatever the umask.

// Creates the folder and every missing folder above it, each readable by the owner only (0700).
// Folders that exist already are left as they are. False when a folder cannot be created.
bool makePrivateFolders(const QString& folder);

// Creates the file empty with mode 0600 when it does not exist yet, so that nothing else (such as
// SQLite, whose -wal and -shm files take their mode from it) creates it wider.
void createPrivateFile(const QString& path);

// Takes every permission for group and others away from an existing file (0644 becomes 0600).
void narrowToOwner(const QString& path);
