/*
 * Turns the check tool's arguments into a ParsedCommandLine. The options are declared once in
 * Options and added both for parsing and for help text. readCommandLine checks in a fixed order:
 * parse errors, then help, version and dump, which return at once. Next comes the definitions
 * file, installed as the gateway set before --list and gateway names are resolved, then json,
 * timeout, proxy, proxy user and names. The first failure fills error and returns, and usageError
 * stays true except for a definitions file that cannot be loaded.
 */
#include "gatecheck/commandline.h"

#include "rules/catalogue.h"
#include "rules/definitions.h"

#include <QCommandLineParser>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxLimitSeconds = 3600;

// HOST:PORT, the host a name or an address ([...] for IPv6), the port 1 to 65535.
std::optional<ProxyChoice> readProxy(const QString& text)
{
    // The prefix lets QUrl split host from port: "[::1]:8080" gives host "::1", port 8080; with no
    // port url.port() is -1 and fails the check, and any user, path, query or fragment is turned
    // down.
    const QUrl url(u"http://"_s + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() < 1 || !url.userInfo().isEmpty() ||
        !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    ProxyChoice proxy;
    proxy.on = true;
    proxy.host = url.host();
    proxy.port = url.port();
    return proxy;
}

struct Options
{
    // The options are members, so the same objects passed to the parser are later asked with
    // isSet().
    QCommandLineOption list{u"list"_s, u"List the gateways' names, then stop."_s};
    QCommandLineOption json{u"json"_s, u"Write the report as JSON instead of a table."_s};
    // The default "20" makes value() answer "20" when --timeout is not given.
    QCommandLineOption timeout{u"timeout"_s,
                               u"Seconds each gateway may take (default 20, at most 3600)."_s,
                               u"seconds"_s, u"20"_s};
    QCommandLineOption proxy{
        u"proxy"_s, u"Go through this HTTP proxy instead of the stored setting."_s, u"host:port"_s};
    QCommandLineOption proxyUser{u"proxy-user"_s,
                                 u"Log in to the --proxy as this user, with the password in "
                                 u"$ZOVRIK_PROXY_PASSWORD."_s,
                                 u"user"_s};
    QCommandLineOption dump{u"dump-definitions"_s,
                            u"Write the built-in gateway definitions as a definitions file to "
                            u"standard output, then stop."_s};
    QCommandLineOption definitions{u"definitions"_s,
                                   u"Check the gateways as this definitions file defines them "
                                   u"(with the built-in ones it leaves as they are)."_s,
                                   u"file"_s};
    QCommandLineOption record{u"record"_s,
                              u"As --definitions, then write into the file, for each of its "
                              u"gateways that fits, the name and type of each field found as "
                              u"the attributes the check expects from then on."_s,
                              u"file"_s};
    QCommandLineOption help{QStringList{u"h"_s, u"help"_s}, u"Show this help."_s};
    QCommandLineOption version{u"version"_s, u"Show the version."_s};

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            u"Tells, for each of the operators' gateways, whether its page still fits the way "
            u"Zovrik fills it in: loads the page as Zovrik does, searches its form's fields "
            u"step by step and loads its captcha picture. Never sends anything."_s);
        parser.addPositionalArgument(
            u"gateway"_s, u"Gateways to check, by the names --list shows; all when none."_s,
            u"[gateway...]"_s);
        // One list for both readCommandLine and helpText, so the help shows exactly the options
        // that are parsed.
        for (const QCommandLineOption* option : {&list, &json, &timeout, &proxy, &proxyUser, &dump,
                                                 &definitions, &record, &help, &version})
            parser.addOption(*option);
    }
};

} // namespace

