#include "app/startup.h"

#include "app/notice.h"
#include "platform/hive.h"

#include <QDir>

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
