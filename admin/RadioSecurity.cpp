/*
 * Shows a team's radios in two lists, those still available and those assigned to one user, and
 * turns clicks into requests. setUserRadios() fills both lists and fixes the user they belong to.
 * A button or a double-click then emits assign or unassign with that user and the selected serial,
 * leaving the lists alone. radioAssigned() and radioUnassigned() later move the entry through
 * moveEntry().
 */
#include "RadioSecurity.h"

#include "AdminLog.h"
#include "BackAction.h"
#include "ViewToolBar.h"

#include <QAction>
#include <QStyle>

#include <algorithm>

namespace kv {

namespace {

// The one spelling of a serial in both lists: moveEntry() finds rows by this text and
// selectedSerial() parses it back, so it must remain a plain number.
QString entryText(int32_t serial)
{
    return QString::number(serial);
}

} // namespace

RadioSecurity::RadioSecurity(QWidget *toolBar, QWidget *parent)
    : QWidget(parent), _backAction(new BackAction(tr("Back to the team's users (Esc)"), this))
{
    setupUi(this);
    setFocusProxy(lstAvailable);
    btnAdd->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    btnRemove->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    connect(lstAvailable, &QListWidget::itemDoubleClicked, this, &RadioSecurity::on_btnAdd_clicked);
    connect(lstAssigned, &QListWidget::itemDoubleClicked, this,
            &RadioSecurity::on_btnRemove_clicked);
    connect(_backAction, &QAction::triggered, this, &RadioSecurity::back);
    (new ViewToolBar(this, toolBar))->addAction(_backAction);
}

void RadioSecurity::setUserRadios(int32_t user_id, const QString &name, const Int32List_t &all,
                                  const Int32List_t &assigned)
{
    lblUsername->setText(name);
    _all = all;
    _assigned = assigned;
    _userId = user_id;
    lstAvailable->clear();
    lstAssigned->clear();
    for (int32_t serial : _all) {
        // With radios 1, 2, 3 and 2 assigned, this list gets 1 and 3.
        if (std::find(_assigned.begin(), _assigned.end(), serial) == _assigned.end())
            lstAvailable->addItem(entryText(serial));
    }
    // Taken from _assigned alone, so an assigned serial that is absent from _all is still listed.
    for (int32_t serial : _assigned)
        lstAssigned->addItem(entryText(serial));
    qCDebug(lcAdmin) << "radio assignment of user" << user_id << ":" << _all.size() << "radios,"
                     << _assigned.size() << "assigned";
}

void RadioSecurity::radioAssigned(int32_t user_id, int32_t serial_number)
{
    moveEntry(user_id, serial_number, lstAvailable, lstAssigned);
}

void RadioSecurity::radioUnassigned(int32_t user_id, int32_t serial_number)
{
    moveEntry(user_id, serial_number, lstAssigned, lstAvailable);
}

void RadioSecurity::on_btnAdd_clicked()
{
    int32_t serial = 0;
    if (selectedSerial(lstAvailable, serial))
        emit assign(_userId, serial);
}

void RadioSecurity::on_btnRemove_clicked()
{
    int32_t serial = 0;
    if (selectedSerial(lstAssigned, serial))
        emit unassign(_userId, serial);
}

bool RadioSecurity::selectedSerial(const QListWidget *list, int32_t &serial)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return false;
    bool ok = false;
    // Text that is not a number leaves serial at 0 and ok false, and the callers then emit
    // nothing.
    serial = selected.first()->text().toInt(&ok);
    return ok;
}

void RadioSecurity::moveEntry(int32_t user_id, int32_t serial_number, QListWidget *from,
                              QListWidget *to)
{
    // The view may have moved on to another user since the request; a confirmation for the earlier
    // one must not change these lists.
    if (user_id != _userId)
        return;
    const QString text = entryText(serial_number);
    for (int row = 0; row < from->count(); ++row) {
        if (from->item(row)->text() == text) {
            // takeItem() hands the item over to the caller, so it has to be deleted here.
            delete from->takeItem(row);
            to->addItem(text);
            return;
        }
    }
}

} // namespace kv
