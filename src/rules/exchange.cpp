#include "rules/exchange.h"

#include "platform/codepage.h"
#include "platform/hive.h"
#include "platform/regfile.h"
#include "rules/bookstore.h"
#include "rules/registry.h"
#include "rules/textutil.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString bookKey()
{
    return QString::fromUtf16(BookKey);
}

// Matched as the hive matches key names, so that a section that passes lands in the book.
bool isBookKey(const QString& key)
{
    return Hive::foldName(key) == Hive::foldName(bookKey());
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

QString unreadable(const QString& reason)
{
    return u"Не удалось прочитать файл телефонной книги: "_s + reason;
}

// The reader's reason in the user's words where it has them.
QString refusalReason(RegFile::Refusal refusal, const QString& reason)
{
    const QLocale russian(QLocale::Russian);
    switch (refusal) {
    case RegFile::Refusal::NotRegularFile:
        return u"это не обычный файл."_s;
    case RegFile::Refusal::TooLarge:
        return u"он больше %1 МБ."_s.arg(RegFile::maxFileSize / (1024 * 1024));
    case RegFile::Refusal::TooManyKeysAndValues:
        return u"в нём больше %1 разделов и значений."_s.arg(
            russian.toString(qint64(RegFile::maxKeysAndValues)));
    default:
        return reason;
    }
}

// Reads what the program reads from the key, so that values of the wrong type (an ItemsCount
// given as text, say) are found now and not at every later opening of the book. Throws
// RegistryError.
void readBookAsTheProgramDoes()
{
    LoadBook();
    RegReadString(bookKey(), u"BookLastNameSelect"_s);
    RegReadString(bookKey(), u"BookLastTelSelect"_s);
}

} // namespace

QString exchangeFileName(const QString& chosenName)
{
    return UpperCaseRu(toCp1251(chosenName.right(5))) == ".ZVRK" ? chosenName
                                                                 : chosenName + u".zvrk"_s;
}

bool ExportBook(const QString& fileName, QString* error)
{
    Hive& hive = Hive::current();
    // The book and the last choice, nothing else: values no load reads (those of contacts
    // deleted since, say) stay out of a file that may be handed on.
    RegFile::Section book{bookKey(), {}};
    try {
        // The write lock keeps another process's save from landing halfway through the reads.
        Hive::Transaction snapshot(hive);
        const qint32 entryCount = storedEntryCount();
        for (RegValue& value : hive.values(bookKey()))
            if (isBookValue(value.name, entryCount))
                book.values.append(std::move(value));
    } catch (const RegistryError& e) {
        return fail(error,
                    u"Не удалось записать файл телефонной книги: "_s + QString::fromUtf8(e.what()));
    }

    QString reason;
    if (!RegFile::writeFile(fileName, RegFile::formatRegedit4({book}), &reason))
        return fail(error, u"Не удалось записать файл телефонной книги: "_s + reason);
    return true;
}

bool ImportBook(const QString& fileName, QString* error)
{
    const std::optional<RegFile::Document> document = readBookFile(fileName, error);
    return document && mergeBookFile(*document, error);
}

std::optional<RegFile::Document> readBookFile(const QString& fileName, QString* error)
{
    QString reason;
    RegFile::Refusal refusal = RegFile::Refusal::None;
    std::optional<RegFile::Document> document = RegFile::readFile(fileName, &reason, &refusal);
    if (!document)
        reason = refusalReason(refusal, reason);
    // The editor would merge the lines around a broken one; a damaged book file goes in whole
    // or not at all.
    else if (!document->invalidLines.isEmpty())
        reason = u"ошибка в строке %1."_s.arg(document->invalidLines.first());
    else if (std::ranges::none_of(document->sections, isBookKey, &RegFile::Section::key))
        reason = u"в нём нет раздела [%1]."_s.arg(RegFile::fullKeyName(bookKey()));
    else
        return document;
    fail(error, unreadable(reason));
    return std::nullopt;
}

bool mergeBookFile(const RegFile::Document& document, QString* error)
{
    Hive& hive = Hive::current();
    try {
        Hive::Transaction transaction(hive);
        // Only the book key itself: proxy settings, the zone map, the book's subkeys (it has
        // none) and every other key a file may name are passed over.
        const RegFile::MergeResult result = RegFile::merge(hive, document.sections, isBookKey);
        if (!result.ok)
            return fail(error, u"Не удалось загрузить телефонную книгу: "_s + result.error);
        try {
            readBookAsTheProgramDoes();
        } catch (const RegistryError& e) {
            return fail(error, unreadable(u"значение неверного типа (%1)."_s.arg(
                                   QString::fromUtf8(e.what()))));
        }
        // What the book now shows is all it keeps: the previous book's longer tail and the
        // file's own leftovers go.
        removeUnreadEntryValues(storedEntryCount());
        transaction.commit();
    } catch (const RegistryError& e) {
        return fail(error,
                    u"Не удалось загрузить телефонную книгу: "_s + QString::fromUtf8(e.what()));
    }
    return true;
}
