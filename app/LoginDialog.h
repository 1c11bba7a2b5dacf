#pragma once

#include "ui_LoginDialog.h"

#include <QDialog>

class QLabel;

namespace kv {

// The login form: user name, password, interface and whether to open the
// telemetry server. OK is enabled once a user name and a password are typed.
// Accepting and rejecting are handled by the main window.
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
    // The line under the form that says why the dialog is back; empty hides it.
    void setMessage(const QString &text);
    QString message() const;
    // Shows the dialog again with what the user typed, the password selected
    // for retyping.
    void showAgain();
    // The password field takes the keyboard focus, its text selected.
    void focusPassword();

private:
    void updateOkButton();

    QLabel *_messageLabel = nullptr;
    QLabel *_serviceLabel = nullptr;
};

} // namespace kv
