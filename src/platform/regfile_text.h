#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace RegFile {

// An exchange file's text, one line at a time: UTF-16LE after a byte order mark, else code page
// 1251 with each character holding one byte, so that stored strings come back byte for byte.
// A line is decoded only when it is reached: no decoded copy of the whole file, and no list of
// its lines, is ever held.
class TextLines
{
public:
    // Nothing, with *error set, for bytes that are not text: a NUL character, broken UTF-16.
    static std::optional<TextLines> open(QByteArrayView bytes, QString* error);

    bool isUnicode() const { return m_unitSize == 2; }
    // The next line without its line break (CR, LF or CR LF); false after the last one. The
    // view holds until the next call.
    bool next(QStringView* line);

private:
    TextLines(QByteArrayView body, qsizetype unitSize);

    char16_t unitAt(qsizetype offset) const;

    QByteArrayView m_rest; // the bytes after the lines read so far
    qsizetype m_unitSize;  // bytes per code unit
    QStringDecoder m_decoder;
    QString m_line; // the last line, decoded; its buffer serves every line
};

} // namespace RegFile
