#pragma once

#include "Records.h"
#include "ui_ClusterAdmin.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QStandardItem;
class QStandardItemModel;
class QSortFilterProxyModel;

namespace kv {

class AdminRequests;
class ViewToolBar;

// The members and pending invitations of the joined team, and the actions on
// them. Rows change only when the service's notice arrives.
class ClusterAdmin : public QWidget, private Ui::ClusterAdmin
{
    Q_OBJECT

public:
    // Requests go to requests; the owner hands the service's notices to the
    // notice functions below. The six actions appear on toolBar (not owned)
    // while the view is shown.
    ClusterAdmin(std::unique_ptr<AdminRequests> requests, QWidget *toolBar,
                 QWidget *parent = nullptr);
    ~ClusterAdmin() override;

    // Asks the service for the team's user list; the answer replaces the rows.
    void refresh();

    // Shows the notice that a service's answer brings (the reset password);
    // without one, an information box of the view's own.
    using NoticeBox = std::function<void(const QString &title, const QString &text)>;
    void setNoticeBox(NoticeBox show) { _noticeBox = std::move(show); }

    // Notices of the service.
    void on_clusterUsers(int32_t me, const ClusterUserVector_t &users,
                         const ClusterUserVector_t &invites);
    void on_clusterUserRemoved(int32_t id);
    void on_clusterUserUpdated(int32_t id, cluster_security_level sec);
    void on_passwordReset(int32_t id, const QString &new_pw);

    // The joined team's name, which the level dialog names.
    void setTeamName(const QString &name) { _teamName = name; }

    // Closes the box or dialog an action has open, without acting on it: the
    // administration it was opened in has ended.
    void closeActionDialog();

signals:
    void inviteUser();
    void radioSecurity(int32_t user_id);
    void back();

private:
    struct UserRow
    {
        cluster_user_t userRecord;
        bool isInvite = false;
        QStandardItem *nameItem = nullptr;
        QStandardItem *emailItem = nullptr;
        QStandardItem *levelItem = nullptr;
        QStandardItem *resetItem = nullptr;
    };

    QAction *createAction(const char *icon, const QString &text);
    static QString levelName(int32_t level);
    void addRow(const cluster_user_t &userRecord, bool isInvite);
    static void setLevel(QStandardItem *levelItem, int32_t level);
    static void setResetPending(QStandardItem *resetItem, bool pending);
    std::optional<UserRow> currentRow() const;
    // "Name (e-mail)", or the e-mail alone for a user without a name.
    static QString userText(const UserRow &row);
    // What an action does with the answer, given the row of the user the
    // dialog was opened for as it is listed then.
    using Answer = std::function<void(const UserRow &row)>;
    // The current row, unless an action's dialog is open: one at a time.
    std::optional<UserRow> rowToActOn() const;
    // Opens dialog window-modal over the view as the action's dialog. Once it
    // is finished, answer runs if the user it was opened for is still listed.
    void openActionDialog(QDialog *dialog, int32_t id, Answer answer = {});
    QMessageBox *messageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                            QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
    // A box that says why the action does not apply to the row's user.
    void refuse(const UserRow &row, QMessageBox::Icon icon, const QString &title,
                const QString &text);
    // Asks Yes or No (No the default); onYes runs on Yes only.
    void confirm(const UserRow &row, const QString &title, const QString &text, Answer onYes);
    // Why the row's user needs no radio assignment; empty when they do.
    QString fullAccessReason(const UserRow &row) const;
    // Enables the actions that apply to the current row.
    void updateActions();

    // The action flows on the current row.
    void removeUser();
    void resetUserPassword();
    void changeTeamSecurity();
    void openUserRadios();

    ViewToolBar *_viewToolBar;
    std::unique_ptr<AdminRequests> _requests;
    std::map<int32_t, UserRow> rowsById;
    QStandardItemModel *usersModel;
    QSortFilterProxyModel *usersProxy;
    QAction *_removeAction;
    QAction *_resetAction;
    QAction *_securityAction;
    QAction *_radiosAction;
    int32_t me = 0;
    NoticeBox _noticeBox;
    QString _teamName;
    QPointer<QDialog> _actionDialog;
};

} // namespace kv
