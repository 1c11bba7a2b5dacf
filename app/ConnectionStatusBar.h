#pragma once

#include "SessionState.h"

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

namespace kv {

class ReconnectCountdown;
class Session;

// The window's status bar: the connection's state, the UDP sender's, the
// team and interface once joined, the service, and the countdown to the next
// reconnection attempt with its Retry now. Renders the session; holds nothing
// of its own about the connection.
class ConnectionStatusBar : public QObject
{
    Q_OBJECT

public:
    ConnectionStatusBar(Session &session, QStatusBar *bar, const QString &serviceEndpoint);

private:
    void showConnection(ConnectionStatus status);
    void showOutOfDate();
    void showService(const QString &endpoint);
    void setUdpStatus(const QString &text);
    void onState(const SessionState &state, const SessionState &before);
    void onJoined(bool first);
    void clearTeam();

    Session &_session;
    QLabel *_connection;
    QLabel *_udp;
    QLabel *_team;
    QLabel *_interface;
    QLabel *_service;
    ReconnectCountdown *_countdown;
    // Why the last connection failed, in words; empty once one is made.
    QString _cause;
};

} // namespace kv
