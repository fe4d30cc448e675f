#include "widgets/shellopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class DesktopShellOpener : public ShellOpener
{
public:
    void open(const QString& address) override
    {
        // "www.host.ru/page" is read the way an address bar reads it.
        QUrl url(address, QUrl::TolerantMode);
        if (url.scheme().isEmpty())
            url = QUrl::fromUserInput(address);
        QDesktopServices::openUrl(url);
    }
};

} // namespace

std::unique_ptr<ShellOpener> desktopShellOpener()
{
    return std::make_unique<DesktopShellOpener>();
}
