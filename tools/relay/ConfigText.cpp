#include "ConfigText.h"

#include <QStringDecoder>

namespace kv {

std::optional<QByteArray> configFileUtf8(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> marked =
        QStringConverter::encodingForData(bytes);
    if (!marked)
        return bytes;
    if (*marked == QStringConverter::Utf8) // checked line by line after
        return bytes.mid(3);
    // A unit cut off at the end, which the decoder would leave unsaid.
    const bool wide = *marked == QStringConverter::Utf32LE || *marked == QStringConverter::Utf32BE;
    if (bytes.size() % (wide ? 4 : 2) != 0)
        return std::nullopt;
    // The decoder drops the byte order mark it was chosen by.
    QStringDecoder decoder(*marked);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

std::optional<QString> unquotedConfigValue(const QString &value, QString &problem)
{
    QString text;
    qsizetype i = 1;
    while (i < value.size()) {
        qsizetype backslashes = 0;
        while (i + backslashes < value.size() && value[i + backslashes] == QLatin1Char('\\'))
            ++backslashes;
        const qsizetype next = i + backslashes;
        if (next < value.size() && value[next] == QLatin1Char('"')) {
            // Before a quote, each pair is one backslash; an odd one quotes it.
            text += QString(backslashes / 2, QLatin1Char('\\'));
            if (backslashes % 2 == 0) {
                if (next + 1 == value.size())
                    return text;
                problem = QStringLiteral("has text after its closing quote");
                return std::nullopt;
            }
            text += QLatin1Char('"');
            i = next + 1;
        } else if (backslashes > 0) {
            text += QString(backslashes, QLatin1Char('\\'));
            i = next;
        } else {
            text += value[i++];
        }
    }
    problem = QStringLiteral("has an unclosed quote");
    return std::nullopt;
}

} // namespace kv
