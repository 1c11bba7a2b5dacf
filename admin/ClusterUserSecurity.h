#pragma once

#include "ui_ClusterUserSecurity.h"

#include <QDialog>

namespace kv {

// Modal choice of a member's security level; the item index is the level.
class ClusterUserSecurity : public QDialog, private Ui::ClusterUserSecurityClass
{
    Q_OBJECT

public:
    explicit ClusterUserSecurity(QWidget *parent = nullptr);

    // -1 when no item is current (a preset outside the offered levels).
    int selectedLevel() const;
    void setLevel(int level);
    // Names the user (and the team, when known) whose level is chosen.
    void setSubject(const QString &user, const QString &team);
};

} // namespace kv
