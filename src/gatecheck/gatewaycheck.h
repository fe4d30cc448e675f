#pragma once

#include "gatecheck/gatewayreport.h"

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <functional>

class TEmbeddedWB;
struct Recipe;

// Checks gateways one after another with the two controls the program works a gateway's page
// with, configured as the program configures them: the gateway browser loads the start page as
// the program does (the page's documents counted against its frames, the browser's error page
// recognised), the recipe's steps search its form, and the captcha pane loads the picture the
// page names, with the page's cookie. Nothing is ever written into the page, clicked or run in
// it. Each gateway has `limit` for all of this; past it, it fails and the next one is checked.
class GatewayCheck
{
public:
    // `proxy` names the proxy the controls go through ("host:port"), empty for none.
    GatewayCheck(TEmbeddedWB& browser, TEmbeddedWB& captchaPane, std::chrono::seconds limit,
                 const QString& proxy);

    GatewayReport check(const Gateway& gateway);

private:
    bool loadPage(GatewayReport& report, const QDeadlineTimer& deadline);
    bool locateFields(GatewayReport& report, const QDeadlineTimer& deadline);
    bool checkExpectations(GatewayReport& report, const Recipe& recipe);
    void loadCaptcha(GatewayReport& report, const QDeadlineTimer& deadline);
    static void fail(GatewayReport& report, CheckStage stage, const QString& failure);
    QString unreachedPage(int loadError) const;
    // Runs the event loop until `done` holds, looking again whenever a control reports; false
    // when the deadline comes first.
    bool waitFor(const std::function<bool()>& done, const QDeadlineTimer& deadline);

    TEmbeddedWB& m_browser;
    TEmbeddedWB& m_pane;
    std::chrono::seconds m_limit;
    QString m_proxy;
};
