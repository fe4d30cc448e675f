#pragma once

#include "gatesim/pagechange.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// The simulator's fault switches. Set on the command line (--submit-delay-ms 5000) and changed at
// run time over the control address (/control/set?submit_delay_ms=5000); '-' and '_' are the same
// in names.
struct Switches
{
    QString proxyAuth;     // "user:password": proxied requests need these credentials; empty: none
    int submitDelayMs = 0; // answer a form submission this late
    bool submitNever = false; // never answer a form submission
    int pageDelayMs = 0;      // answer a gateway start page this late
    bool pageNever = false;   // never answer a gateway start page
    QStringList refusedHosts; // connections asking for these hosts are closed unanswered
    QStringList framed;       // gateway ids whose start page carries frames
    QString updateBuild = QStringLiteral("130"); // digits on the update page; empty: no marker
    bool popups = false; // the banner, text banner and update pages open a window as they load
    QMap<QString, int> errors; // gateway id -> requested answer number (answers.h)
    QMap<QString, PageChange> changes; // gateway id -> how its start page has changed

    // Applies one switch. Returns an error text for an unknown name or a bad value, in which case
    // nothing changed.
    QString apply(const QString& name, const QString& value);
    QJsonObject toJson() const;
};
