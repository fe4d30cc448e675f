// Applying the stored proxy settings to the browser engine, and the main window's settings
// button.

#include "app/mainwindow.h"
#include "browser/proxychange.h"
#include "browser/proxyuse.h"
#include "proxy/optionwindow.h"
#include "rules/proxypassword.h"
#include "ui_mainwindow.h"

using namespace Qt::StringLiterals;

namespace {

bool sameCredentials(const ProxyChoice& a, const ProxyChoice& b)
{
    return a.user == b.user && a.password == b.password;
}

} // namespace

// The user agent needs nothing here: every control's profile sends the program's own from its
// creation on. Reads only the stored values, never the settings dialog.
void TfmMain::ApplyProxySettings()
{
    const ProxyChoice proxy = decideStoredProxy(readProxySettings());
    const std::initializer_list<TEmbeddedWB*> controls{
        ui->WB, ui->PIC, ui->BAN, ui->BANTEXT, ui->WBInternetCounter, ui->WBUPDATE};
    // Before the first page nothing has read the setting yet. Later on, the next page of every
    // control goes the new way once the change returns.
    if (!m_appliedProxy)
        useProxy(proxy, controls);
    else if (!changeProxy(proxy, controls, {m_gatewayProfile, m_sideProfile},
                          !sameCredentials(proxy, *m_appliedProxy)))
        ShowStatus(StatusError, u"Не удалось проверить новые настройки прокси."_s);
    m_appliedProxy = proxy;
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
