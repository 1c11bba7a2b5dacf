/*
 * Cuts raw bytes into lines before decoding, so each line can be judged on its own and a bad one
 * refused without guessing at the rest.
 */
#include "FileText.h"

#include <QStringDecoder>

namespace kv {

QList<QByteArray> fileLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Runs even after a final line end, so "a\n" gives "a" and an empty line, and empty input
    // gives one empty line.
    lines.append(bytes.mid(start));
    return lines;
}

std::optional<QString> fileLineText(const QByteArray &line, QString &problem)
{
    const qsizetype nul = line.indexOf('\0');
    if (nul >= 0) {
        // Positions are told from 1: a NUL at index 2 is byte 3.
        problem = QStringLiteral("holds a NUL byte (byte %1)").arg(nul + 1);
        return std::nullopt;
    }
    // Stateless, so a sequence cut off at the line's end is an error and not kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(line);
    if (decoder.hasError()) {
        problem = QStringLiteral("is not valid UTF-8");
        return std::nullopt;
    }
    return text;
}

} // namespace kv
