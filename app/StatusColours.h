#pragma once

#include <QColor>
#include <QString>

class QPalette;

namespace kv {

// The colours that carry a state, each chosen for a contrast of at least
// 4.5:1 with the text drawn on it.
struct ColourPair
{
    QColor background;
    QColor text;
};

namespace StatusColours {

ColourPair connecting();   // amber
ColourPair connected();    // green
ColourPair disconnected(); // red
ColourPair outOfDate();    // violet

// A label's style sheet in the pair's colours.
QString labelStyle(const ColourPair &colours);

// The orange of a silent radio, dark on light bases and light on dark ones
// (the base and the alternate base of the rows).
QColor warningText(const QPalette &palette);

// The contrast ratio of two colours, 1 to 21, from their relative luminance.
double contrastRatio(const QColor &first, const QColor &second);

} // namespace StatusColours

} // namespace kv
