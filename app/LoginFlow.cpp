/*
 * Drives a login from the form's OK to a joined team and back to the form when the session ends
 * without one. The dialog's signals start or cancel a login, and the session's signals come back
 * through onState(), the invitation handlers and the refusal boxes. Message boxes go through the
 * shared NoticeGate and do not block, so their answers arrive in callbacks that check the
 * session's phase again. The form is held in _pendingForm while a box is open and shown when the
 * last one closes. A refusal is therefore handled before the form is asked for.
 */
#include "LoginFlow.h"

#include "ClusterSelectionDialog.h"
#include "LoginDialog.h"
#include "MessageType.h"
#include "NoticeGate.h"
#include "RememberedChoices.h"
#include "ServiceProfile.h"
#include "Session.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

namespace kv {

using Phase = SessionState::Phase;
using Reason = SessionState::Reason;

namespace {

// Kinds handed to NoticeGate::show(), untranslated; each box's title and text are passed
// separately. A refused login and the team refusals share this one kind.
const QString NOTICE_REFUSAL = QStringLiteral("refusal");
const QString NOTICE_OUT_OF_DATE = QStringLiteral("out of date");
const QString NOTICE_NO_TEAM = QStringLiteral("no team");
const QString NOTICE_NOT_SERVED = QStringLiteral("not served");
const QString NOTICE_INVITATIONS = QStringLiteral("invitations");
const QString NOTICE_INVITATIONS_ANSWERED = QStringLiteral("invitations answered");
const QString NOTICE_REJECT_INVITATIONS = QStringLiteral("reject invitations");

} // namespace

// Session, dialog, gate and remembered choices are kept by reference and must outlive this object.
// The interface list is copied, and its order must be that of the dialog's rows, because
// chosenInterface() looks entries up by row number.
LoginFlow::LoginFlow(Session &session, LoginDialog &dialog, NoticeGate &notices,
                     const RememberedChoices &remembered, const QList<InterfaceEntry> &interfaces,
                     QWidget *window)
    : QObject(window), _session(session), _dialog(dialog), _notices(notices),
      _remembered(remembered), _interfaces(interfaces), _window(window)
{
    connect(&dialog, &QDialog::accepted, this, &LoginFlow::logIn);
    // Rejecting the idle form ends the event loop with code 0. While connecting, the dialog emits
    // connectCancelled instead, and that ends the session but not the program.
    connect(&dialog, &QDialog::rejected, this, [] { QCoreApplication::exit(0); });
    connect(&dialog, &LoginDialog::connectCancelled, this, &LoginFlow::logOut);
    connect(&session, &Session::stateChanged, this, &LoginFlow::onState);
    // Prepares the text that formReason() reads later, so the failure has to be reported before
    // the state change that brings the form back. After a first join the form gives no such
    // reason, and the failure is ignored here.
    connect(&session, &Session::connectionFailed, this, [this](ConnectionCause cause) {
        if (!_session.state().joinedOnce)
            _unreachableReason = tr("The service at %1 cannot be reached: %2.")
                                     .arg(serviceEndpoint(), _session.causeText(cause));
    });
    connect(&session, &Session::notServed, this, [this] {
        loginAnswered();
        _notices.show(NOTICE_NOT_SERVED, QMessageBox::Warning, tr("Service Administrator"),
                      tr("This is a service administrator account. This client serves the "
                         "members of teams: log in with a team member's or a team "
                         "administrator's account instead, or administer the service with "
                         "the service's own administration tools."));
    });
    connect(&session, &Session::invitations, this, &LoginFlow::onInvitations);
    connect(&session, &Session::invitationsAnswered, this, [this](bool accepted) {
        // Without a team, the login form's line says what follows.
        if (accepted && _session.phase() == Phase::Teamless)
            return;
        _notices.show(NOTICE_INVITATIONS_ANSWERED, QMessageBox::Information, tr("Success"),
                      accepted ? tr("Invitations accepted.") : tr("Invitations rejected."));
    });
    // With the invitation query failed, no invitation can take the place of the no-team box, so a
    // box that is due opens now.
    connect(&session, &Session::requestFailed, this, [this](uint32_t what, const QString &) {
        if (what == code(MessageType::CLUSTER_INVITES))
            showNoTeamNotice();
    });
    // Tried after each closed box; showPendingForm() does nothing while another box is still open.
    connect(&notices, &NoticeGate::closed, this, &LoginFlow::showPendingForm);
}

// The entry behind the dialog's current row, or null for row -1 (an empty list) and for a row past
// the end. The pointer goes into _interfaces, so use it at once and do not store it.
const InterfaceEntry *LoginFlow::chosenInterface() const
{
    const int index = _dialog.interfaceIndex();
    if (index < 0 || index >= _interfaces.size())
        return nullptr;
    return &_interfaces[index];
}

// Taken from the session and not from the form, whose address the user may have edited since the
// attempt began.
QString LoginFlow::serviceEndpoint() const
{
    return serviceAddressText(_session.serviceHost(), _session.servicePort());
}

void LoginFlow::logIn()
{
    LoginRequest request;
    // Without profiles (the environment names none either), the settings' service.
    if (const std::optional<ServiceProfile> profile = _dialog.chosenProfile()) {
        request.host = profile->host;
        request.port = profile->port;
    }
    request.user = _dialog.username();
    request.password = _dialog.password();
    // Having no interface does not stop the login; the request's entry then keeps its default.
    if (const InterfaceEntry *entry = chosenInterface())
        request.interfaceEntry = *entry;
    request.openServer = _dialog.shouldOpenServer();
    // Clears what the last attempt left. A form still waiting for a box would otherwise pop up
    // over the new attempt once that box is closed.
    _unreachableReason.clear();
    _noTeamNoticeDue = false;
    _pendingForm.reset();
    // A refused start leaves nothing to wait for, so the form is unlocked again with the reason.
    // The host is read after logIn(), when the session has taken the request.
    if (_session.logIn(request))
        _dialog.showConnecting(_session.serviceHost());
    else
        _dialog.showForm(tr("The last connection is still closing. Please try again."));
}

void LoginFlow::logInAgain()
{
    // logIn() sends what the form holds, so without this test an empty password would go to the
    // service.
    if (_dialog.password().isEmpty())
        _dialog.showForm(tr("Invitations accepted. Log in again to join your new teams."));
    else
        logIn();
}

// Does not show the form itself: the session's state change does, through onState(). The
// unreachable text is dropped so that ending the session on purpose does not show an old failure.
void LoginFlow::logOut()
{
    _unreachableReason.clear();
    _session.logOut();
}

// Several paths report the same answer (state changes, refusals, the team choice, a demanded
// password change). The test makes the later calls do nothing.
void LoginFlow::loginAnswered()
{
    if (_dialog.isConnecting())
        _dialog.finishConnecting();
}

// The order matters. The refusal comes first, so its box is already open when showFormAfterBoxes()
// looks for open boxes; the other way round the form would come up at once and cover it.
void LoginFlow::onState(const SessionState &state, const SessionState &before)
{
    if (const std::optional<SessionRefusal> refusal = refusalOf(before, state))
        showRefusal(*refusal);
    // A team list still open no longer fits the session's phase. This also closes a Switch Team
    // list, which is opened while Joined, on the next state change.
    if (state.phase != Phase::ChoosingTeam && _teamChoice)
        _teamChoice->reject();
    if (state.phase != Phase::Connecting)
        loginAnswered();
    // The zero timer starts the new login from the event loop, after the session has finished
    // reporting this state. Starting it here would call logIn() from inside the session's own
    // signal.
    if (!state.joinedOnce && state.reason == Reason::InvitationsAccepted && state.ended())
        // The accepted teams come with a new login, with the password the form holds.
        QTimer::singleShot(0, this, &LoginFlow::logInAgain);
    else if (!state.joinedOnce && (state.ended() || state.phase == Phase::Disconnected))
        showFormAfterBoxes(formReason(state));
    else if (state.joinedOnce && state.phase == Phase::LoggedOut)
        showFormAfterBoxes(QString());
}

QString LoginFlow::formReason(const SessionState &state) const
{
    switch (state.reason) {
    case Reason::Dropped:
        // Empty when no connection failure was reported since logIn() cleared it; the form then
        // comes back without a message.
        return _unreachableReason;
    default:
        // A box says why, or the user ended the session.
        return QString();
    }
}

// Keeps the reason and tries at once, so with no box open the form appears right away. A second
// call before that replaces the first reason.
void LoginFlow::showFormAfterBoxes(const QString &reason)
{
    _pendingForm = reason;
    showPendingForm();
}

void LoginFlow::showPendingForm()
{
    // A form raised over an open box would hide it.
    if (!_pendingForm || _notices.anyOpen())
        return;
    // Taken out before the form is shown, so a box closed later does not raise the form a second
    // time.
    const QString reason = *_pendingForm;
    _pendingForm.reset();
    _dialog.showForm(reason);
}

// Hides the connecting dialog first, so the box does not compete with it. Apart from the no-team
// reasons, which only set a flag, and repeated full answers, each refusal opens its box at once.
void LoginFlow::showRefusal(const SessionRefusal &refusal)
{
    loginAnswered();
    switch (refusal.reason) {
    case Reason::LoginRefused:
        _notices.show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Login"),
                      tr("Authentication failed."));
        break;
    case Reason::OutOfDate:
        _notices.show(NOTICE_OUT_OF_DATE, QMessageBox::Warning, tr("Out of Date"),
                      tr("The client software is out of date. Please update the client."));
        break;
    case Reason::NoTeam:
    case Reason::NoTeamChosen:
        // The connection stays for the invitations: with some, their
        // question comes instead of this box.
        _noTeamNoticeDue = true;
        break;
    case Reason::TeamNotFound:
        _notices.show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Team"), tr("Team not found."));
        break;
    case Reason::TeamNotYours:
        _notices.show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Team"),
                      tr("You do not have access to this team. Contact the team manager "
                         "to request access."));
        break;
    case Reason::TeamFull:
        // One box per streak of full answers; the status bar shows the retry.
        if (refusal.streak == 1)
            _notices.show(NOTICE_REFUSAL, QMessageBox::Warning, tr("Team"),
                          tr("This team has reached its maximum number of connections."));
        break;
    default: // refusalOf() gives refusals only
        break;
    }
}

