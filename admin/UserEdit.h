#pragma once

#include "Records.h"
#include "ui_UserEdit.h"

#include <QDialog>

namespace kv {

// Modal form for a user to be registered: name, e-mail, and either the
// account's admin flag or (team mode) the level the user gets in the team.
// OK is enabled only while the name is not blank and the e-mail is valid.
class UserEdit : public QDialog, private Ui::UserEdit
{
    Q_OBJECT

public:
    explicit UserEdit(QWidget *parent = nullptr);

    void setTeamMode();
    void setEmail(const QString &email);
    int securityLevel() const;
    user_t toUser() const;

    void accept() override;

private:
    bool isComplete() const;
    void updateOkButton();
};

} // namespace kv
