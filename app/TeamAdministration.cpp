#include "TeamAdministration.h"

#include "AdminRequests.h"
#include "AppLog.h"
#include "ClusterAdmin.h"
#include "ClusterUserSecurity.h"
#include "EmailCheck.h"
#include "NoticeGate.h"
#include "RadioSecurity.h"
#include "RememberedChoices.h"
#include "Session.h"
#include "UserEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QStackedWidget>

#include <memory>

namespace kv {

namespace {

const QString NOTICE_USER_EXISTS = QStringLiteral("user exists");
const QString NOTICE_USER_CREATED = QStringLiteral("user created");
const QString NOTICE_USER_ADDED = QStringLiteral("user added");
const QString NOTICE_PASSWORD_RESET = QStringLiteral("password reset");

// The team users view's requests, through the session.
class SessionAdminRequests : public AdminRequests
{
public:
    explicit SessionAdminRequests(Session &session) : _session(session) {}

    void requestClusterUsers() override { _session.requestTeamMembers(); }
    void removeClusterUser(int32_t user) override { _session.removeMember(user); }
    void resetPassword(int32_t user) override { _session.resetPassword(user); }
    void updateClusterUser(int32_t user, cluster_security_level sec) override
    {
        _session.setMemberLevel(user, sec);
    }

private:
    Session &_session;
};

} // namespace

TeamAdministration::TeamAdministration(Session &session, NoticeGate &notices,
                                       RememberedChoices &remembered, QStackedWidget &views,
                                       QWidget *toolBar, QWidget *window)
    : QObject(window), _session(session), _notices(notices), _remembered(remembered), _views(views),
      _toolBar(toolBar), _window(window)
{
    connect(&session, &Session::userLookedUp, this, &TeamAdministration::onLookedUp);
    connect(&session, &Session::userRegistered, this, &TeamAdministration::onRegistered);
    connect(&session, &Session::memberAdded, this, &TeamAdministration::onMemberAdded);
    connect(&session, &Session::memberRadios, this, &TeamAdministration::showMemberRadios);
    connect(&session, &Session::radioAssigned, this, [this](int32_t user, int32_t serial) {
        if (_radiosView)
            _radiosView->radioAssigned(user, serial);
    });
    connect(&session, &Session::radioUnassigned, this, [this](int32_t user, int32_t serial) {
        if (_radiosView)
            _radiosView->radioUnassigned(user, serial);
    });
    connect(&session, &Session::stateChanged, this, &TeamAdministration::onState);
}

void TeamAdministration::onState(const SessionState &state)
{
    // A dialog still open on a user answers nothing once the team is left
    // (dropped, logged out or switched): its request would reach the next
    // session, perhaps another team.
    if (state.phase == SessionState::Phase::Joined)
        return;
    if (_usersView)
        _usersView->closeActionDialog();
    // Only its acceptance sends; answers still waiting are the left team's.
    _lookups.clear();
    if (_lookupDialog)
        _lookupDialog->close();
}

bool TeamAdministration::isShown() const
{
    QWidget *current = _views.currentWidget();
    return current && !current->isHidden() && (current == _usersView || current == _radiosView);
}

ClusterAdmin &TeamAdministration::usersView()
{
    if (_usersView)
        return *_usersView;
    _usersView = new ClusterAdmin(std::make_unique<SessionAdminRequests>(_session), _toolBar);
    _usersView->setNoticeBox([this](const QString &title, const QString &text) {
        _notices.show(NOTICE_PASSWORD_RESET, QMessageBox::Information, title, text);
    });
    connect(&_session, &Session::teamMembers, _usersView, &ClusterAdmin::on_clusterUsers);
    connect(&_session, &Session::memberRemoved, _usersView, &ClusterAdmin::on_clusterUserRemoved);
    connect(&_session, &Session::memberLevelSet, _usersView, &ClusterAdmin::on_clusterUserUpdated);
    connect(&_session, &Session::passwordWasReset, _usersView, &ClusterAdmin::on_passwordReset);
    connect(_usersView, &ClusterAdmin::inviteUser, this, &TeamAdministration::inviteUser);
    connect(_usersView, &ClusterAdmin::radioSecurity, &_session, &Session::requestMemberRadios);
    connect(_usersView, &ClusterAdmin::back, this, &TeamAdministration::backRequested);
    // Each join names its team: a switch or a reconnection may bring another.
    _usersView->setTeamName(_session.teamName());
    connect(&_session, &Session::joined, _usersView,
            [this] { _usersView->setTeamName(_session.teamName()); });
    _views.addWidget(_usersView);
    _remembered.restoreTables(*_usersView);
    return *_usersView;
}

RadioSecurity &TeamAdministration::radiosView()
{
    if (_radiosView)
        return *_radiosView;
    _radiosView = new RadioSecurity(_toolBar);
    connect(_radiosView, &RadioSecurity::back, this, &TeamAdministration::backToUsers);
    connect(_radiosView, &RadioSecurity::assign, &_session, &Session::assignRadio);
    connect(_radiosView, &RadioSecurity::unassign, &_session, &Session::unassignRadio);
    _views.addWidget(_radiosView);
    return *_radiosView;
}

void TeamAdministration::toggleUsers()
{
    if (!_session.isConnected())
        return;
    ClusterAdmin &view = usersView();
    if (_views.currentWidget() == &view && !view.isHidden()) {
        emit backRequested();
        return;
    }
    show(view);
    view.refresh();
}

void TeamAdministration::backToUsers()
{
    show(usersView());
}

void TeamAdministration::show(QWidget &view)
{
    _views.setCurrentWidget(&view);
    // The current view is hidden while the window shows none.
    view.show();
    view.setFocus();
}

void TeamAdministration::showMemberRadios(int32_t user, const QString &name, const Int32List_t &all,
                                          const Int32List_t &assigned)
{
    RadioSecurity &view = radiosView();
    view.setUserRadios(user, name, all, assigned);
    show(view);
}

// --- inviting a user ------------------------------------------------------------

void TeamAdministration::inviteUser()
{
    if (!_session.isConnected())
        return;
    askForAddress(tr("Email address of the user to invite:"), QString());
}

void TeamAdministration::askForAddress(const QString &label, const QString &email)
{
    auto *dialog = new QInputDialog(_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Invite User"));
    dialog->setLabelText(label);
    dialog->setTextValue(email);
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString &address) {
        if (isValidEmail(address.toStdString())) {
            _session.lookUpUser(address);
            return;
        }
        askForAddress(tr("\"%1\" is not a valid email address.").arg(address) + QLatin1Char('\n') +
                          tr("Email address of the user to invite:"),
                      address);
    });
    dialog->open();
}

