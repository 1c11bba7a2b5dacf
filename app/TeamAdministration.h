#pragma once

#include "Records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QDialog;
class QStackedWidget;
class QWidget;

namespace kv {

class ClusterAdmin;
class NoticeGate;
class RadioSecurity;
class RememberedChoices;
class Session;
struct SessionState;

// The Team menu's commands for a team administrator: the team users view
// (remove, reset, levels), the radio assignment, and the invitation of a user
// by address, registering a new account where there is none. The views go
// into the window's view stack; every request and answer goes through the
// session.
class TeamAdministration : public QObject
{
    Q_OBJECT

public:
    // toolBar carries the shown view's actions.
    TeamAdministration(Session &session, NoticeGate &notices, RememberedChoices &remembered,
                       QStackedWidget &views, QWidget *toolBar, QWidget *window);

    // Team > Users: shows the team users view, or goes back from it.
    void toggleUsers();
    // Team > Invite User: asks for the address, then what the service answers.
    void inviteUser();
    // One of the administration views is the one shown.
    bool isShown() const;

signals:
    // Back to the traffic view.
    void backRequested();

private:
    void onState(const SessionState &state);
    void askForAddress(const QString &label, const QString &email);
    void onLookedUp(const QString &email, int32_t user);
    // Answers the first waiting lookup unless one is being answered.
    void answerNextLookup();
    void lookupAnswered();
    void openLookupDialog(QDialog *dialog);
    void registerUser(const QString &email);
    void chooseLevel(int32_t user, const QString &email);
    void onRegistered(const user_t &user, const QString &password);
    void onMemberAdded();
    void showMemberRadios(int32_t user, const QString &name, const Int32List_t &all,
                          const Int32List_t &assigned);
    void backToUsers();
    // Makes the view the one shown.
    void show(QWidget &view);
    ClusterAdmin &usersView();
    RadioSecurity &radiosView();

    Session &_session;
    NoticeGate &_notices;
    RememberedChoices &_remembered;
    QStackedWidget &_views;
    QWidget *_toolBar;
    QWidget *_window;
    ClusterAdmin *_usersView = nullptr;
    RadioSecurity *_radiosView = nullptr;
    // The level a registered user is invited to the team with.
    int32_t _levelForNewUser = 0;
    struct Lookup
    {
        QString email;
        int32_t user;
    };
    // Lookup answers in the order they came; each gets its own box or dialog
    // once the one before it has been answered.
    QList<Lookup> _lookups;
    bool _answeringLookup = false;
    // The dialog that answers the current lookup.
    QPointer<QDialog> _lookupDialog;
};

} // namespace kv
