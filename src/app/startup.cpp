/*
 * Start-up helpers that run around the main window's creation. Command-line information requests
 * are answered on stdout before anything else starts. A browser engine refusal is reported on
 * stderr and, on a real display, in a notice. The settings hive is opened with its failures told
 * to the user. A gateway definitions file lying beside the hive replaces the built-in ones, and
 * its fault text is shown later from the event loop.
 */
#include "app/startup.h"

#include "app/notice.h"
#include "browser/enginesandbox.h"
#include "platform/hive.h"
#include "rules/definitions.h"
#include "rules/product.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>

using namespace Qt::StringLiterals;

std::optional<int> answerInformationRequest(int argc, char* argv[])
{
    // Each argument after the program name is checked in turn, and the first --help or --version
    // found decides, so "--version --help" prints only the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs("Usage: zovrik [--help | --version]\n"
                       "Sends free text messages to Russian mobile phones through the operators' "
                       "web pages.\nIt takes no other arguments; it needs a display.\n\n"
                       "Environment:\n"
                       "  ZOVRIK_HIVE                  the settings file to use instead of\n"
                       "                               ~/.config/Orvanta/ZVRK/hive.sqlite\n"
                       "  QTWEBENGINE_DISABLE_SANDBOX  set to 1 to run as root, which turns the "
                       "browser\n"
                       "                               engine's sandbox off\n"
                       "  QT_QPA_PLATFORM              the display system (xcb, wayland, ...)\n",
                       stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(qPrintable(Product::versionLine(u"zovrik"_s) + u'\n'), stdout);
            return 0;
        }
    }
    // No information argument means nullopt: the caller goes on starting, and other arguments are
    // not rejected here.
    return std::nullopt;
}

void tellEngineRefusal()
{
    // The refusal always goes to stderr; the notice is skipped on the offscreen and minimal
    // platforms.
    std::fputs(qPrintable(engineRefusal(u"zovrik"_s) + u'\n'), stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen"_s || platform == u"minimal"_s)
        return;
    showNotice(u"Zovrik не запускается от имени root, пока у встроенного браузера включена "
               u"песочница. Запустите Zovrik от своего пользователя или задайте "
               u"QTWEBENGINE_DISABLE_SANDBOX=1, зная, что это отключает песочницу, которая не "
               u"пускает веб-страницы к остальной системе."_s);
}

bool openSettingsHive(const QString& path)
{
    try {
        // Any std::exception from opening ends in a notice naming the path in native separators,
        // and false.
        Hive::openCurrent(path);
    } catch (const std::exception& e) {
        showNotice(u"Не удалось открыть файл настроек %1.\n\n%2"_s.arg(
            QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
        return false;
    }
    const QString movedTo = Hive::current().movedAsideTo();
    // A non-empty moved-aside path means the damaged file was kept under that name and a new one
    // begun; the user is told, yet the result is still true.
    if (!movedTo.isEmpty())
        showNotice(
            u"Файл настроек был повреждён. Он сохранён как %1; начат новый файл настроек."_s.arg(
                QDir::toNativeSeparators(movedTo)));
    return true;
}

QString useGatewayDefinitions(const QString& hivePath)
{
    const QString path =
        QFileInfo(hivePath).dir().filePath(QString::fromUtf16(DefinitionsFileName));
    // A dangling symlink fails exists() but passes isSymLink(), so it is still loaded and its
    // failure reported as a fault.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return {};
    QString fault;
    std::optional<QList<Gateway>> gateways = loadDefinitionsFile(path, &fault);
    // On failure useGateways is never called and the fault text from loadDefinitionsFile is
    // returned.
    if (!gateways)
        return fault;
    useGateways(std::move(*gateways));
    return {};
}

void tellDefinitionsFault(QWidget* window, const QString& fault)
{
    // An empty fault means nothing to tell; the captured copy reaches the notice only if window
    // still exists when the timer fires.
    if (fault.isEmpty())
        return;
    // From the event loop, so that the window is on screen behind the box.
    QTimer::singleShot(0, window, [fault] {
        showNotice(u"Файл описаний шлюзов не использован: в нём ошибка.\n\n%1\n\n"
                   u"Zovrik работает со встроенными описаниями шлюзов."_s.arg(fault));
    });
}