ParsedCommandLine readCommandLine(const QStringList& arguments,
                                  const std::optional<QString>& proxyPassword)
{
    ParsedCommandLine parsed;
    CheckRequest& request = parsed.request;
    QString& error = parsed.error;
    const Options options;
    QCommandLineParser parser;
    options.addTo(parser);
    // parse() rather than process() leaves help, version and errors to the caller instead of
    // exiting.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return parsed;
    }
    // Help wins over version, version over dump; none of the later checks run, so "--help
    // --timeout x" still answers help.
    if (parser.isSet(options.help)) {
        request.action = CheckRequest::Action::Help;
        return parsed;
    }
    if (parser.isSet(options.version)) {
        request.action = CheckRequest::Action::Version;
        return parsed;
    }
    if (parser.isSet(options.dump)) {
        request.action = CheckRequest::Action::DumpDefinitions;
        return parsed;
    }
    if (parser.isSet(options.definitions) && parser.isSet(options.record)) {
        error = u"--definitions and --record each name the file to check with: give one"_s;
        return parsed;
    }
    request.record = parser.isSet(options.record);
    // The value of whichever option is set; empty when neither is, and then the built-in gateways
    // stay.
    request.definitionsFile = parser.value(request.record ? options.record : options.definitions);
    if (!request.definitionsFile.isEmpty()) {
        // The file's gateways are the ones named below, listed and checked.
        std::optional<QList<Gateway>> gateways =
            loadDefinitionsFile(request.definitionsFile, &error);
        if (!gateways) {
            // The error already holds loadDefinitionsFile's words; false lets the caller tell a
            // bad file from bad usage.
            parsed.usageError = false;
            return parsed;
        }
        // Before --list and the name lookup, so both see the file's gateways.
        useGateways(std::move(*gateways));
    }
    // Returns before the timeout and proxy are checked, so "--list --timeout x" still lists.
    if (parser.isSet(options.list)) {
        request.action = CheckRequest::Action::List;
        return parsed;
    }
    request.json = parser.isSet(options.json);

    bool isNumber = false;
    const int seconds = parser.value(options.timeout).toInt(&isNumber);
    // "0", "3601", "1.5" and "abc" all fail here; the message quotes the text as given.
    if (!isNumber || seconds < 1 || seconds > MaxLimitSeconds) {
        error = u"--timeout takes whole seconds from 1 to %1, not \"%2\""_s.arg(MaxLimitSeconds)
                    .arg(parser.value(options.timeout));
        return parsed;
    }
    request.limit = std::chrono::seconds(seconds);

    if (parser.isSet(options.proxy)) {
        request.proxy = readProxy(parser.value(options.proxy));
        if (!request.proxy) {
            error = u"--proxy takes HOST:PORT with a port from 1 to 65535, not \"%1\""_s.arg(
                parser.value(options.proxy));
            return parsed;
        }
    }
    if (parser.isSet(options.proxyUser)) {
        // A missing --proxy is reported before a missing password.
        if (!request.proxy) {
            error = u"--proxy-user goes with --proxy"_s;
            return parsed;
        }
        if (!proxyPassword) {
            error = u"--proxy-user takes its password from $%1, which is not set"_s.arg(
                QLatin1StringView(ProxyPasswordVariable));
            return parsed;
        }
        request.proxy->withCredentials = true;
        request.proxy->user = parser.value(options.proxyUser);
        request.proxy->password = *proxyPassword;
    }

    // Duplicates are dropped and the first mention keeps its place: "a b a" gives [a, b].
    for (const QString& name : parser.positionalArguments()) {
        const Gateway* gateway = findGatewayByName(name);
        if (!gateway) {
            QStringList names;
            // The message lists every known name, so the user sees what can be asked for.
            for (const Gateway& known : GatewayCatalogue())
                names << known.name;
            error =
                u"no gateway is named \"%1\"; the gateways are %2"_s.arg(name, names.join(u", "_s));
            return parsed;
        }
        if (!request.gateways.contains(gateway))
            request.gateways.append(gateway);
    }
    // No names means every catalogue gateway, in catalogue order.
    if (request.gateways.isEmpty())
        for (const Gateway& gateway : GatewayCatalogue())
            request.gateways.append(&gateway);
    return parsed;
}

QString helpText()
{
    QCommandLineParser parser;
    Options().addTo(parser);
    return parser.helpText() +
           u"\nThe proxy is Zovrik's stored setting (settings file $ZOVRIK_HIVE or the user's "
           u"own), unless --proxy is given.\n"
           u"Exit status: 0 when every gateway checked fits, 1 when one does not, 2 for a usage "
           u"or set-up error, 3 when the browser engine cannot start (as root with its sandbox "
           u"on).\n"_s;
}

QString gatewayList()
{
    QString list;
    for (const Gateway& gateway : GatewayCatalogue())
        list += u"%1  %2  %3\n"_s.arg(gateway.name, -17)
                    .arg(gateway.bookName, -25)
                    .arg(gateway.startPage());
    return list;
}
