// Splitting an exchange file's bytes into lines and decoding them one at a time.

#include "platform/regfile_text.h"

#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace RegFile {

TextLines::TextLines(QByteArrayView body, qsizetype unitSize)
    : m_rest(body), m_unitSize(unitSize),
      // Lines end on whole code units, so each decodes alone to what a decoder of the whole
      // text would give for it; a byte order mark inside the text stays a character.
      m_decoder(unitSize == 2 ? QStringDecoder::Utf16LE : QStringDecoder::Latin1,
                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
}

std::optional<TextLines> TextLines::open(QByteArrayView bytes, QString* error)
{
    const bool unicode = bytes.startsWith("\xFF\xFE");
    TextLines lines(unicode ? bytes.sliced(2) : bytes, unicode ? 2 : 1);
    if (lines.m_rest.size() % lines.m_unitSize) {
        *error = u"not a registry file: broken UTF-16 text"_s;
        return std::nullopt;
    }
    for (qsizetype i = 0; i < lines.m_rest.size(); i += lines.m_unitSize) {
        if (lines.unitAt(i) == 0) {
            *error = u"not a registry file: binary data"_s;
            return std::nullopt;
        }
    }
    return lines;
}

char16_t TextLines::unitAt(qsizetype offset) const
{
    return m_unitSize == 2 ? qFromLittleEndian<char16_t>(m_rest.data() + offset)
                           : char16_t(uchar(m_rest[offset]));
}

bool TextLines::next(QStringView* line)
{
    if (m_rest.isEmpty())
        return false;
    const auto isBreak = [this](qsizetype offset) {
        const char16_t unit = unitAt(offset);
        return unit == u'\r' || unit == u'\n';
    };
    qsizetype end = 0;
    while (end < m_rest.size() && !isBreak(end))
        end += m_unitSize;
    const QByteArrayView bytes = m_rest.first(end);
    if (end < m_rest.size()) {
        const bool crlf = unitAt(end) == u'\r' && end + m_unitSize < m_rest.size() &&
                          unitAt(end + m_unitSize) == u'\n';
        end += crlf ? 2 * m_unitSize : m_unitSize;
    }
    m_rest = m_rest.sliced(end);

    m_line.resize(m_decoder.requiredSpace(bytes.size()));
    const QChar* decodedEnd = m_decoder.appendToBuffer(m_line.data(), bytes);
    m_line.truncate(decodedEnd - m_line.constData());
    *line = m_line;
    return true;
}

} // namespace RegFile
