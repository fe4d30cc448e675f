// Reading registry exchange files the way the Windows registry editor reads them: a file whose
// header it does not know is refused whole; inside a known file, a line it cannot use is passed
// over and the rest goes in.

#include "platform/codepage.h"
#include "platform/regfile.h"
#include "platform/regfile_text.h"

#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace RegFile {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanksLeft(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    return s;
}

QStringView trimBlanks(QStringView s)
{
    s = trimBlanksLeft(s);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// After a value's data only blanks and a ; comment may follow.
bool nothingButComment(QStringView s)
{
    s = trimBlanksLeft(s);
    return s.isEmpty() || s.front() == u';';
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads up to maxDigits hex digits at the start of s into *value; returns how many it read.
qsizetype readHexNumber(QStringView s, qsizetype maxDigits, quint32* value)
{
    qsizetype n = 0;
    *value = 0;
    while (n < s.size() && hexDigit(s[n]) >= 0) {
        if (++n > maxDigits)
            return n;
        *value = *value * 16 + quint32(hexDigit(s[n - 1]));
    }
    return n;
}

// A quoted text after its opening quote: \\ and \" stand for themselves; like the editor, \n and
// \r give line breaks and any other escaped character stands for itself. Returns the text and
// what follows the closing quote, or nothing when the quote is not closed.
std::optional<std::pair<QString, QStringView>> unquote(QStringView s)
{
    QString text;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u'"')
            return std::pair{text, s.sliced(i + 1)};
        if (c == u'\\') {
            if (++i == s.size() || s[i] == u'0')
                return std::nullopt;
            c = s[i] == u'n' ? QChar(u'\n') : s[i] == u'r' ? QChar(u'\r') : s[i];
        }
        text += c;
    }
    return std::nullopt;
}

enum class HexList { Done, Continued, Invalid };

// Comma-separated bytes, optionally ending in a backslash that continues them on the next line.
HexList readHexList(QStringView s, QByteArray* out)
{
    for (;;) {
        s = trimBlanksLeft(s);
        if (s.isEmpty() || s.front() == u';')
            return HexList::Done;
        if (s.front() == u'\\')
            return nothingButComment(s.sliced(1)) ? HexList::Continued : HexList::Invalid;
        quint32 byte = 0;
        const qsizetype digits = readHexNumber(s, 2, &byte);
        if (digits == 0 || digits > 2)
            return HexList::Invalid;
        out->append(char(byte));
        s = trimBlanksLeft(s.sliced(digits));
        if (s.isEmpty() || s.front() == u';')
            return HexList::Done;
        if (s.front() != u',')
            return HexList::Invalid;
        s = s.sliced(1);
    }
}

class Parser
{
public:
    // unicode: the file is UTF-16 text; otherwise each character holds one byte of code page
    // 1251, so stored strings come back byte for byte.
    explicit Parser(bool unicode) : m_unicode(unicode) {}

    // Reads the lines after the header. Nothing when they hold more than maxKeysAndValues keys
    // and values: the reading stops there.
    std::optional<Document> run(TextLines& lines)
    {
        QStringView s;
        for (int lineNo = 2; !m_tooMany && lines.next(&s); ++lineNo)
            line(lineNo, s);
        if (m_pending)
            finishHex();
        if (m_tooMany)
            return std::nullopt;
        return std::move(m_doc);
    }

private:
    enum class Target { None, Section, Skipped };

    QString textOf(QStringView raw) const
    {
        return m_unicode ? raw.toString() : fromCp1251(raw.toLatin1());
    }
    QByteArray bytesOf(QStringView raw) const { return m_unicode ? toCp1251(raw) : raw.toLatin1(); }

    void invalid(int lineNo)
    {
        if (m_doc.invalidLines.size() < listedInvalidLines)
            m_doc.invalidLines.append(lineNo);
        ++m_doc.invalidLineCount;
    }

    void countKeyOrValue() { m_tooMany = ++m_keysAndValues > maxKeysAndValues; }