// Opens the box at most once per login. An empty invitation list and a failed invitation query
// both lead here, and the first one clears the flag.
void LoginFlow::showNoTeamNotice()
{
    if (!_noTeamNoticeDue)
        return;
    _noTeamNoticeDue = false;
    _notices.show(NOTICE_NO_TEAM, QMessageBox::Warning, tr("Login"),
                  tr("You are logged in, but you are not a member of any team. Please "
                     "contact your team administrator."));
}

void LoginFlow::chooseTeam(const ClusterVector_t &teams)
{
    loginAnswered();
    // A single team leaves nothing to choose and is joined without asking. With two or more the
    // list opens, the remembered team preselected.
    if (teams.size() == 1) {
        _session.chooseTeam(teams.front());
        return;
    }
    _teamChoice =
        askForTeam(teams, _remembered.team(),
                   [this](const std::optional<cluster_t> &team) { _session.chooseTeam(team); });
    // Offered at login only; the Switch Team list comes without it.
    _teamChoice->offerLogOut();
}

void LoginFlow::switchTeam()
{
    // Does nothing outside a joined session or while a team list is already open, so two lists
    // cannot compete for _teamChoice.
    if (_session.phase() != Phase::Joined || _teamChoice)
        return;
    // Chosen before the drop: the current team keeps its connection.
    _teamChoice = askForTeam(_session.teams(), _session.teamId(),
                             [this](const std::optional<cluster_t> &team) {
                                 // Compared with the team at the time of the answer. Closing the
                                 // list without a team, or picking the current one, leaves the
                                 // connection alone.
                                 if (team && team->id != _session.teamId())
                                     _session.switchTeam(*team);
                             });
}

