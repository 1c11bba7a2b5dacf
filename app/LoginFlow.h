#pragma once

#include "InterfaceEntry.h"
#include "Records.h"
#include "SessionFrontEnd.h"
#include "SessionState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kv {

class ClusterSelectionDialog;
class LoginDialog;
class NoticeGate;
class RememberedChoices;
class Session;

// The way into a session and back: the login dialog's OK, Cancel and
// connecting state, the refusals' boxes, the team choice (at login and by
// Switch Team), the review of pending invitations, and the login form that
// every session ending without a joined team comes back to, with what the
// user typed and the reason on its message line where no box gave one.
class LoginFlow : public QObject
{
    Q_OBJECT

public:
    LoginFlow(Session &session, LoginDialog &dialog, NoticeGate &notices,
              const RememberedChoices &remembered, const QList<InterfaceEntry> &interfaces,
              QWidget *window);

    // The session's questions, as its front-end is asked them.
    void chooseTeam(const ClusterVector_t &teams);
    void showRefusal(const SessionRefusal &refusal);
    // The service answered the login: the connecting dialog goes away.
    void loginAnswered();
    // Ends the session; the login form follows.
    void logOut();
    // Team > Switch Team: asks for the team before the connection is dropped.
    void switchTeam();

private:
    using TeamAnswer = std::function<void(const std::optional<cluster_t> &team)>;

    void logIn();
    // After accepted invitations: the same login again, or the form when it
    // holds no password.
    void logInAgain();
    void onState(const SessionState &state);
    void onInvitations(const ClusterVector_t &teams);
    void reviewInvitations(const ClusterVector_t &teams);
    // The review was closed without an answer: asks before rejecting.
    void askToReject();
    // The no-team box, once it is known that no invitation takes its place.
    void showNoTeamNotice();
    // The team list as a dialog; answer gets the team, or nothing.
    ClusterSelectionDialog *askForTeam(const ClusterVector_t &teams, int32_t preselected,
                                       const TeamAnswer &answer);
    // The login form with the reason, once the boxes that say why are
    // answered; refused: the refusal's box is yet to open.
    void showFormAfterBoxes(const QString &reason, bool refused);
    void showPendingForm();
    // Why the session ended, where no box says it.
    QString formReason(const SessionState &state) const;
    const InterfaceEntry *chosenInterface() const;
    // "host:port" of the service the login went to.
    QString serviceEndpoint() const;

    Session &_session;
    LoginDialog &_dialog;
    NoticeGate &_notices;
    const RememberedChoices &_remembered;
    QList<InterfaceEntry> _interfaces;
    QWidget *_window;
    // Why the first connection failed, for the form's message line.
    QString _unreachableReason;
    // A login without a team waits for its invitations before saying so.
    bool _noTeamNoticeDue = false;
    // The form waits for the open boxes with this reason.
    std::optional<QString> _pendingForm;
    QPointer<ClusterSelectionDialog> _teamChoice;
    QPointer<ClusterSelectionDialog> _invitationReview;
};

} // namespace kv
