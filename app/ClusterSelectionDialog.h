#pragma once

#include "Records.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ClusterSelectionDialogClass;
}

namespace kv {

// Picks one team from a list: the team to join after login, or the review of
// pending invitations (accept or reject them all).
class ClusterSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode
    {
        JoinMode = 0,
        InviteMode = 2,
    };

    // The review's result when it was closed (Esc, the window's close
    // button) rather than answered with Accept or Reject.
    static constexpr int Dismissed = 2;
    // The team choice's result when Log Out was pressed.
    static constexpr int LogOutChosen = 3;

    ClusterSelectionDialog(const ClusterVector_t &teams, QWidget *parent, int mode);
    ~ClusterSelectionDialog() override;

    // False when the list has no current row; the selectors then give -1 and "".
    bool hasSelection() const;
    int32_t selectedId() const;
    QString selectedName() const;
    void setInfo(const QString &text);
    // The team choice gets a Log Out button; Escape still takes the current row.
    void offerLogOut();
    // Makes the team with this id the current row, if it is listed.
    void preselect(int32_t id);
    // Esc and closing: Dismissed in the review, else rejected.
    void reject() override;

private slots:
    void on_pbUnassign_clicked();

private:
    const cluster_t *selected() const;

    std::unique_ptr<Ui::ClusterSelectionDialogClass> ui;
    ClusterVector_t teams;
    bool unassign = false;
    int mode;
};

} // namespace kv
