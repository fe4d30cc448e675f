#include "app/restartonerror.h"

#include "app/application.h"
#include "app/notice.h"
#include "platform/onecopy.h"
#include "platform/processrestart.h"
#include "rules/restartguard.h"

#include <QString>

#include <cstdlib>

using namespace Qt::StringLiterals;

void RestartOnError(QObject*, const QString& error)
{
    // A further error while the notice below is up must not start a second round: this process
    // ends as soon as the first one is done.
    static bool ending = false;
    if (ending)
        return;
    ending = true;

    const RestartGuard::Decision decision =
        RestartGuard::decide(qgetenv(RestartGuard::EnvironmentVariable), Application::uptimeMs());
    if (decision.restart) {
        // The next copy must find the settings file free, though this one has not ended yet.
        OneCopy::release();
        if (!startOwnExecutable(QString::fromLatin1(RestartGuard::EnvironmentVariable),
                                QString::number(decision.failures)))
            showNotice(
                u"Zovrik остановлен: не удалось перезапустить программу после ошибки.\n\n"_s +
                error);
    } else {
        showNotice(u"Zovrik остановлен: ошибка повторяется при каждом запуске.\n\n"_s + error);
    }
    // At once: no window may close itself, save or ask anything on the way out.
    std::_Exit(EXIT_FAILURE);
}
