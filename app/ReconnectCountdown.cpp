#include "ReconnectCountdown.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kv {

namespace {

constexpr int TICK_MS = 250;

qint64 steadyNow()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

ReconnectCountdown::ReconnectCountdown(QWidget *parent)
    : QWidget(parent), _clock(steadyNow), _label(new QLabel(this)), _retry(new QToolButton(this))
{
    // Whole, unlike the bar's other labels: its text is short, and the
    // seconds are what it is there for; the others give way to it.
    _label->setObjectName(QStringLiteral("_lblCountdown"));
    _retry->setObjectName(QStringLiteral("_tbRetryNow"));
    _retry->setText(tr("Retry now"));
    setAccessibleName(tr("Reconnection"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    layout->addWidget(_retry);
    connect(_retry, &QToolButton::clicked, this, &ReconnectCountdown::retryRequested);
    _tick.setInterval(TICK_MS);
    connect(&_tick, &QTimer::timeout, this, &ReconnectCountdown::refresh);
    hide();
}

void ReconnectCountdown::start(int delayMs, int attempt, bool teamFull)
{
    _deadline = _clock() + delayMs;
    _attempt = attempt;
    _teamFull = teamFull;
    _label->setToolTip(toolTipText());
    _retry->setToolTip(toolTipText());
    _tick.start();
    refresh();
    show();
}

void ReconnectCountdown::stop()
{
    _tick.stop();
    hide();
}

void ReconnectCountdown::refresh()
{
    const QString shown = text();
    if (shown == _label->text())
        return;
    _label->setText(shown);
    emit textChanged(shown);
}

QString ReconnectCountdown::text() const
{
    return textFor(_deadline - _clock(), _teamFull);
}

QString ReconnectCountdown::textFor(qint64 remainingMs, bool teamFull)
{
    if (remainingMs <= 0)
        return tr("Reconnecting...");
    const qint64 seconds = (remainingMs + 999) / 1000;
    return teamFull ? tr("Team full, retrying in %1 s").arg(seconds)
                    : tr("Reconnecting in %1 s").arg(seconds);
}

QString ReconnectCountdown::toolTipText() const
{
    return tr("Attempt %1").arg(_attempt);
}

} // namespace kv
