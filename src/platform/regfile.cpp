// Writing REGEDIT4 exports as the Windows registry editor writes them, and merging read files
// into the hive as it merges them.

#include "platform/regfile.h"

#include "platform/codepage.h"

#include <QSaveFile>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace RegFile {
namespace {

constexpr QLatin1StringView rootName("HKEY_CURRENT_USER");

// The editor breaks hex data after the comma that brings a line to this many columns and goes
// on after two blanks.
constexpr qsizetype hexLineColumns = 77;

QByteArray escaped(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// A value name has no hex form: its line breaks go as the \r and \n escapes that the editor,
// like our reader, reads back, so that an exported file always reads again.
QByteArray escapedName(const QByteArray& name)
{
    return escaped(name).replace('\r', "\\r").replace('\n', "\\n");
}

// A quoted line cannot hold a line break, and the editor writes no escape for one (nor for
// NUL); such a string is written as hex(1) data, which every reader takes back unchanged.
bool fitsQuoted(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

void appendHex(QByteArray& out, qsizetype column, const RegValue& value)
{
    const QByteArray prefix = value.type == RegType::Binary
                                  ? QByteArray("hex:")
                                  : "hex(" + QByteArray::number(value.type, 16) + "):";
    out += prefix;
    column += prefix.size();
    QByteArray data = value.data;
    // The hive keeps strings without their terminator; the file carries it, as the registry does.
    if (value.type == RegType::String || value.type == RegType::ExpandString)
        data.append('\0');
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += QByteArray::number(uchar(data[i]), 16).rightJustified(2, '0');
        if (i + 1 == data.size())
            break;
        out += ',';
        column += 3;
        if (column >= hexLineColumns) {
            out += "\\\r\n  ";
            column = 2;
        }
    }
}

void appendValue(QByteArray& out, const RegValue& value)
{
    const QByteArray name =
        value.name.isEmpty() ? QByteArray("@=") : '"' + escapedName(toCp1251(value.name)) + "\"=";
    out += name;
    if (value.type == RegType::String && fitsQuoted(value.data))
        out += '"' + escaped(value.data) + '"';
    else if (value.type == RegType::DWord && value.data.size() == 4)
        out += "dword:" + QByteArray::number(qFromLittleEndian<quint32>(value.data.constData()), 16)
                              .rightJustified(8, '0');
    else
        appendHex(out, name.size(), value);
    out += "\r\n";
}

} // namespace

QByteArray formatRegedit4(const QList<Section>& sections)
{
    QByteArray out = "REGEDIT4\r\n";
    for (const Section& section : sections) {
        out += "\r\n[" + toCp1251(fullKeyName(section.key)) + "]\r\n";
        for (const RegValue& value : section.values)
            appendValue(out, value);
    }
    out += "\r\n";
    return out;
}

std::optional<QList<Section>> exportKey(const Hive& hive, const QString& key)
{
    if (!hive.keyExists(key))
        return std::nullopt;
    // Depth first without recursion: a hive made from a hostile file may be very deep.
    QList<Section> sections;
    QStringList pending{hive.storedKeyPath(key)};
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        sections.append({path, hive.values(path)});
        const QStringList subkeys = hive.subkeys(path);
        for (auto it = subkeys.crbegin(); it != subkeys.crend(); ++it)
            pending.append(path + u'\\' + *it);
    }
    return sections;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = u"cannot write %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

MergeResult merge(Hive& hive, const QList<Section>& sections, const KeyFilter& accept)
{
    MergeResult result;
    try {
        Hive::Transaction transaction(hive);
        for (const Section& section : sections) {
            // Only a key the hive refuses makes setValues() false (an error of the hive throws).
            if ((accept && !accept(section.key)) || !hive.setValues(section.key, section.values)) {
                if (!result.skippedKeys.contains(section.key, Qt::CaseInsensitive))
                    result.skippedKeys.append(section.key);
                continue;
            }
            result.valuesWritten += int(section.values.size());
        }
        transaction.commit();
        result.ok = true;
    } catch (const RegistryError& e) {
        result = MergeResult{};
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

std::optional<QString> keyUnderRoot(QStringView fullName)
{
    if (!fullName.startsWith(rootName, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView rest = fullName.sliced(rootName.size());
    if (rest.isEmpty())
        return QString();
    if (rest.front() != u'\\')
        return std::nullopt;
    return rest.sliced(1).toString();
}

QString fullKeyName(const QString& key)
{
    return key.isEmpty() ? QString(rootName) : rootName + u'\\' + key;
}

} // namespace RegFile