void TeamAdministration::onLookedUp(const QString &email, int32_t user)
{
    _lookups.append({email, user});
    answerNextLookup();
}

void TeamAdministration::answerNextLookup()
{
    if (_answeringLookup || _lookups.isEmpty())
        return;
    const Lookup lookup = _lookups.takeFirst();
    _answeringLookup = true;
    const auto done = [this](QMessageBox::StandardButton) { lookupAnswered(); };
    if (lookup.user < 0) {
        _notices.show(NOTICE_USER_EXISTS, QMessageBox::Information, tr("Already in the Team"),
                      tr("The account %1 is already a member of this team.").arg(lookup.email),
                      QMessageBox::Ok, done);
    } else if (lookup.user == 0) {
        _notices.show(NOTICE_USER_EXISTS, QMessageBox::Question, tr("No Such User"),
                      tr("No account uses the email address %1. Do you want to register one?")
                          .arg(lookup.email),
                      QMessageBox::Yes | QMessageBox::No,
                      [this, email = lookup.email](QMessageBox::StandardButton button) {
                          if (button == QMessageBox::Yes)
                              registerUser(email);
                          else
                              lookupAnswered();
                      });
    } else {
        chooseLevel(lookup.user, lookup.email);
    }
}

void TeamAdministration::lookupAnswered()
{
    _answeringLookup = false;
    answerNextLookup();
}

void TeamAdministration::openLookupDialog(QDialog *dialog)
{
    connect(dialog, &QDialog::finished, this, &TeamAdministration::lookupAnswered);
    _lookupDialog = dialog;
    dialog->open();
}

void TeamAdministration::registerUser(const QString &email)
{
    auto *dialog = new UserEdit(_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTeamMode();
    dialog->setEmail(email);
    // OK takes only a name and a valid address.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        _levelForNewUser = dialog->securityLevel();
        _session.registerUser(dialog->toUser());
    });
    openLookupDialog(dialog);
}

void TeamAdministration::chooseLevel(int32_t user, const QString &email)
{
    auto *dialog = new ClusterUserSecurity(_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setSubject(email, _session.teamName());
    connect(dialog, &QDialog::accepted, this,
            [this, dialog, user] { _session.addMember(user, dialog->selectedLevel()); });
    openLookupDialog(dialog);
}

void TeamAdministration::onRegistered(const user_t &user, const QString &password)
{
    // The account exists now: it is invited to the team and its password
    // handed on, whatever box is open.
    QGuiApplication::clipboard()->setText(password);
    _session.addMember(user.id, _levelForNewUser);
    _notices.show(NOTICE_USER_CREATED, QMessageBox::Information, tr("User Created"),
                  tr("User %1 has been created. The password for the first login is \"%2\" "
                     "and has been copied to the clipboard. The user will now be invited to "
                     "join this team.")
                      .arg(QString::fromStdString(user.email), password));
}

void TeamAdministration::onMemberAdded()
{
    if (_usersView && _usersView->isVisible())
        _usersView->refresh();
    _notices.show(NOTICE_USER_ADDED, QMessageBox::Information, tr("Success"),
                  tr("User has been invited to the team."));
}

} // namespace kv
