#pragma once

#include "gatecheck/gatewayreport.h"

#include <QList>
#include <QString>

// Writes into the definitions file at `path`, for each of its gateways whose check fitted, the
// name and type attributes of every field found, as what the check expects of that field from
// then on. The file is written anew in the format's layout, today's date as its "updated". False,
// with *error set, when the file cannot be read or written; it is then left as it was.
bool recordExpectations(const QString& path, const QList<GatewayReport>& reports, QString* error);
