#include "rules/registry.h"

#include "platform/codepage.h"
#include "platform/hive.h"

#include <QtEndian>

namespace {

[[noreturn]] void wrongType(const QString& key, const QString& name)
{
    throw RegistryError(
        QStringLiteral("Invalid data type for '%1' in '%2'").arg(name, key).toStdString());
}

// A number is read as the registry reads a DWORD into a four-byte buffer: shorter data fills
// its low bytes, longer data does not fit and is an error like a wrong type.
qint32 numberOf(const RegValue* value, const QString& key, const QString& name)
{
    if (!value)
        return 0;
    if (value->type != RegType::DWord || value->data.size() > 4)
        wrongType(key, name);
    QByteArray bytes = value->data;
    bytes.resize(4, '\0');
    return qFromLittleEndian<qint32>(bytes.constData());
}

qint32 readNumber(const QString& key, const QString& name)
{
    const std::optional<RegValue> value = Hive::current().value(key, name);
    return numberOf(value ? &*value : nullptr, key, name);
}

QString stringOf(const RegValue* value, const QString& key, const QString& name)
{
    if (!value || value->data.isEmpty())
        return {};
    if (value->type != RegType::String && value->type != RegType::ExpandString)
        wrongType(key, name);
    // Text ends at its first terminator, as a C string does; imported data may carry one.
    const qsizetype end = value->data.indexOf('\0');
    return fromCp1251(QByteArrayView(value->data).first(end < 0 ? value->data.size() : end));
}

QByteArray dwordData(qint32 number)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(number, bytes.data());
    return bytes;
}

void writeNumber(const QString& key, const QString& name, qint32 number)
{
    Hive::current().setValue(key, name, RegType::DWord, dwordData(number));
}

} // namespace

QString RegReadString(const QString& key, const QString& name)
{
    const std::optional<RegValue> value = Hive::current().value(key, name);
    return stringOf(value ? &*value : nullptr, key, name);
}

qint32 RegReadInteger(const QString& key, const QString& name)
{
    return readNumber(key, name);
}

bool RegReadBool(const QString& key, const QString& name)
{
    return readNumber(key, name) != 0;
}

// A key that cannot be created makes a write do nothing, without a word.
void RegWriteString(const QString& key, const QString& name, const QString& text)
{
    Hive::current().setValue(key, name, RegType::String, toCp1251(text));
}

void RegWriteInteger(const QString& key, const QString& name, qint32 value)
{
    writeNumber(key, name, value);
}

void RegWriteBool(const QString& key, const QString& name, bool value)
{
    writeNumber(key, name, value ? 1 : 0);
}

RegKeyReader::RegKeyReader(const QString& key) : m_key(key)
{
    for (RegValue& value : Hive::current().values(key, Hive::Order::Whole))
        m_values.insert(Hive::foldName(value.name), std::move(value));
}

QString RegKeyReader::readString(const QString& name) const
{
    const auto found = m_values.constFind(Hive::foldName(name));
    return stringOf(found == m_values.cend() ? nullptr : &*found, m_key, name);
}

qint32 RegKeyReader::readInteger(const QString& name) const
{
    const auto found = m_values.constFind(Hive::foldName(name));
    return numberOf(found == m_values.cend() ? nullptr : &*found, m_key, name);
}

void RegKeyWriter::writeString(const QString& name, const QString& text)
{
    m_values.append({name, RegType::String, toCp1251(text)});
}

void RegKeyWriter::writeInteger(const QString& name, qint32 value)
{
    m_values.append({name, RegType::DWord, dwordData(value)});
}

void RegKeyWriter::commit()
{
    Hive::current().setValues(m_key, m_values);
    m_values.clear();
}
