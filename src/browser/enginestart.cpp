#include "browser/enginestart.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWebEngineProfile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The engine's own category for its start-up report, which holds its routine notes here too.
Q_LOGGING_CATEGORY(engineContext, "qt.webenginecontext")

constexpr char FlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// Notes the engine writes without a category at every start of some kinds.
const QLatin1StringView RoutineNotes[] = {
    "No suitable graphics backend found"_L1, // headless: nothing to draw on with OpenGL
    "Sandboxing disabled by user."_L1,       // root, with QTWEBENGINE_DISABLE_SANDBOX
};

QtMessageHandler s_nextHandler = nullptr;

void keepRoutineNotesQuiet(QtMsgType type, const QMessageLogContext& context,
                           const QString& message)
{
    const bool uncategorised = !context.category || qstrcmp(context.category, "default") == 0;
    const bool routine = uncategorised && (type == QtWarningMsg || type == QtInfoMsg) &&
                         std::ranges::any_of(RoutineNotes, [&](QLatin1StringView note) {
                             return message.startsWith(note);
                         });
    if (!routine || engineContext().isInfoEnabled())
        s_nextHandler(type, context, message);
}

bool composesInSoftware()
{
    const QString platform = QGuiApplication::platformName();
    return platform == u"offscreen" || platform == u"minimal" || platform.startsWith(u"wayland");
}

} // namespace

void startBrowserEngine()
{
    // Rules given here yield to QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(u"qt.webenginecontext.info=false"_s);
    if (!s_nextHandler) // once: a second would hand the messages on to itself
        s_nextHandler = qInstallMessageHandler(keepRoutineNotesQuiet);

    // The engine reads its switches once, when its first profile is made: given for that moment
    // only, so that the programs this one starts do not inherit them.
    const bool flagsSet = qEnvironmentVariableIsSet(FlagsVariable);
    const QByteArray flags = qgetenv(FlagsVariable);
    if (composesInSoftware() && !flags.contains("--disable-gpu"))
        qputenv(FlagsVariable, (flags + " --disable-gpu").trimmed());
    {
        QWebEngineProfile starter;
    }
    if (flagsSet)
        qputenv(FlagsVariable, flags);
    else
        qunsetenv(FlagsVariable);
}
