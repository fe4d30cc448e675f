// Applying the stored proxy settings to the browser engine, and the main window's settings
// button.

#include "app/mainwindow.h"
#include "browser/proxyuse.h"
#include "proxy/optionwindow.h"
#include "rules/proxypassword.h"
#include "ui_mainwindow.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

using namespace Qt::StringLiterals;

namespace {

constexpr int SettleMs = 300;

// The engine rereads the process's proxy lazily: the first request after a change still goes
// the old way. One throwaway load per profile makes it take the new setting, so the controls'
// next page already uses it.
void flushProxyChange(std::initializer_list<QWebEngineProfile*> profiles)
{
    // A name that resolves nowhere: through the proxy the proxy turns it down, without one the
    // name lookup fails at once. Loopback addresses would bypass the proxy's settings altogether.
    const QUrl nowhere(u"http://zovrik-proxy-check.invalid/"_s);

    QEventLoop loop;
    int pending = 0;
    std::vector<std::unique_ptr<QWebEnginePage>> pages;
    for (QWebEngineProfile* profile : profiles) {
        auto& page = pages.emplace_back(std::make_unique<QWebEnginePage>(profile));
        ++pending;
        QObject::connect(page.get(), &QWebEnginePage::loadFinished, &loop, [&] {
            if (--pending == 0)
                loop.quit();
        });
        page->load(nowhere);
    }
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The engine hands the new setting on to its network service a moment after that request.
    QTimer::singleShot(SettleMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// The user agent needs nothing here: every control's profile sends the program's own from its
// creation on. Reads only the stored values, never the settings dialog.
void TfmMain::ApplyProxySettings()
{
    useProxy(decideStoredProxy(readProxySettings()),
             {ui->WB, ui->PIC, ui->BAN, ui->BANTEXT, ui->WBInternetCounter, ui->WBUPDATE});
    // Before the first page nothing has read the setting yet.
    if (m_proxyApplied)
        flushProxyChange({m_gatewayProfile, m_sideProfile});
    m_proxyApplied = true;
}

void TfmMain::setOptionWindow(TfmOption* option)
{
    m_option = option;
    connect(option, &TfmOption::saved, this, &TfmMain::ApplyProxySettings, Qt::UniqueConnection);
    connect(ui->bOption, &QPushButton::clicked, this, &TfmMain::bOptionClick,
            Qt::UniqueConnection);
}

void TfmMain::bOptionClick()
{
    m_option->exec();
    raise();
    activateWindow();
}
