#pragma once

#include <QString>

#include <memory>

// The desktop's "open" for a mail or web address: the user's mail program or web browser takes
// it. The outcome is never looked at. The program opens with the desktop; tests put their own in
// its place to see what would have been opened.
class ShellOpener
{
public:
    virtual ~ShellOpener() = default;
    virtual void open(const QString& address) = 0;
};

// Opens with the desktop's program for the address. The address goes as a URL, so characters
// outside ASCII travel percent-encoded in UTF-8, as desktop programs here expect them.
std::unique_ptr<ShellOpener> desktopShellOpener();
