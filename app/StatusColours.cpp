#include "StatusColours.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace kv::StatusColours {

namespace {

double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

ColourPair connecting()
{
    return {QColor(0xff, 0xbf, 0x00), QColor(Qt::black)};
}

ColourPair connected()
{
    return {QColor(0x2e, 0x7d, 0x32), QColor(Qt::white)};
}

ColourPair disconnected()
{
    return {QColor(0xc6, 0x28, 0x28), QColor(Qt::white)};
}

ColourPair outOfDate()
{
    return {QColor(0x7b, 0x1f, 0xa2), QColor(Qt::white)};
}

QString labelStyle(const ColourPair &colours)
{
    return QStringLiteral("QLabel { background-color: %1; color: %2; }")
        .arg(colours.background.name(), colours.text.name());
}

QColor warningText(const QPalette &palette)
{
    const QColor dark(0xa0, 0x40, 0x00);
    const QColor light(0xff, 0xd0, 0xa0);
    // The rows alternate between the two bases: the worse of them counts.
    const auto worst = [&palette](const QColor &text) {
        return std::min(contrastRatio(text, palette.color(QPalette::Base)),
                        contrastRatio(text, palette.color(QPalette::AlternateBase)));
    };
    return worst(dark) >= worst(light) ? dark : light;
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace kv::StatusColours
