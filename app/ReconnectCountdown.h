#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace kv {

// The status bar's countdown to the next reconnection attempt, "Reconnecting
// in N s" (or "Team full, retrying in N s"), with a Retry now button; the
// attempt's number is in their tooltips.
class ReconnectCountdown : public QWidget
{
    Q_OBJECT

public:
    // Milliseconds on a steady clock; tests give their own.
    using Clock = std::function<qint64()>;

    explicit ReconnectCountdown(QWidget *parent = nullptr);

    void setClock(Clock clock) { _clock = std::move(clock); }
    // Shows the countdown to an attempt delayMs from now.
    void start(int delayMs, int attempt, bool teamFull);
    // Hides it.
    void stop();
    // Recomputes the text from the clock; the widget's own timer calls it.
    void refresh();

    QString text() const;
    QString toolTipText() const;
    // "Reconnecting in N s" (or "Team full, retrying in N s") with remainingMs
    // left, "Reconnecting..." once none is.
    static QString textFor(qint64 remainingMs, bool teamFull);

signals:
    void retryRequested();
    void textChanged(const QString &text);

private:
    Clock _clock;
    QTimer _tick;
    QLabel *_label = nullptr;
    QToolButton *_retry = nullptr;
    qint64 _deadline = 0;
    int _attempt = 0;
    bool _teamFull = false;
};

} // namespace kv