    // A key named again takes its values to the section of its first naming.
    void openSection(const QString& key)
    {
        const QString folded = Hive::foldName(key);
        if (const auto found = m_sectionOf.constFind(folded); found != m_sectionOf.cend()) {
            m_section = *found;
            return;
        }
        m_section = m_doc.sections.size();
        m_sectionOf.insert(folded, m_section);
        m_doc.sections.append({key, {}});
        countKeyOrValue();
    }

    // A name given again in the key replaces the type and data and keeps the place and spelling
    // of its first line, as the hive replaces a value.
    void addValue(RegValue value)
    {
        QList<RegValue>& values = m_doc.sections[m_section].values;
        const std::pair<qsizetype, QString> name{m_section, Hive::foldName(value.name)};
        if (const auto found = m_valueOf.constFind(name); found != m_valueOf.cend()) {
            values[*found].type = value.type;
            values[*found].data = std::move(value.data);
            return;
        }
        m_valueOf.insert(name, values.size());
        values.append(std::move(value));
        countKeyOrValue();
    }

    void line(int lineNo, QStringView s)
    {
        if (m_pending && continueHex(s))
            return;
        s = trimBlanksLeft(s);
        if (s.isEmpty() || s.front() == u';')
            return;
        if (s.front() == u'[')
            sectionLine(lineNo, s.sliced(1));
        else if (s.front() == u'@' || s.front() == u'"')
            valueLine(lineNo, s);
        else
            invalid(lineNo);
    }

    void sectionLine(int lineNo, QStringView s)
    {
        const qsizetype close = s.lastIndexOf(u']');
        if (s.isEmpty() || isBlank(s.front()) || close < 0) {
            invalid(lineNo);
            return;
        }
        const QStringView name = s.first(close);
        if (name.startsWith(u'-')) {
            ++m_doc.deletions;
            m_target = Target::Skipped;
        } else if (const auto key = keyUnderRoot(textOf(name))) {
            openSection(*key);
            m_target = Target::Section;
        } else {
            ++m_doc.otherRoots;
            m_target = Target::Skipped;
        }
    }

    void valueLine(int lineNo, QStringView s)
    {
        QString name;
        if (s.front() == u'@') {
            s = s.sliced(1);
        } else {
            const auto quoted = unquote(s.sliced(1));
            if (!quoted) {
                invalid(lineNo);
                return;
            }
            name = textOf(quoted->first);
            s = quoted->second;
        }
        s = trimBlanksLeft(s);
        if (!s.startsWith(u'=')) {
            invalid(lineNo);
            return;
        }
        if (m_target == Target::Skipped)
            return; // counted with its section
        if (m_target == Target::None) {
            invalid(lineNo); // a value before any key has nowhere to go
            return;
        }
        s = trimBlanks(s.sliced(1));
        if (s.startsWith(u'-')) {
            if (nothingButComment(s.sliced(1)))
                ++m_doc.deletions;
            else
                invalid(lineNo);
            return;
        }
        RegValue value{name, RegType::None, {}};
        if (!readData(s, lineNo, &value))
            invalid(lineNo);
        else if (!m_pending)
            addValue(std::move(value));
    }

    // False when the data is not understood. Hex data continued on the next line is left in
    // m_pending until its last line.
    bool readData(QStringView s, int lineNo, RegValue* value)
    {
        if (s.startsWith(u'"')) {
            const auto quoted = unquote(s.sliced(1));
            if (!quoted || !nothingButComment(quoted->second))
                return false;
            value->type = RegType::String;
            value->data = bytesOf(quoted->first);
            return true;
        }
        if (s.startsWith(u"dword:")) {
            s = trimBlanksLeft(s.sliced(6));
            quint32 number = 0;
            const qsizetype digits = readHexNumber(s, 8, &number);
            if (digits == 0 || digits > 8 || !nothingButComment(s.sliced(digits)))
                return false;
            value->type = RegType::DWord;
            value->data.resize(4);
            qToLittleEndian(number, value->data.data());
            return true;
        }
        if (s.startsWith(u"hex:")) {
            value->type = RegType::Binary;
            s = s.sliced(4);
        } else if (s.startsWith(u"hex(")) {
            s = s.sliced(4);
            const qsizetype digits = readHexNumber(s, 8, &value->type);
            if (digits == 0 || digits > 8 || !s.sliced(digits).startsWith(u"):"))
                return false;
            s = s.sliced(digits + 2);
        } else {
            return false;
        }
        switch (readHexList(s, &value->data)) {
        case HexList::Invalid:
            return false;
        case HexList::Continued:
            m_pending = Pending{*value, lineNo};
            return true;
        case HexList::Done:
            return hexStringData(value);
        }
        return false;
    }

