// zovrik-gatesim: the stand-in for the operators' SMS gateways and the program's home site, for
// tests and demonstrations. Prints the port it listens on as its first line.

#include "gatesim/server.h"
#include "rules/product.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <thread>

int main(int argc, char* argv[])
{
    // SIGINT and SIGTERM stop the server in order (held requests released) from a thread of
    // their own; blocked here, before any thread starts, so that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zovrik-gatesim"));
    QCoreApplication::setApplicationVersion(Product::versionText());

    // Switch names given here must match the names that Switches::apply accepts; both loops below
    // pass them through unchanged.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "An HTTP proxy on 127.0.0.1 that answers for the eleven operator gateways and the home "
        "site.\n"
        "Prints \"zovrik-gatesim listening on port N\"; http://127.0.0.1:N/ tells the rest."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on, 0 for any."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(port);
    // Switches with a value, then those that are on when given.
    const QList<QPair<QString, QString>> valued{
        {QStringLiteral("proxy-auth"),
         QStringLiteral("Require proxy authentication as user:password.")},
        {QStringLiteral("submit-delay-ms"), QStringLiteral("Answer form submissions this late.")},
        {QStringLiteral("page-delay-ms"), QStringLiteral("Answer gateway start pages this late.")},
        {QStringLiteral("refuse-host"),
         QStringLiteral("Close connections for these hosts (comma list).")},
        {QStringLiteral("framed"),
         QStringLiteral("Gateway ids whose start page has frames (comma list).")},
        {QStringLiteral("update-build"),
         QStringLiteral("Build number on the update page, or none.")},
        {QStringLiteral("error"),
         QStringLiteral("id:N, answer gateway id's submissions with answer N.")},
        {QStringLiteral("change"), QStringLiteral("id:renamed|removed|inframe|captcha|redirect|"
                                                  "answers|hostile, change gateway id's page.")},
    };
    // The order matters: flags[0] to flags[2] are paired by index with their descriptions below.
    const QStringList flags{QStringLiteral("submit-never"), QStringLiteral("page-never"),
                            QStringLiteral("popups")};
    // Each valued switch takes one argument and may be given more than once. Every value given is
    // applied in turn below.
    for (const auto& [name, description] : valued)
        parser.addOption(QCommandLineOption(name, description, QStringLiteral("value")));
    parser.addOption(
        QCommandLineOption(flags[0], QStringLiteral("Never answer form submissions.")));
    parser.addOption(
        QCommandLineOption(flags[1], QStringLiteral("Never answer gateway start pages.")));
    parser.addOption(QCommandLineOption(
        flags[2], QStringLiteral("Banner, text banner and update pages open a window on load.")));
    parser.process(app);

    // Results of apply are collected for every switch, so all the mistakes are reported together;
    // the empty results are removed next, leaving only error texts.
    Switches initial;
    QStringList errors;
    for (const auto& [name, description] : valued)
        for (const QString& value : parser.values(name))
            errors << initial.apply(name, value);
    // A flag that is present is applied with the value "1".
    for (const QString& flag : flags)
        if (parser.isSet(flag))
            errors << initial.apply(flag, QStringLiteral("1"));
    errors.removeAll(QString());
    bool portOk = false;
    // toInt fails on anything that is not a number. "0" asks bind for any free port. For example,
    // --port 70000 produces the error bad port "70000" and exit status 2.
    const int requestedPort = parser.value(port).toInt(&portOk);
    if (!portOk || requestedPort < 0 || requestedPort > 65535)
        errors << QStringLiteral("bad port \"%1\"").arg(parser.value(port));
    // Exit status 2 means bad arguments. Status 1 below means the port could not be bound or run()
    // failed.
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "zovrik-gatesim: %s\n", qPrintable(errors.join(QStringLiteral("; "))));
        return 2;
    }

    GateServer server(initial);
    // bind returns the port actually bound, which matters when 0 was asked for, or -1 on failure.
    const int boundPort = server.bind(requestedPort);
    if (boundPort < 0) {
        std::fprintf(stderr, "zovrik-gatesim: cannot listen on 127.0.0.1 port %d\n", requestedPort);
        return 1;
    }
    // The thread waits for the first SIGINT or SIGTERM, then calls server.stop(), which makes
    // run() below return. It captures the server by reference.
    std::thread([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    }).detach();
    // Flushed at once, so a parent reading stdout through a pipe sees the port before the server
    // blocks in run().
    std::printf("zovrik-gatesim listening on port %d\n", boundPort);
    std::fflush(stdout);
    return server.run() ? 0 : 1;
}
