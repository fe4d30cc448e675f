#pragma once

#include "platform/regfile.h"

#include <QString>

#include <optional>

// The book's exchange file: a REGEDIT4 export of the BOOK key, written and merged in-process.

// The name an export writes to: the chosen one when it already ends in ".zvrk" (any case),
// otherwise the chosen one with ".zvrk" appended.
QString exchangeFileName(const QString& chosenName);

// Writes the book as a load reads it (ItemsCount, each entry's name, phone and operator) and the
// last choice's two values to the file, replacing it whole. A missing key gives a file with an
// empty book section. False with a message for the user when
// the file cannot be written.
bool ExportBook(const QString& fileName, QString* error);

// Merges the file's values of the BOOK key into the hive, all or nothing; sections naming any
// other key (or a subkey of the book) are skipped without a word. Entry values past the merged
// book's count are removed, as a save removes them. False with a message for the
// user when the file cannot be read, has a line that is not understood, names no book key, or
// would leave the book with values of a type the program cannot read; then nothing has changed.
bool ImportBook(const QString& fileName, QString* error);

// ImportBook() in its two steps. The first reads and checks the file and touches no hive, so it
// may run on a thread of its own: a file near the size bound takes seconds.
std::optional<RegFile::Document> readBookFile(const QString& fileName, QString* error);
bool mergeBookFile(const RegFile::Document& document, QString* error);
