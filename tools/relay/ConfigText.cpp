#include "ConfigText.h"

#include <QStringDecoder>

namespace kv {

QString configFileText(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> marked =
        QStringConverter::encodingForData(bytes);
    // The decoder drops the byte order mark it was chosen by.
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

std::optional<QString> unquotedConfigValue(const QString &value)
{
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')))
        return std::nullopt;
    QString text;
    const qsizetype end = value.size() - 1; // the closing quote's place
    qsizetype i = 1;
    while (i < value.size()) {
        qsizetype backslashes = 0;
        while (i + backslashes < value.size() && value[i + backslashes] == QLatin1Char('\\'))
            ++backslashes;
        const qsizetype next = i + backslashes;
        if (next < value.size() && value[next] == QLatin1Char('"')) {
            // Before a quote, each pair is one backslash; an odd one quotes it.
            text += QString(backslashes / 2, QLatin1Char('\\'));
            if (backslashes % 2 == 0)
                return next == end ? std::optional<QString>(text) : std::nullopt;
            text += QLatin1Char('"');
            i = next + 1;
        } else if (backslashes > 0) {
            text += QString(backslashes, QLatin1Char('\\'));
            i = next;
        } else {
            text += value[i++];
        }
    }
    return std::nullopt;
}

} // namespace kv
