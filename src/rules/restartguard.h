#pragma once

#include <QByteArray>

// Keeps an error that comes back right after every start from restarting the program forever.
// A restarted process learns from its environment how many failures in a row came before it.
namespace RestartGuard {

inline constexpr char EnvironmentVariable[] = "ZOVRIK_FAILED_STARTS";
// A failure this soon after the start continues the streak of the failures before it.
inline constexpr qint64 QuickFailureMs = 10000;
// The streak length at which the program stops restarting itself.
inline constexpr int Limit = 3;

struct Decision
{
    bool restart;
    int failures; // the streak including this failure; handed to the restarted process
};

// inherited: the environment variable as this process received it (empty when none).
Decision decide(const QByteArray& inherited, qint64 uptimeMs);

} // namespace RestartGuard
