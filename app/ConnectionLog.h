#pragma once

#include <QDialog>
#include <QObject>
#include <QStringList>
#include <QTime>

#include <functional>

class QPlainTextEdit;

namespace kv {

class Session;
struct SessionState;

// What the session's connections did, for the user to read: one line per
// attempt and per outcome, each with the local time ("09:05:03"), the
// oldest dropped beyond LIMIT lines.
class ConnectionLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int LIMIT = 500;
    using Clock = std::function<QTime()>;

    explicit ConnectionLog(Session &session, QObject *parent = nullptr);

    void setClock(Clock clock) { _clock = std::move(clock); }
    void add(const QString &text);
    const QStringList &lines() const { return _lines; }

signals:
    void lineAdded(const QString &line);

private:
    QString serviceEndpoint() const;
    void onState(const SessionState &state, const SessionState &before);

    Session &_session;
    Clock _clock;
    QStringList _lines;
};

// View > Connection Log: the log's lines, kept up to date while shown.
class ConnectionLogWindow : public QDialog
{
    Q_OBJECT

public:
    ConnectionLogWindow(const ConnectionLog &log, QWidget *parent);

    QString text() const;

private:
    QPlainTextEdit *_text;
};

} // namespace kv
