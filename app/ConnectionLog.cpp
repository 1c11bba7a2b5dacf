/*
 * Keeps a timestamped history of the session's connections and shows it in a window. Session
 * signals are worded into text and passed to add(), which stores the line, trims the history and
 * emits lineAdded. The window copies the stored lines when it is built and then follows that
 * signal.
 */
#include "ConnectionLog.h"

#include "ServiceProfile.h"
#include "Session.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv {

// The default clock is the local time; setClock() replaces it for later lines.
ConnectionLog::ConnectionLog(Session &session, QObject *parent)
    : QObject(parent), _session(session), _clock([] { return QTime::currentTime(); })
{
    connect(&session, &Session::connectionFailed, this, [this](ConnectionCause cause) {
        add(tr("Failed: %1").arg(_session.causeText(cause)));
    });
    connect(&session, &Session::joined, this,
            [this] { add(tr("Joined the team %1").arg(_session.teamName())); });
    connect(&session, &Session::stateChanged, this, &ConnectionLog::onState);
}

void ConnectionLog::onState(const SessionState &state, const SessionState &before)
{
    // Other state changes arrive by the same signal, so only a change of connection status is
    // logged. Attempt 0 reads "Connecting to", attempt 2 "Reconnecting to ... (attempt 2)". A
    // disconnection adds no line here; failures come through connectionFailed.
    if (state.connection != before.connection) {
        if (state.connection == ConnectionStatus::Connecting)
            add(state.attempt > 0 ? tr("Reconnecting to %1 (attempt %2)")
                                        .arg(serviceEndpoint())
                                        .arg(state.attempt)
                                  : tr("Connecting to %1").arg(serviceEndpoint()));
        else if (state.connection == ConnectionStatus::Connected)
            add(tr("Connected"));
    }
    const auto loggedOut = [](const SessionState &s) {
        return s.reason == SessionState::Reason::LoggedOut &&
               s.phase == SessionState::Phase::LoggedOut;
    };
    // Logged on entering the logged-out state only, so later changes within it do not repeat the
    // line.
    if (loggedOut(state) && !loggedOut(before))
        add(tr("Logged out"));
}

QString ConnectionLog::serviceEndpoint() const
{
    return serviceAddressText(_session.serviceHost(), _session.servicePort());
}

void ConnectionLog::add(const QString &text)
{
    const QString line =
        _clock().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + text;
    _lines.append(line);
    // One line goes in per call, so removing one is enough to hold the limit: the 501st line
    // pushes out the first.
    if (_lines.size() > LIMIT)
        _lines.removeFirst();
    emit lineAdded(line);
}

ConnectionLogWindow::ConnectionLogWindow(const ConnectionLog &log, QWidget *parent)
    : QDialog(parent), _text(new QPlainTextEdit(this))
{
    setWindowTitle(tr("Connection Log"));
    _text->setReadOnly(true);
    _text->setAccessibleName(tr("Connection log"));
    // Each line is one text block, so the window drops its oldest lines at the same limit as the
    // log.
    _text->setMaximumBlockCount(ConnectionLog::LIMIT);
    _text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The history goes in before the signal is connected, which keeps the lines in order and free
    // of repeats.
    for (const QString &line : log.lines())
        _text->appendPlainText(line);
    connect(&log, &ConnectionLog::lineAdded, _text, &QPlainTextEdit::appendPlainText);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_text);
    layout->addWidget(buttons);
    resize(520, 320);
}

QString ConnectionLogWindow::text() const
{
    return _text->toPlainText();
}

} // namespace kv
