// zovrik-regedit: a small command-line registry editor over the settings hive, with the
// Windows editor's /ea export and -s merge, and a query command to look into a key.

#include "platform/codepage.h"
#include "platform/hive.h"
#include "platform/regfile.h"
#include "rules/product.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtEndian>

#include <cstdio>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exit codes: 0 on success, 1 for a failed operation or a RegistryError, 2 for a command line that
// matches none of the forms.
enum Exit { Ok = 0, Failed = 1, BadUsage = 2 };

// Writes the text as UTF-8 with no newline added, so each caller ends its own lines with '\n'.
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

// Adds the program name and a newline, then returns Failed, so that a caller can write `return
// fail(...)`.
int fail(const QString& message)
{
    print(stderr, u"zovrik-regedit: "_s + message + u'\n');
    return Failed;
}

// Asked for, on standard output; after a wrong command line, on standard error.
int usage(bool asked = false)
{
    print(asked ? stdout : stderr,
          u"usage: zovrik-regedit /ea FILE KEY   export KEY with its subkeys to FILE "
          u"(REGEDIT4)\n"
          u"       zovrik-regedit -s FILE        merge FILE into the registry\n"
          u"       zovrik-regedit query KEY      show the values of KEY\n"
          u"       zovrik-regedit --help | --version\n"
          u"KEY is HKEY_CURRENT_USER\\... (or HKCU\\...); the registry is the hive "
          u"file $ZOVRIK_HIVE when it is set.\n"_s);
    return asked ? Ok : BadUsage;
}

// The prefix test runs first, so an empty argument is never sliced. "/EA", "-ea" and "/ea" all
// match "ea", because the rest is compared case-insensitively.
bool isSwitch(const QString& arg, QLatin1StringView name)
{
    return (arg.startsWith(u'/') || arg.startsWith(u'-')) &&
           QStringView(arg).sliced(1).compare(name, Qt::CaseInsensitive) == 0;
}

// The key under HKEY_CURRENT_USER named on the command line, where HKCU may stand for the root.
std::optional<QString> keyArgument(QString name)
{
    // Trailing backslashes go first, so "HKCU\Software\" and "HKCU\Software" name the same key.
    while (name.endsWith(u'\\'))
        name.chop(1);
    constexpr QLatin1StringView shortRoot("HKCU");
    // "HKCU" is replaced only as a whole first component: "HKCU\X" becomes the root's full name
    // plus "\X", while "HKCUX" stays as it is and keyUnderRoot judges it.
    if (name.startsWith(shortRoot, Qt::CaseInsensitive) &&
        (name.size() == shortRoot.size() || name[shortRoot.size()] == u'\\'))
        name = RegFile::fullKeyName({}) + name.sliced(shortRoot.size());
    // Gives nullopt for a name that is not under the root; run reports that as an error.
    return RegFile::keyUnderRoot(name);
}

QString typeName(quint32 type)
{
    // Indexed by the type number, so the order of these names must not change.
    static const char* const names[] = {"REG_NONE",
                                        "REG_SZ",
                                        "REG_EXPAND_SZ",
                                        "REG_BINARY",
                                        "REG_DWORD",
                                        "REG_DWORD_BIG_ENDIAN",
                                        "REG_LINK",
                                        "REG_MULTI_SZ",
                                        "REG_RESOURCE_LIST",
                                        "REG_FULL_RESOURCE_DESCRIPTOR",
                                        "REG_RESOURCE_REQUIREMENTS_LIST",
                                        "REG_QWORD"};
    // A type past the table prints in hex, so type 0x20 prints as "REG_0x20".
    if (type < std::size(names))
        return QString::fromLatin1(names[type]);
    return u"REG_0x%1"_s.arg(type, 0, 16);
}

QString displayData(const RegValue& value)
{
    // A type with no case here, and a DWORD whose data is not exactly four bytes, falls through to
    // upper-case hex of the raw bytes.
    switch (value.type) {
    case RegType::String:
    case RegType::ExpandString:
        return fromCp1251(value.data);
    case RegType::MultiString: {
        // The terminating NULs leave empty parts at the end: "a\0b\0\0" splits into "a", "b", ""
        // and "". Those are dropped, and the rest shows as a\0b, with a literal backslash and zero
        // between the parts.
        QList<QByteArray> parts = value.data.split('\0');
        while (!parts.isEmpty() && parts.back().isEmpty())
            parts.removeLast();
        QStringList texts;
        for (const QByteArray& part : parts)
            texts.append(fromCp1251(part));
        return texts.join(u"\\0"_s);
    }
    case RegType::DWord:
        if (value.data.size() == 4) {
            const auto number = qFromLittleEndian<quint32>(value.data.constData());
            // Shows both the hex and the signed value: the bytes FF FF FF FF give "0xffffffff
            // (-1)".
            return u"0x%1 (%2)"_s.arg(number, 0, 16).arg(qint32(number));
        }
        break;
    }
    return QString::fromLatin1(value.data.toHex().toUpper());
}

