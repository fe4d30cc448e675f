#include "rules/restartguard.h"

#include <algorithm>

namespace RestartGuard {

Decision decide(const QByteArray& inherited, qint64 uptimeMs)
{
    // Anything but a plain count (someone else's value, garbage) starts a new streak.
    bool ok = false;
    const int before = std::clamp(inherited.toInt(&ok), 0, Limit);
    const int failures = uptimeMs < QuickFailureMs && ok ? before + 1 : 1;
    return {failures < Limit, failures};
}

} // namespace RestartGuard
