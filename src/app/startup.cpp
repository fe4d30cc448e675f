#include "app/startup.h"

#include "app/notice.h"
#include "platform/hive.h"
#include "rules/definitions.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <exception>

using namespace Qt::StringLiterals;

bool openSettingsHive(const QString& path)
{
    try {
        Hive::openCurrent(path);
    } catch (const std::exception& e) {
        showNotice(u"Не удалось открыть файл настроек %1.\n\n%2"_s.arg(
            QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
        return false;
    }
    const QString movedTo = Hive::current().movedAsideTo();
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
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return {};
    QString fault;
    std::optional<QList<Gateway>> gateways = loadDefinitionsFile(path, &fault);
    if (!gateways)
        return fault;
    useGateways(std::move(*gateways));
    return {};
}

void tellDefinitionsFault(QWidget* window, const QString& fault)
{
    if (fault.isEmpty())
        return;
    // From the event loop, so that the window is on screen behind the box.
    QTimer::singleShot(0, window, [fault] {
        showNotice(u"Файл описаний шлюзов не использован: в нём ошибка.\n\n%1\n\n"
                   u"Zovrik работает со встроенными описаниями шлюзов."_s.arg(fault));
    });
}
