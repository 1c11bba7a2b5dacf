#pragma once

#include "Records.h"
#include "ui_UserEdit.h"

#include <QDialog>

namespace kv {

// Modal form for a user to be registered: name, e-mail, and either the
// account's admin flag or (team mode) the level the user gets in the team.
class UserEdit : public QDialog, private Ui::UserEdit
{
    Q_OBJECT

public:
    explicit UserEdit(QWidget *parent = nullptr);

    void setTeamMode();
    // Runs the dialog until it is cancelled (false) or accepted with a valid
    // address (true); an invalid address is explained and the dialog reopens.
    bool runForEmail(const QString &email);
    void setEmail(const QString &email);
    // Whether the address is valid; explains why not in a box the user answers.
    bool checkEmail();
    int securityLevel() const;
    user_t toUser() const;
};

} // namespace kv
