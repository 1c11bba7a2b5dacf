#include "FileText.h"
#include "LineText.h"

#include <cstdlib>

using namespace kv;

namespace {

bool isLineControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

// Input: the bytes of a configuration or password file. Its lines hold no
// line end and add up to no more than the file; a line read as text is
// valid UTF-8 without NUL, and lineSafe leaves it with no character that
// could end or start a line, and unchanged when it had none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = fileLines(bytes);
    qsizetype total = 0;
    for (const QByteArray &line : lines) {
        if (line.contains('\n') || line.contains('\r'))
            std::abort();
        total += line.size();
        QString problem;
        const std::optional<QString> text = fileLineText(line, problem);
        if (!text) {
            if (problem.isEmpty())
                std::abort();
            continue;
        }
        // Read back unchanged, but for a byte order mark the decoder drops.
        const QByteArray again = text->toUtf8();
        if (text->contains(QChar(0)) || (again != line && "\xef\xbb\xbf" + again != line))
            std::abort();
        const QString safe = lineSafe(*text);
        bool controls = false;
        for (const QChar c : *text)
            controls = controls || isLineControl(c.unicode());
        for (const QChar c : safe) {
            if (isLineControl(c.unicode()))
                std::abort();
        }
        if (!controls && safe != *text)
            std::abort();
    }
    if (lines.isEmpty() || total > bytes.size())
        std::abort();
    return 0;
}