// Opens the list without blocking and returns it at once; the answer comes through finished. The
// callback is copied into the lambda because the caller's is gone by then. The dialog deletes
// itself when closed, which sets the QPointer holding it to null and allows the next list.
ClusterSelectionDialog *LoginFlow::askForTeam(const ClusterVector_t &teams, int32_t preselected,
                                              const TeamAnswer &answer)
{
    auto *dialog = new ClusterSelectionDialog(teams, _window, ClusterSelectionDialog::JoinMode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->preselect(preselected);
    connect(dialog, &QDialog::finished, this, [this, dialog, answer](int result) {
        // Tested before the selection, since a team may be selected when the user chooses to log
        // out.
        if (result == ClusterSelectionDialog::LogOutChosen)
            logOut();
        else if (!dialog->hasSelection())
            answer(std::nullopt);
        else
            answer(cluster_t{dialog->selectedId(), dialog->selectedName().toStdString()});
    });
    dialog->open();
    return dialog;
}

void LoginFlow::onInvitations(const ClusterVector_t &teams)
{
    // None: the session ends a login without a team by itself. A list
    // repeated while the last one is reviewed is answered by that review (and
    // counted in its question).
    if (teams.empty())
        showNoTeamNotice();
    // Cleared only after showNoTeamNotice() has had its chance; clearing it earlier would lose the
    // box. With invitations at hand their question replaces the box.
    _noTeamNoticeDue = false;
    if (teams.empty() || _invitationReview)
        return;
    _notices.show(NOTICE_INVITATIONS, QMessageBox::Question, tr("Team Invitations"),
                  tr("You have pending team invitations. Do you want to review them?"),
                  QMessageBox::Yes | QMessageBox::No,
                  [this, teams](QMessageBox::StandardButton button) {
                      // The list is captured by value because the answer comes after this method
                      // has returned. With No, a session without a team has nothing left to do and
                      // ends, while a joined one simply goes on.
                      if (button == QMessageBox::Yes)
                          reviewInvitations(teams);
                      else if (_session.phase() == Phase::Teamless)
                          logOut();
                  });
}

void LoginFlow::reviewInvitations(const ClusterVector_t &teams)
{
    auto *dialog = new ClusterSelectionDialog(teams, _window, ClusterSelectionDialog::InviteMode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInfo(tr("The teams whose invitations you accept are available from your next "
                       "login."));
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // Three outcomes: Accepted accepts the invitations, Dismissed answers nothing yet and asks
        // first, and any other result rejects them.
        if (result == ClusterSelectionDialog::Dismissed)
            askToReject();
        else
            _session.answerInvitations(result == QDialog::Accepted);
    });
    // While this pointer is set, onInvitations() ignores repeated lists. It becomes null by itself
    // when the closed dialog is deleted.
    _invitationReview = dialog;
    dialog->open();
}

// Yes sends the rejection. No sends nothing, so a joined session continues and one without a team
// is logged out.
void LoginFlow::askToReject()
{
    _notices.show(
        NOTICE_REJECT_INVITATIONS, QMessageBox::Question, tr("Team Invitations"),
        tr("Reject the invitations?"), QMessageBox::Yes | QMessageBox::No,
        [this](QMessageBox::StandardButton button) {
            if (button == QMessageBox::Yes)
                _session.answerInvitations(false);
            else if (_session.phase() == Phase::Teamless)
                // Left pending for a later login.
                logOut();
        },
        QMessageBox::No);
}

} // namespace kv
