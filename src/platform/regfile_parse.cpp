// Reading registry exchange files the way the Windows registry editor reads them: a file whose
// header it does not know is refused whole; inside a known file, a line it cannot use is passed
// over and the rest goes in.

#include "platform/codepage.h"
#include "platform/regfile.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace RegFile {
namespace {

// Far beyond any exchange file; a bigger file is refused rather than read into memory.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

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

QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

class Parser
{
public:
    // unicode: the file is UTF-16 text; otherwise each character holds one byte of code page
    // 1251, so stored strings come back byte for byte.
    explicit Parser(bool unicode) : m_unicode(unicode) {}

    Document run(const QList<QStringView>& lines)
    {
        for (qsizetype i = 1; i < lines.size(); ++i) // line 0 is the header
            line(int(i) + 1, lines[i]);
        if (m_pending)
            finishHex();
        return std::move(m_doc);
    }

private:
    enum class Target { None, Section, Skipped };

    QString textOf(QStringView raw) const
    {
        return m_unicode ? raw.toString() : fromCp1251(raw.toLatin1());
    }
    QByteArray bytesOf(QStringView raw) const { return m_unicode ? toCp1251(raw) : raw.toLatin1(); }

    void invalid(int lineNo) { m_doc.invalidLines.append(lineNo); }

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
            m_doc.sections.append({*key, {}});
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
            m_doc.sections.last().values.append(value);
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
            m_doc.sections.last().values.append(value);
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
    std::optional<Pending> m_pending;
};

// The file's text: UTF-16LE after a byte order mark, else code page 1251 kept byte for byte.
std::optional<QString> decode(QByteArrayView bytes, bool* unicode, QString* error)
{
    QString text;
    *unicode = bytes.startsWith("\xFF\xFE");
    if (*unicode) {
        const QByteArrayView body = bytes.sliced(2);
        if (body.size() % 2) {
            *error = u"not a registry file: broken UTF-16 text"_s;
            return std::nullopt;
        }
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(body);
    } else {
        text = QString::fromLatin1(bytes);
    }
    if (text.contains(QChar(0))) {
        *error = u"not a registry file: binary data"_s;
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<Document> parse(QByteArrayView bytes, QString* error)
{
    bool unicode = false;
    const std::optional<QString> text = decode(bytes, &unicode, error);
    if (!text)
        return std::nullopt;
    const QList<QStringView> lines = splitLines(*text);
    // The editor allows blanks before the header, nothing else around it.
    const QStringView header = lines.isEmpty() ? QStringView() : trimBlanksLeft(lines.front());
    if (header != u"REGEDIT4" && header != u"Windows Registry Editor Version 5.00") {
        *error = u"not a registry file: the first line is neither REGEDIT4 nor "
                 u"Windows Registry Editor Version 5.00"_s;
        return std::nullopt;
    }
    return Parser(unicode).run(lines);
}

std::optional<Document> readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot open %1: %2"_s.arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > maxFileSize) {
        *error = u"%1 is too large for a registry file"_s.arg(path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = u"cannot read %1: %2"_s.arg(path, file.errorString());
        return std::nullopt;
    }
    QString why;
    std::optional<Document> doc = parse(bytes, &why);
    if (!doc)
        *error = u"%1: %2"_s.arg(path, why);
    return doc;
}

} // namespace RegFile
