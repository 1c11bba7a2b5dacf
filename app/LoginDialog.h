#pragma once

#include "ServiceProfile.h"
#include "ui_LoginDialog.h"

#include <QDialog>

#include <optional>

class QLabel;
class QProgressBar;

namespace kv {

// The login form: the service (a profile and its address, once the dialog
// has profiles), user name, password, interface, whether to open the
// telemetry server, and the remembered-login options. OK is enabled once a
// user name and a password are typed and the address is valid. LoginFlow
// handles accepting and rejecting.
class LoginDialog : public QDialog, public Ui::LoginDialog
{
    Q_OBJECT

public:
    explicit LoginDialog(QWidget *parent);
    ~LoginDialog() override;

    void addInterface(const QString &text);
    // The current interface row, -1 when the list is empty.
    int interfaceIndex() const;
    bool shouldOpenServer() const;
    QString username() const;
    QString password() const;

    // The "Service: host:port" line under the form.
    void setServiceEndpoint(const QString &endpoint);
    // The service the login goes to: the chosen profile's address, else the
    // endpoint of the line under the form.
    QString serviceEndpoint() const;

    // Offers the profiles by name and shows the service rows; current (by
    // name) is chosen, else the first.
    void setProfiles(const ServiceProfiles &profiles, const QString &current);
    // Lists the profiles anew, current chosen, the rest of the form as it is.
    void listProfiles(const ServiceProfiles &profiles, const QString &current);
    // One service set from outside (the environment), shown but not to be
    // changed; why is its tooltip.
    void setFixedService(const ServiceProfile &profile, const QString &why);
    bool isServiceFixed() const { return _serviceFixed; }
    // The chosen profile, named as typed (the address when no name is), with
    // the address typed; nothing without profiles or with an invalid address.
    std::optional<ServiceProfile> chosenProfile() const;

    // Shows "Remember password" and "Log in automatically" only where a
    // keychain keeps the password.
    void setPasswordStoreAvailable(bool available);
    // Starting with the desktop session goes to the tray: no tray, no box.
    void setAutostartAvailable(bool available);
    void setLoginOptions(bool rememberPassword, bool logInAutomatically, bool startWithSession);
    bool remembersPassword() const;
    bool logsInAutomatically() const;
    bool startsWithSession() const;
    // A password read from the keychain fills an empty password field; with
    // "Log in automatically" the dialog then logs in at once.
    void useStoredPassword(const QString &password);
    // The line under the form that says why the dialog is back; empty hides it.
    void setMessage(const QString &text);
    QString message() const;
    // Shows the dialog again with what the user typed, the password selected
    // for retyping.
    void showAgain();
    // The password field takes the keyboard focus, its text selected.
    void focusPassword();
    // An explicit log out: the next login needs the password typed again.
    void clearPassword();
    // The password the service took in a change replaces the one typed.
    void setPassword(const QString &password);

    // After OK: the form stays up, locked, saying "Connecting to HOST…" with
    // a busy bar; Cancel, Escape and the close button then go back to the
    // form (connectCancelled) instead of ending the program.
    void showConnecting(const QString &host);
    bool isConnecting() const { return _connecting; }
    // The service answered: the dialog goes away.
    void finishConnecting();
    // Back to the form with what the user typed and the reason under it
    // (empty: none), the password selected.
    void showForm(const QString &reason);

    // OK keeps the dialog up (accepted() is emitted) until the window shows
    // the connection's progress or hides it.
    void done(int result) override;
    void reject() override;

signals:
    void connectCancelled();

private:
    void updateOkButton();
    void setConnecting(bool connecting);
    void showProfile(int index);
    void setServiceRowsVisible(bool visible);

    ServiceProfiles _profiles;
    bool _serviceFixed = false;
    QString _endpoint;

    QLabel *_messageLabel = nullptr;
    QProgressBar *_progress = nullptr;
    bool _connecting = false;
    QLabel *_serviceLabel = nullptr;
    // The height the form opens with.
    int _formHeight = 0;
};

} // namespace kv
