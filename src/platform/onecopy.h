#pragma once

#include <QString>

#include <functional>

// One running copy of the program per settings file. Two copies on one hive would each keep their
// own working copy of the address book, and the one that saved last would write over the other's.
//
// The claim is a listening socket in the abstract namespace named after the user and the hive:
// the kernel drops it with the process, so a killed copy blocks nobody, and it writes no file.
// A later start on the same hive connects to it instead, which asks the running copy to come to
// the front, and ends.
namespace OneCopy {

// The socket's name for the hive at `hivePath`: the same for every spelling of one file's path
// (through links, with "." or "..", relative), whether the file exists yet or not.
QString serverName(const QString& hivePath);

// Claims the hive for this process. True when this process is now its one copy (or when the name
// is held by another user's process, which cannot be the program on this user's hive); the
// copy then calls `bringToFront` whenever another start on the hive asks. False when another copy
// of this user runs on the hive: it has been asked to come to the front, and this start should end.
bool claim(const QString& hivePath, std::function<void()> bringToFront);

// Gives the claim up, so that the copy the restart after an error starts can take it.
void release();

} // namespace OneCopy
