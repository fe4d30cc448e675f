/*
 * Tells whether the engine would refuse to start, and words the one-line refusal a program prints
 * then.
 */
#include "browser/enginesandbox.h"

#include <unistd.h>

using namespace Qt::StringLiterals;

bool engineRefusesToStart()
{
    // Either variable turns the sandbox off, so root alone does not stop the engine.
    return geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
           !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(u"--no-sandbox"_s);
}

QString engineRefusal(const QString& program)
{
    return program +
           u": the browser engine does not run as root with its sandbox on: run it as your own "
           u"user, or set QTWEBENGINE_DISABLE_SANDBOX=1 knowing that it turns off the sandbox "
           u"that keeps web pages away from the rest of the system"_s;
}
