/*
 * Lets the user pick a team by row, with buttons that depend on the mode. The list is filled once
 * from the dialog's own copy of the teams, so a row number is also an index into teams, and the
 * selectors all go through selected(). The buttons and reject() end the dialog with different
 * result codes, by which the caller tells an answer from a closed window.
 */
#include "ClusterSelectionDialog.h"

#include "ui_ClusterSelectionDialog.h"

namespace kv {

ClusterSelectionDialog::ClusterSelectionDialog(const ClusterVector_t &teams, QWidget *parent,
                                               int mode)
    : QDialog(parent), ui(std::make_unique<Ui::ClusterSelectionDialogClass>()), teams(teams),
      mode(mode)
{
    ui->setupUi(this);
    ui->_lblInfo->hide();
    ui->pbUnassign->hide();
    if (mode == InviteMode) {
        setWindowTitle(tr("Review Invitations"));
        ui->pbCancel->setText(tr("&Reject"));
        // Reject is an answer; closing the review is not.
        disconnect(ui->pbCancel, nullptr, this, nullptr);
        // done() is called directly because reject() would turn the answer into Dismissed in this
        // mode.
        connect(ui->pbCancel, &QPushButton::clicked, this, [this] { done(Rejected); });
    } else
        ui->pbCancel->hide();
    ui->pbAccept->setDefault(true);
    setWindowFlags(windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
    for (const cluster_t &team : this->teams)
        ui->lstClusters->addItem(QString::fromStdString(team.name));
    // On an empty list this selects nothing, and selected() then returns null.
    ui->lstClusters->setCurrentRow(0);
}

// Defined here, where the Ui class is complete, as the unique_ptr needs that to delete it.
ClusterSelectionDialog::~ClusterSelectionDialog() = default;

const cluster_t *ClusterSelectionDialog::selected() const
{
    const int row = ui->lstClusters->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= teams.size())
        return nullptr;
    // Points into teams, so it is valid only as long as this dialog.
    return &teams[static_cast<size_t>(row)];
}

bool ClusterSelectionDialog::hasSelection() const
{
    return selected() != nullptr;
}

int32_t ClusterSelectionDialog::selectedId() const
{
    const cluster_t *team = selected();
    return team ? team->id : -1;
}

QString ClusterSelectionDialog::selectedName() const
{
    const cluster_t *team = selected();
    return team ? QString::fromStdString(team->name) : QString();
}

void ClusterSelectionDialog::setInfo(const QString &text)
{
    ui->_lblInfo->setText(text);
    ui->_lblInfo->show();
}

void ClusterSelectionDialog::offerLogOut()
{
    ui->pbCancel->setText(tr("&Log Out"));
    // Drops the button's existing connections to the dialog, so that a click ends it once, with
    // LogOutChosen.
    disconnect(ui->pbCancel, nullptr, this, nullptr);
    connect(ui->pbCancel, &QPushButton::clicked, this, [this] { done(LogOutChosen); });
    ui->pbCancel->show();
}

void ClusterSelectionDialog::preselect(int32_t id)
{
    for (size_t row = 0; row < teams.size(); ++row) {
        if (teams[row].id == id)
            ui->lstClusters->setCurrentRow(static_cast<int>(row));
    }
}

void ClusterSelectionDialog::reject()
{
    if (mode == InviteMode)
        done(Dismissed);
    else
        QDialog::reject();
}

void ClusterSelectionDialog::on_pbUnassign_clicked()
{
    unassign = true;
    accept();
}

} // namespace kv
