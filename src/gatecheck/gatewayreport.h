#pragma once

#include "browser/embeddedwb.h"
#include "rules/recipes.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct Gateway;

// What the check of one gateway found, stage by stage: the start page, the form's fields by the
// gateway's recipe, the captcha picture. A stage after the first failure is not run.
enum class CheckStage { Page, Fields, Captcha };

struct PageOutcome
{
    bool loaded = false;     // within the limit
    bool errorPage = false;  // the browser's own page for an address that cannot be reached
    int loadError = 0;       // why: the engine's network error code, or the proxy's 407
    QString url;             // where the page ended up
    bool redirected = false; // elsewhere than the start page
    int frames = 0;          // of the top document
    int documents = 0;       // completed documents, the frames' included
    qint64 ms = 0;
};

// One step of the recipe: the field it looks for, in words, and what it found.
struct StepReport
{
    GatewayField field;
    QString search;
    int start = 0;
    std::optional<int> position; // none: the step found nothing
    QString tag;
    QString className;
    QVariantMap attributes; // of the element found, once every step has found its own
};

struct CaptchaOutcome
{
    QString pattern;
    int pictures = 0; // on the page
    QString url;      // empty: no picture matched the pattern
    std::optional<ShownPicture> picture;
    qint64 ms = 0;
};

struct GatewayReport
{
    const Gateway* gateway = nullptr;
    PageOutcome page;
    QList<StepReport> steps; // in the recipe's order, up to the first that found nothing
    qint64 fieldsMs = 0;
    std::optional<CaptchaOutcome> captcha;
    std::optional<CheckStage> failedStage;
    QString failure; // in words; empty when the gateway fits

    bool fits() const { return !failedStage; }
    qint64 totalMs() const;
};

QJsonObject reportJson(const QList<GatewayReport>& reports);
// One row a gateway, its columns aligned; text that came from a page is cut short and shows no
// control characters.
QString reportTable(const QList<GatewayReport>& reports);
