/*
 * Draws the total rate and the selected radio's rate as two lines over a fixed number of samples.
 * addSample() writes one value into each series' ring, so equal ages in both belong to the same
 * sample. paintEvent() walks the rings from oldest to newest and scales both lines to one rounded
 * top. NaN marks a slot without a value and leaves a gap in the line.
 */
#include "RateChart.h"

#include "StatusColours.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace kv {

namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

// The smallest of 1, 2 or 5 times a power of ten that is at least `value`.
double niceCeiling(double value)
{
    // Keeps zero away from log10() and the chart's top above zero, since paintEvent() divides by
    // it.
    if (value <= 0)
        return 1;
    // For 37 the power is 10; the steps 10 and 20 are too small, so the result is 50. In the same
    // way 0.3 gives 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= value)
            return step * power;
    }
    return 10 * power;
}

QString kibibytesPerSecond(double bytesPerSecond)
{
    return RateChart::tr("%1 KiB/s").arg(QLocale().toString(bytesPerSecond / 1024, 'g', 3));
}

} // namespace

RateChart::Series::Series() : _values(SAMPLES, NONE) {}

void RateChart::Series::add(double value)
{
    // Steps on before writing, so _newest is the index of the last value written; once the ring is
    // full this overwrites the oldest value.
    _newest = (_newest + 1) % SAMPLES;
    _values[size_t(_newest)] = value;
}

void RateChart::Series::clear()
{
    std::fill(_values.begin(), _values.end(), NONE);
}

double RateChart::Series::at(int age) const
{
    // Adding SAMPLES keeps the index from going negative when the age reaches back past slot 0.
    // The age has to lie between 0 and SAMPLES - 1.
    return _values[size_t((_newest - age + SAMPLES) % SAMPLES)];
}

double RateChart::Series::max() const
{
    double highest = 0;
    for (const double value : _values) {
        if (!std::isnan(value))
            highest = std::max(highest, value);
    }
    return highest;
}

RateChart::RateChart(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(120);
}

void RateChart::addSample(double total, double selected)
{
    _total.add(total);
    // A hidden chart still records, so its history is there once it is shown.
    _selected.add(_selectedName.isEmpty() ? NONE : selected);
    if (isVisible())
        update();
}

void RateChart::setSelectedName(const QString &name)
{
    _selectedName = name;
    // The old values belong to the radio selected before and must not run on under the new name.
    _selected.clear();
    update();
}

QSize RateChart::sizeHint() const
{
    return {600, 160};
}

void RateChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    // A round number of KiB/s at the top.
    const double top = niceCeiling(std::max(_total.max(), _selected.max()) / 1024) * 1024;
    // A highest rate of 300000 bytes per second is about 293 KiB/s, so the top becomes 500 KiB/s,
    // or 512000 bytes per second.
    const QString topLabel = kibibytesPerSecond(top);
    const int left = metrics.horizontalAdvance(topLabel) + 8;
    const int line = metrics.height();
    const QRect plot = rect().adjusted(left, line, -8, -line - 4);
    if (plot.width() < 10 || plot.height() < 10)
        return;

    const QPalette &colours = palette();
    painter.fillRect(plot, colours.base());
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(plot);
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(QRect(0, plot.top() - line / 2, left - 4, line),
                     Qt::AlignRight | Qt::AlignVCenter, topLabel);
    painter.drawText(QRect(0, plot.bottom() - line / 2, left - 4, line),
                     Qt::AlignRight | Qt::AlignVCenter, kibibytesPerSecond(0));
    painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), line),
                     Qt::AlignLeft | Qt::AlignTop, tr("5 min ago"));
    painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), line),
                     Qt::AlignRight | Qt::AlignTop, tr("now"));

    const auto drawSeries = [&](const Series &series, const QColor &colour, const QString &name,
                                int legendRow) {
        QPainterPath path;
        bool drawing = false;
        for (int age = SAMPLES - 1; age >= 0; --age) {
            const double value = series.at(age);
            if (std::isnan(value)) {
                // The next value then begins a new piece of the line instead of bridging the gap.
                drawing = false;
                continue;
            }
            // The oldest age lands at the left edge and age 0 at the right; a value of half the
            // top lies halfway up.
            const QPointF point(plot.right() - plot.width() * double(age) / (SAMPLES - 1),
                                plot.bottom() - plot.height() * value / top);
            if (drawing)
                path.lineTo(point);
            else
                path.moveTo(point);
            drawing = true;
        }
        painter.setPen(QPen(colour, 1.5));
        painter.drawPath(path);
        painter.drawText(
            QRect(plot.left() + 6, plot.top() + 2 + legendRow * line, plot.width() - 12, line),
            Qt::AlignLeft | Qt::AlignVCenter, name);
    };
    drawSeries(_total, colours.color(QPalette::Highlight), tr("Total"), 0);
    if (!_selectedName.isEmpty())
        drawSeries(_selected, StatusColours::warningText(colours), _selectedName, 1);
}

} // namespace kv
