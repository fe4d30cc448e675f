// zovrik-gatecheck: tells, for each of the operators' gateways, whether its page still fits the
// way Zovrik works it, with Zovrik's own browser controls, recipes and proxy setting. Headless.

#include "browser/browserprofile.h"
#include "browser/embeddedwb.h"
#include "browser/enginesandbox.h"
#include "browser/enginestart.h"
#include "browser/gatewaycontrols.h"
#include "browser/proxyuse.h"
#include "gatecheck/commandline.h"
#include "gatecheck/expectations.h"
#include "gatecheck/gatewaycheck.h"
#include "platform/hive.h"
#include "rules/definitions.h"
#include "rules/product.h"
#include "rules/proxypassword.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

enum Exit { AllFit = 0, SomeDoNotFit = 1, SetUpError = 2 };

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

int setUpError(const QString& message)
{
    print(stderr, u"zovrik-gatecheck: "_s + message + u'\n');
    return SetUpError;
}

// Zovrik's stored proxy setting, as the main window takes it. A settings file that is not there
// is not made: no setting, no proxy. A proxy switched on that the program could not use is
// refused here, where the program would quietly go without it.
std::optional<ProxyChoice> storedProxy(QString* error)
{
    const QString path = Hive::defaultPath();
    if (!QFileInfo::exists(path))
        return ProxyChoice();
    try {
        Hive::openCurrent(path);
        const StoredProxySettings stored = readProxySettings();
        const ProxyChoice proxy = decideStoredProxy(stored);
        if (stored.enabled && (!proxy.on || proxy.port < 1 || proxy.port > 65535)) {
            *error =
                u"the stored proxy setting is switched on but has no usable address and port "
                u"(\"%1\", port \"%2\"); correct it in Zovrik's settings or give --proxy"_s.arg(
                    stored.address, stored.portText);
            return std::nullopt;
        }
        return proxy;
    } catch (const std::exception& e) {
        *error = u"cannot read the settings file %1: %2"_s.arg(path, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<QString> environmentText(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

int main(int argc, char* argv[])
{
    // No window is ever shown: no display is needed, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"zovrik-gatecheck"_s);
    QCoreApplication::setApplicationVersion(Product::versionText());

    const ParsedCommandLine command =
        readCommandLine(QCoreApplication::arguments(), environmentText(ProxyPasswordVariable));
    if (!command.error.isEmpty())
        return setUpError(command.usageError
                              ? command.error + u"\n(zovrik-gatecheck --help tells more)"_s
                              : command.error);
    const CheckRequest& request = command.request;
    if (request.action == CheckRequest::Action::Help) {
        print(stdout, helpText());
        return AllFit;
    }
    if (request.action == CheckRequest::Action::Version) {
        print(stdout, Product::versionLine(QCoreApplication::applicationName()) + u'\n');
        return AllFit;
    }
    if (request.action == CheckRequest::Action::DumpDefinitions) {
        const QByteArray dump = writeDefinitions(builtInGateways(), {});
        std::fwrite(dump.constData(), 1, size_t(dump.size()), stdout);
        return AllFit;
    }
    if (request.action == CheckRequest::Action::List) {
        print(stdout, gatewayList());
        return AllFit;
    }

    if (engineRefusesToStart()) {
        print(stderr, engineRefusal(QCoreApplication::applicationName()) + u'\n');
        return EngineRefusedExit;
    }
    QString error;
    const std::optional<ProxyChoice> proxy = request.proxy ? request.proxy : storedProxy(&error);
    if (!proxy)
        return setUpError(error);
    startBrowserEngine();

    // Two controls on one profile, as the main window's gateway browser and captcha pane are.
    // Shown but never on a screen: the engine slows down pages it takes for hidden.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(900, 400);
    QWebEngineProfile* profile = createBrowserProfile(&window);
    auto* browser = new TEmbeddedWB(&window);
    auto* captchaPane = new TEmbeddedWB(&window);
    browser->configure(profile, GatewayBrowserOptions);
    captchaPane->configure(profile, CaptchaPaneOptions);
    browser->setGeometry(0, 0, 368, 377);
    captchaPane->setGeometry(400, 0, 177, 104);
    window.show();
    useProxy(*proxy, {browser, captchaPane});

    const QString proxyName = proxy->on
                                  ? QUrl(u"http://"_s + proxy->host).host(QUrl::EncodeUnicode) +
                                        u':' + QString::number(proxy->port)
                                  : QString();
    GatewayCheck check(*browser, *captchaPane, request.limit, proxyName);
    QList<GatewayReport> reports;
    for (const Gateway* gateway : request.gateways)
        reports.append(check.check(*gateway));

    print(stdout, request.json ? QString::fromUtf8(QJsonDocument(reportJson(reports)).toJson())
                               : reportTable(reports));
    if (request.record && !recordExpectations(request.definitionsFile, reports, &error))
        return setUpError(error);
    const bool allFit = std::ranges::all_of(reports, &GatewayReport::fits);
    return allFit ? AllFit : SomeDoNotFit;
}
