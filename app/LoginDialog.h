#pragma once

#include "ui_LoginDialog.h"

#include <QDialog>

namespace kv {

// The login form: user name, password, interface and whether to open the
// telemetry server. Accepting and rejecting are handled by the main window.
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
};

} // namespace kv
