#pragma once

#include "rules/catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Gateway definitions as a file: everything the program knows about a gateway, in JSON, so that
// a page an operator changed can be fitted again without a new build (docs/gateway-definitions.md
// describes the format). A file beside the settings hive changes or adds gateways; the built-in
// ones stay in the program.

// The file's name, in the folder of the settings hive.
inline constexpr char16_t DefinitionsFileName[] = u"gateways.json";
// Larger files are refused unread.
inline constexpr qint64 MaxDefinitionsFileSize = 1 << 20;

// The gateways as the format writes them: "format": 1, the date given as "updated", and every
// gateway with all its keys, in a readable order.
QByteArray writeDefinitions(const QList<Gateway>& gateways, const QString& updated);

// Reads a file's bytes, checked whole: the gateways in file order, not yet numbered, or none with
// *fault set to the first fault and its place ("line 3, column 7: ..." for JSON that does not
// parse, "gateway \"mts\", key \"start\": ..." for a value out of bounds).
std::optional<QList<Gateway>> readDefinitions(QByteArrayView json, QString* fault);

// The built-in gateways with the file's: an entry named as a built-in gateway replaces it where
// it stands, any other is added after the last gateway of its operator, or after all of them for
// a new operator. Numbered. None, with *fault set, when the merged set has two gateways with one
// list item or one book name, or an operator with both a gateway with regions and one without.
std::optional<QList<Gateway>> mergeDefinitions(const QList<Gateway>& builtIn,
                                               const QList<Gateway>& fromFile, QString* fault);

// Reads, checks and merges the file at path with the built-in gateways. None with *fault set to
// the file's path and its first fault when the file cannot be read or fails any check; then
// nothing of it counts.
std::optional<QList<Gateway>> loadDefinitionsFile(const QString& path, QString* fault);
