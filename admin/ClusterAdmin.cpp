/*
 * Lists the members and invitations of a team in a sorted table and carries out actions on the
 * current one. Remove, reset and level changes ask through a dialog and then send a request
 * through AdminRequests; they leave the table alone until the matching notice function is called.
 * Invite, radios and back leave the view as signals. usersModel owns the table items, and rowsById
 * maps each user id to its record and to pointers to those items, so the two must change together.
 * The view shows usersProxy, whose row numbers differ from those of usersModel once sorted.
 */
#include "ClusterAdmin.h"

#include "AdminLog.h"
#include "AdminRequests.h"
#include "BackAction.h"
#include "ClusterUserSecurity.h"
#include "ViewToolBar.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringList>

namespace kv {

namespace {

// The items list in addRow() follows this order.
enum Column
{
    NameColumn = 0,
    EmailColumn = 1,
    LevelColumn = 2,
    ResetColumn = 3,
    StatusColumn = 4,
    ColumnCount = 5,
};

// What the proxy sorts by: the name and e-mail as case-folded text, the rest as numbers.
constexpr int SortRole = Qt::UserRole + 1;

QString fromUtf8(const std::string &bytes)
{
    // Passing the size keeps the conversion from stopping at a zero byte.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

ClusterAdmin::ClusterAdmin(std::unique_ptr<AdminRequests> requests, QWidget *toolBar,
                           QWidget *parent)
    : QWidget(parent), _viewToolBar(new ViewToolBar(this, toolBar)), _requests(std::move(requests)),
      usersModel(new QStandardItemModel(0, ColumnCount, this)),
      usersProxy(new QSortFilterProxyModel(this))
{
    setupUi(this);
    usersProxy->setSourceModel(usersModel);
    usersProxy->setSortRole(SortRole);
    usersProxy->setSortLocaleAware(true);
    usersModel->setHeaderData(NameColumn, Qt::Horizontal, tr("Name"));
    usersModel->setHeaderData(EmailColumn, Qt::Horizontal, tr("Email"));
    usersModel->setHeaderData(LevelColumn, Qt::Horizontal, tr("Security Level"));
    usersModel->setHeaderData(ResetColumn, Qt::Horizontal, tr("Reset Password?"));
    usersModel->setHeaderData(StatusColumn, Qt::Horizontal, tr("Status"));

    _tvUsers->setModel(usersProxy);
    setFocusProxy(_tvUsers);
    _tvUsers->setSortingEnabled(true);
    // Enabling sorting already sorts by the header's current indicator, so the wanted column and
    // direction are set after it.
    _tvUsers->sortByColumn(NameColumn, Qt::AscendingOrder);
    _tvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tvUsers->setAlternatingRowColors(true);
    _tvUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tvUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    _tvUsers->setRootIsDecorated(false);
    _tvUsers->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _tvUsers->header()->setStretchLastSection(true);

    auto *backAction = new BackAction(tr("Back to the traffic view (Esc)"), this);
    _viewToolBar->addAction(backAction);
    connect(backAction, &QAction::triggered, this, &ClusterAdmin::back);
    QAction *inviteAction = createAction("add_icon.png", tr("Invite…"));
    connect(inviteAction, &QAction::triggered, this, &ClusterAdmin::inviteUser);
    _removeAction = createAction("remove_icon.png", tr("Remove"));
    connect(_removeAction, &QAction::triggered, this, &ClusterAdmin::removeUser);
    _resetAction = createAction("reset_icon.png", tr("Reset Password"));
    connect(_resetAction, &QAction::triggered, this, &ClusterAdmin::resetUserPassword);
    _securityAction = createAction("elevate_icon.png", tr("Team Security…"));
    connect(_securityAction, &QAction::triggered, this, &ClusterAdmin::changeTeamSecurity);
    _radiosAction = createAction("radio_icon.png", tr("Radios"));
    connect(_radiosAction, &QAction::triggered, this, &ClusterAdmin::openUserRadios);
    // setModel() gives the view a new selection model, so this connection must come after it.
    connect(_tvUsers->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ClusterAdmin::updateActions);
    updateActions();
    // The tool bar's buttons take no focus: the table's menu (the Menu key) and
    // the keys of adding and deleting reach the same commands.
    _tvUsers->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Back was added first, so mid(1) leaves it out of the table's menu. The other actions must be
    // on the tool bar by now to be included.
    _tvUsers->addActions(_viewToolBar->actions().mid(1));
    inviteAction->setShortcut(QKeySequence(Qt::Key_Insert));
    _removeAction->setShortcut(QKeySequence::Delete);
}

// Defined here because destroying the unique_ptr needs the complete AdminRequests, which the
// header only declares.
ClusterAdmin::~ClusterAdmin() = default;

void ClusterAdmin::refresh()
{
    qCDebug(lcAdmin) << "requesting the team's users";
    _requests->requestClusterUsers();
}

QAction *ClusterAdmin::createAction(const char *icon, const QString &text)
{
    auto *action =
        new QAction(QIcon(QStringLiteral(":/morvik/resources/") + QLatin1String(icon)), text, this);
    _viewToolBar->addAction(action);
    return action;
}

QString ClusterAdmin::levelName(int32_t level)
{
    // The name serves as the translation key. A level for which securityLevelName() returns null
    // is shown by number, as in "Level 9".
    if (const char *name = securityLevelName(level))
        return QCoreApplication::translate("kv::SecurityLevel", name);
    return tr("Level %1").arg(level);
}

void ClusterAdmin::addRow(const cluster_user_t &userRecord, bool isInvite)
{
    auto *nameItem = new QStandardItem(fromUtf8(userRecord.name));
    // currentRow() reads this id back to find the entry in rowsById.
    nameItem->setData(userRecord.userId, Qt::UserRole);
    // Case folding makes "bob" and "Bob" sort as equal.
    nameItem->setData(nameItem->text().toCaseFolded(), SortRole);
    auto *emailItem = new QStandardItem(fromUtf8(userRecord.email));
    emailItem->setData(emailItem->text().toCaseFolded(), SortRole);
    auto *levelItem = new QStandardItem();
    auto *resetItem = new QStandardItem();
    setResetPending(resetItem, userRecord.resetPending > 0);
    auto *statusItem = new QStandardItem(isInvite ? tr("Invited") : tr("Member"));
    // Members get 0 and invitations 1, so an ascending sort by status puts members first.
    statusItem->setData(int(isInvite), SortRole);
    const QList<QStandardItem *> items{nameItem, emailItem, levelItem, resetItem, statusItem};
    if (isInvite) {
        for (QStandardItem *item : items) {
            item->setBackground(QColor(Qt::cyan));
            // Dark text on the light cyan whatever the palette.
            item->setForeground(QColor(Qt::black));
            item->setToolTip(tr("Invitation sent, not yet accepted"));
        }
    }

    // A repeated id keeps only its latest row, so every row has its entry.
    const auto previous = rowsById.find(userRecord.userId);
    // Removing the row deletes its items, so the old entry's pointers are invalid until the
    // assignment below replaces them. An id present among both users and invites ends up as the
    // invitation, which is added later.
    if (previous != rowsById.end())
        usersModel->removeRow(previous->second.nameItem->row());

    // The model takes ownership of the items; rowsById only borrows them.
    usersModel->insertRow(usersModel->rowCount(), items);
    rowsById[userRecord.userId] =
        UserRow{userRecord, isInvite, nameItem, emailItem, levelItem, resetItem};
    setLevel(levelItem, userRecord.securityLevel);
}

void ClusterAdmin::setLevel(QStandardItem *levelItem, int32_t level)
{
    levelItem->setText(levelName(level));
    levelItem->setData(level, SortRole);
}

void ClusterAdmin::setResetPending(QStandardItem *resetItem, bool pending)
{
    resetItem->setText(pending ? tr("Yes") : tr("No"));
    resetItem->setData(int(pending), SortRole);
}

void ClusterAdmin::on_clusterUsers(int32_t me, const ClusterUserVector_t &users,
                                   const ClusterUserVector_t &invites)
{
    qCDebug(lcAdmin) << "team users:" << users.size() << "members," << invites.size()
                     << "invitations";
    // removeRows() keeps the column headers, which clear() would drop as well.
    if (usersModel->rowCount() > 0)
        usersModel->removeRows(0, usersModel->rowCount());
    rowsById.clear();
    this->me = me;
    for (const cluster_user_t &user : users)
        addRow(user, false);
    for (const cluster_user_t &invite : invites)
        addRow(invite, true);
    // Removing rows can emit currentChanged while rowsById still holds the old entries, so the
    // actions are worked out again from the final state.
    updateActions();
}

void ClusterAdmin::on_clusterUserRemoved(int32_t id)
{
    const auto entry = rowsById.find(id);
    if (entry == rowsById.end())
        return;
    // The row is asked from the item at this moment, since earlier removals shift row numbers. It
    // has to happen before the entry that holds the pointer is erased.
    usersModel->removeRow(entry->second.nameItem->row());
    rowsById.erase(entry);
    updateActions();
}

void ClusterAdmin::on_clusterUserUpdated(int32_t id, cluster_security_level sec)
{
    const auto entry = rowsById.find(id);
    if (entry == rowsById.end())
        return;
    entry->second.userRecord.securityLevel = sec;
    setLevel(entry->second.levelItem, sec);
    // The current row has not moved, so currentChanged is not emitted, yet the new level can
    // enable or disable Radios.
    updateActions();
}

void ClusterAdmin::on_passwordReset(int32_t id, const QString &new_pw)
{
    const auto entry = rowsById.find(id);
    if (entry == rowsById.end())
        return;
    // A reference, so that the change to resetPending reaches the stored record.
    UserRow &row = entry->second;
    setResetPending(row.resetItem, true);
    row.userRecord.resetPending = 1;
    QGuiApplication::clipboard()->setText(new_pw);
    const QString title = tr("Password Reset");
    const QString text = tr("The password of %1 has been reset to \"%2\" and copied to the "
                            "clipboard. It must be changed at the next login.")
                             .arg(fromUtf8(row.userRecord.email), new_pw);
    // Either way this notice is not registered as _actionDialog: closeActionDialog() leaves it
    // open, and it does not hold back the next action.
    if (_noticeBox)
        _noticeBox(title, text);
    else
        messageBox(QMessageBox::Information, title, text)->open();
}

std::optional<ClusterAdmin::UserRow> ClusterAdmin::currentRow() const
{
    // The view's index belongs to the sorted proxy: the first visible row may be row 3 of
    // usersModel.
    const QModelIndex index = usersProxy->mapToSource(_tvUsers->selectionModel()->currentIndex());
    if (!index.isValid())
        return std::nullopt;
    bool ok = false;
    // The current cell may be in any column, but the id is stored on the name item alone.
    const int32_t id = usersModel->index(index.row(), NameColumn).data(Qt::UserRole).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const auto entry = rowsById.find(id);
    if (entry == rowsById.end())
        return std::nullopt;
    // The caller gets a copy, whose record stays usable when the list is replaced. The item
    // pointers in it do not outlive their row.
    return entry->second;
}

QString ClusterAdmin::userText(const UserRow &row)
{
    const QString name = fromUtf8(row.userRecord.name);
    const QString email = fromUtf8(row.userRecord.email);
    return name.isEmpty() ? email : QStringLiteral("%1 (%2)").arg(name, email);
}

std::optional<ClusterAdmin::UserRow> ClusterAdmin::rowToActOn() const
{
    // The open dialog is brought forward, and the empty result makes the calling action stop.
    if (_actionDialog) {
        _actionDialog->activateWindow();
        return std::nullopt;
    }
    return currentRow();
}

void ClusterAdmin::openActionDialog(QDialog *dialog, int32_t id, Answer answer)
{
    // Deletion on close is deferred to the event loop, so answers run from finished() can still
    // read the dialog's result or clicked button.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The rows may be replaced while it is open: the answer goes to the user
    // it was opened for, not to the row current then.
    connect(dialog, &QDialog::finished, this, [this, id, answer] {
        // Cleared before the answer runs, so that the answer could open a dialog of its own.
        _actionDialog = nullptr;
        const auto entry = rowsById.find(id);
        if (answer && entry != rowsById.end())
            answer(entry->second);
    });
    _actionDialog = dialog;
    dialog->open();
}

void ClusterAdmin::closeActionDialog()
{
    QDialog *dialog = _actionDialog;
    if (!dialog)
        return;
    _actionDialog = nullptr;
    // Disconnected first, so that the finished() emitted by reject() does not reach the answer.
    dialog->disconnect(this);
    dialog->reject();
}

QMessageBox *ClusterAdmin::messageBox(QMessageBox::Icon icon, const QString &title,
                                      const QString &text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    // The caller must open the box; it then deletes itself when closed.
    auto *box = new QMessageBox(icon, title, text, buttons, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(defaultButton);
    return box;
}

void ClusterAdmin::refuse(const UserRow &row, QMessageBox::Icon icon, const QString &title,
                          const QString &text)
{
    // No answer is passed, so closing the box only clears _actionDialog.
    openActionDialog(messageBox(icon, title, text), row.userRecord.userId);
}

void ClusterAdmin::confirm(const UserRow &row, const QString &title, const QString &text,
                           Answer onYes)
{
    QMessageBox *box = messageBox(QMessageBox::Question, title, text,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Closing the box answers No.
    openActionDialog(box, row.userRecord.userId, [box, onYes](const UserRow &answered) {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes)
            onYes(answered);
    });
}

void ClusterAdmin::removeUser()
{
    const std::optional<UserRow> row = rowToActOn();
    // The action is disabled on one's own row.
    if (!row || row->userRecord.userId == me)
        return;
    // The row stays listed until on_clusterUserRemoved() arrives.
    confirm(*row, tr("Remove User"), tr("Remove %1 from the team?").arg(userText(*row)),
            [this](const UserRow &user) { _requests->removeClusterUser(user.userRecord.userId); });
}

void ClusterAdmin::resetUserPassword()
{
    const std::optional<UserRow> row = rowToActOn();
    if (!row || row->userRecord.userId == me)
        return;
    // updateActions() leaves the action enabled for invitations, so the user gets this explanation
    // here.
    if (row->isInvite) {
        refuse(*row, QMessageBox::Information, tr("Invitation Pending"),
               tr("This user has not accepted the team invitation yet. You can manage the "
                  "account once they have."));
        return;
    }
    confirm(*row, tr("Reset Password"),
            tr("Reset the password of %1? They will have to change it at their next login.")
                .arg(fromUtf8(row->userRecord.email)),
            [this](const UserRow &user) { _requests->resetPassword(user.userRecord.userId); });
}

void ClusterAdmin::changeTeamSecurity()
{
    const std::optional<UserRow> row = rowToActOn();
    if (!row)
        return;
    // Team Security stays enabled on one's own row, so this case is reached and explained.
    if (row->userRecord.userId == me) {
        refuse(*row, QMessageBox::Warning, tr("It's You"),
               tr("You cannot change your own security level in the team."));
        return;
    }
    if (row->isInvite) {
        refuse(*row, QMessageBox::Information, tr("Invitation Pending"),
               tr("This invitation has not been accepted yet. To change the user's team access, "
                  "remove the invitation and send a new one."));
        return;
    }
    auto *dialog = new ClusterUserSecurity(this);
    dialog->setSubject(userText(*row), _teamName);
    dialog->setLevel(row->userRecord.securityLevel);
    openActionDialog(dialog, row->userRecord.userId, [this, dialog](const UserRow &user) {
        if (dialog->result() != QDialog::Accepted)
            return;
        // -1: a level outside the offered ones was preset and none was chosen.
        // The level compared is the one listed now: a notice may have changed it.
        const int level = dialog->selectedLevel();
        // Choosing the level already listed sends nothing. If the dialog opened at 1 and a notice
        // has since made it 2, accepting 1 does send a request.
        if (level >= 0 && level != user.userRecord.securityLevel)
            _requests->updateClusterUser(user.userRecord.userId,
                                         static_cast<cluster_security_level>(level));
    });
}

QString ClusterAdmin::fullAccessReason(const UserRow &row) const
{
    // Tested first, so one's own row gives this reason whatever its level.
    if (row.userRecord.userId == me)
        return tr("You have access to every radio.");
    if (row.userRecord.securityLevel > SecurityNormal)
        return tr("%1 users have access to every radio.")
            .arg(levelName(row.userRecord.securityLevel));
    return QString();
}

void ClusterAdmin::updateActions()
{
    // Without a current row, ownRow is false, and the separate test of row keeps the actions
    // disabled.
    const std::optional<UserRow> row = currentRow();
    const bool ownRow = row && row->userRecord.userId == me;
    _removeAction->setEnabled(row && !ownRow);
    // With an empty tooltip, QAction falls back to its text, so the explanation disappears once
    // another row is current.
    _removeAction->setToolTip(ownRow ? tr("You cannot remove yourself from the team.") : QString());
    _securityAction->setEnabled(row.has_value());
    _resetAction->setEnabled(row && !ownRow);
    _resetAction->setToolTip(ownRow ? tr("Your own password cannot be reset here.") : QString());
    const QString fullAccess = row ? fullAccessReason(*row) : QString();
    _radiosAction->setEnabled(row && fullAccess.isEmpty());
    _radiosAction->setToolTip(fullAccess);
}

void ClusterAdmin::openUserRadios()
{
    // This opens no dialog of its own, so it reads the row directly instead of going through
    // rowToActOn().
    const std::optional<UserRow> row = currentRow();
    if (row && fullAccessReason(*row).isEmpty())
        emit radioSecurity(row->userRecord.userId);
}

} // namespace kv