int query(const Hive& hive, const QString& key)
{
    if (!hive.keyExists(key))
        return fail(u"key not found: %1"_s.arg(RegFile::fullKeyName(key)));
    // The listing uses the path the hive stores for the key, not the name as typed, and every
    // lookup below goes through that path.
    const QString path = hive.storedKeyPath(key);
    print(stdout, RegFile::fullKeyName(path) + u'\n');
    for (const RegValue& value : hive.values(path)) {
        // The value with an empty name is the key's default value.
        const QString name = value.name.isEmpty() ? u"(Default)"_s : value.name;
        print(stdout,
              u"    %1    %2    %3\n"_s.arg(name, typeName(value.type), displayData(value)));
    }
    const QStringList subkeys = hive.subkeys(path);
    // A blank line separates values from subkeys, and it is printed only when there are subkeys.
    if (!subkeys.isEmpty())
        print(stdout, u"\n"_s);
    for (const QString& subkey : subkeys)
        print(stdout, RegFile::fullKeyName(path + u'\\' + subkey) + u'\n');
    return Ok;
}

int exportKey(const Hive& hive, const QString& file, const QString& key)
{
    // Gives nullopt for a missing key; this is checked before writing, so no file is created.
    const auto sections = RegFile::exportKey(hive, key);
    if (!sections)
        return fail(u"key not found: %1; no file was written"_s.arg(RegFile::fullKeyName(key)));
    QString error;
    // The error text from writeFile becomes the whole message.
    if (!RegFile::writeFile(file, RegFile::formatRegedit4(*sections), &error))
        return fail(error);
    return Ok;
}

// Only a count of exactly 1 takes the singular form: 0 gives "0 deletions".
QString plural(qsizetype count, const QString& one, const QString& many)
{
    return u"%1 %2"_s.arg(count).arg(count == 1 ? one : many);
}

int importFile(Hive& hive, const QString& file)
{
    QString error;
    const auto document = RegFile::readFile(file, &error);
    if (!document)
        return fail(error + u"; nothing was changed"_s);
    // A merge that fails is reported like a file that cannot be read, and nothing further is
    // printed.
    const RegFile::MergeResult result = RegFile::merge(hive, document->sections);
    if (!result.ok)
        return fail(result.error + u"; nothing was changed"_s);

    // Everything the merge passed over goes into one warning line on standard error, and the exit
    // code stays Ok.
    QStringList skipped;
    if (document->invalidLineCount) {
        QStringList numbers;
        for (const int line : document->invalidLines)
            numbers.append(QString::number(line));
        // invalidLines may list fewer numbers than invalidLineCount; then "..." marks that the
        // list is cut short.
        if (document->invalidLineCount > numbers.size())
            numbers.append(u"..."_s);
        skipped.append(plural(document->invalidLineCount, u"invalid line"_s, u"invalid lines"_s) +
                       u" ("_s + numbers.join(u", "_s) + u')');
    }
    if (document->deletions)
        skipped.append(plural(document->deletions, u"deletion"_s, u"deletions"_s) +
                       u" (this registry never deletes keys or values)"_s);
    if (document->otherRoots)
        skipped.append(plural(document->otherRoots, u"section"_s, u"sections"_s) +
                       u" under a root other than HKEY_CURRENT_USER"_s);
    if (!result.skippedKeys.isEmpty())
        skipped.append(
            plural(result.skippedKeys.size(), u"invalid key name"_s, u"invalid key names"_s));
    if (!skipped.isEmpty())
        print(stderr,
              u"zovrik-regedit: warning: %1: skipped %2\n"_s.arg(file, skipped.join(u"; "_s)));
    return Ok;
}

int run(const QStringList& args)
{
    // Only a list that is exactly "--help" or exactly "--version" matches here; with any other
    // argument added, the line is a usage error.
    if (args == QStringList{u"--help"_s})
        return usage(true);
    if (args == QStringList{u"--version"_s}) {
        print(stdout, Product::versionLine(u"zovrik-regedit"_s) + u'\n');
        return Ok;
    }
    // Each form needs its exact argument count: "/ea FILE KEY" has 3, while "-s FILE" and "query
    // KEY" have 2.
    const bool isExport = args.size() == 3 && isSwitch(args[0], "ea"_L1);
    const bool isImport = args.size() == 2 && isSwitch(args[0], "s"_L1);
    const bool isQuery = args.size() == 2 && args[0].compare(u"query"_s, Qt::CaseInsensitive) == 0;
    if (!isExport && !isImport && !isQuery)
        return usage();
    std::optional<QString> key;
    // Export and query take the key from the last argument; a merge has none.
    if (!isImport) {
        key = keyArgument(args.back());
        if (!key)
            return fail(u"not a key under HKEY_CURRENT_USER: %1"_s.arg(args.back()));
    }

    // Reading makes no settings file where there is none; a merge starts one.
    if (!isImport && !QFileInfo::exists(Hive::defaultPath()))
        return fail(u"there is no settings file %1 yet: Zovrik starts one when it first runs, "
                    u"and so does zovrik-regedit -s"_s.arg(Hive::defaultPath()));
    // Opening the hive may move a broken file aside and start a new one, and movedAsideTo then
    // names where the old file went.
    Hive hive(Hive::defaultPath());
    if (!hive.movedAsideTo().isEmpty())
        print(stderr, u"zovrik-regedit: the hive file was broken; it was moved to %1 and a new "
                      u"one was started\n"_s.arg(hive.movedAsideTo()));
    if (isQuery)
        return query(hive, *key);
    if (isExport)
        return exportKey(hive, args[1], *key);
    // Only a merge is left at this point; args[1] is its file.
    return importFile(hive, args[1]);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A RegistryError thrown anywhere in run becomes exit code 1 with its message; other
    // exceptions are not caught here.
    try {
        // mid(1) drops the program name.
        return run(app.arguments().mid(1));
    } catch (const RegistryError& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}