    // A line after one that ended in a backslash. True when it belonged to the hex data; false
    // when the data ended before it and the line is to be read on its own.
    bool continueHex(QStringView s)
    {
        s = trimBlanksLeft(s);
        if (s.isEmpty() || s.front() == u';')
            return true; // the editor reads on past blank and comment lines
        if (hexDigit(s.front()) < 0) {
            invalid(m_pending->lineNo);
            m_pending.reset();
            return false;
        }
        switch (readHexList(s, &m_pending->value.data)) {
        case HexList::Continued:
            return true;
        case HexList::Done:
            finishHex();
            return true;
        case HexList::Invalid:
            invalid(m_pending->lineNo);
            m_pending.reset();
            return true;
        }
        return true;
    }

    void finishHex()
    {
        RegValue value = std::move(m_pending->value);
        const int lineNo = m_pending->lineNo;
        m_pending.reset();
        if (hexStringData(&value))
            addValue(std::move(value));
        else
            invalid(lineNo);
    }

    // Hex data of the string types holds the text with its terminator, in UTF-16 in a Unicode
    // file and in the ANSI code page in a REGEDIT4 one; the hive keeps 1251 bytes, a string
    // without its terminator, a multi-string with them. Like the editor, a missing terminator
    // is supplied.
    bool hexStringData(RegValue* value) const
    {
        const quint32 type = value->type;
        if (type != RegType::String && type != RegType::ExpandString &&
            type != RegType::MultiString)
            return true;
        QByteArray& data = value->data;
        if (m_unicode) {
            if (data.size() % 2)
                return false;
            QStringDecoder decoder(QStringDecoder::Utf16LE,
                                   QStringDecoder::Flag::ConvertInitialBom);
            data = toCp1251(QString(decoder.decode(data)));
        }
        if (data.isEmpty())
            return true;
        if (type == RegType::MultiString) {
            if (!data.endsWith('\0'))
                data.append('\0');
        } else if (data.endsWith('\0')) {
            data.chop(1);
        }
        return true;
    }

    struct Pending
    {
        RegValue value;
        int lineNo;
    };

    const bool m_unicode;
    Document m_doc;
    Target m_target = Target::None;
    qsizetype m_section = 0;               // where the values go while m_target is Section
    QHash<QString, qsizetype> m_sectionOf; // by folded key
    QHash<std::pair<qsizetype, QString>, qsizetype> m_valueOf; // by section and folded name
    qsizetype m_keysAndValues = 0;
    bool m_tooMany = false;
    std::optional<Pending> m_pending;
};

} // namespace

std::optional<Document> parse(QByteArrayView bytes, QString* error, Refusal* refusal)
{
    const auto refuse = [&](Refusal why, const QString& message) {
        *error = message;
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    QString notText;
    std::optional<TextLines> lines = TextLines::open(bytes, &notText);
    if (!lines)
        return refuse(Refusal::NotRegistryFile, notText);
    // The editor allows blanks before the header, nothing else around it.
    QStringView first;
    const QStringView header = lines->next(&first) ? trimBlanksLeft(first) : QStringView();
    if (header != u"REGEDIT4" && header != u"Windows Registry Editor Version 5.00")
        return refuse(Refusal::NotRegistryFile,
                      u"not a registry file: the first line is neither REGEDIT4 nor "
                      u"Windows Registry Editor Version 5.00"_s);
    std::optional<Document> document = Parser(lines->isUnicode()).run(*lines);
    if (!document)
        return refuse(Refusal::TooManyKeysAndValues,
                      u"too many keys and values (more than %1)"_s.arg(maxKeysAndValues));
    return document;
}

} // namespace RegFile
