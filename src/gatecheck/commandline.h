#pragma once

#include "rules/proxysettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct Gateway;

// What the command line asks for.
struct CheckRequest
{
    enum class Action { Check, List, Help, Version, DumpDefinitions };
    Action action = Action::Check;
    // --definitions or --record: the file whose gateways the check uses, merged with the built-in
    // ones; with --record the expectations found are written back into it.
    QString definitionsFile;
    bool record = false;
    QList<const Gateway*> gateways; // in the order named; all eleven when none is named
    bool json = false;
    std::chrono::seconds limit{20};   // for each gateway
    std::optional<ProxyChoice> proxy; // --proxy; none: the stored setting
};

// The environment variable that holds the password for --proxy-user.
inline constexpr char ProxyPasswordVariable[] = "ZOVRIK_PROXY_PASSWORD";

struct ParsedCommandLine
{
    CheckRequest request;
    QString error;          // in words; the request counts only when it is empty
    bool usageError = true; // else the error is the definitions file's
};

// Reads the arguments (the program's name first). `proxyPassword` is the environment's password,
// none when the variable is not set.
ParsedCommandLine readCommandLine(const QStringList& arguments,
                                  const std::optional<QString>& proxyPassword);
QString helpText();
QString gatewayList();
