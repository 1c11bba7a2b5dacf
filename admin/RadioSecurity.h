#pragma once

#include "Message.h"
#include "ui_RadioSecurity.h"

#include <QWidget>

#include <cstdint>

class QAction;
class QListWidget;

namespace kv {

// The radios assigned to one user of level Normal, and the rest of the team's
// radios. The buttons only ask (assign/unassign); the lists move when the
// service's confirmation is applied with radioAssigned/radioUnassigned.
class RadioSecurity : public QWidget, private Ui::RadioSecurity
{
    Q_OBJECT

public:
    // The back action appears on toolBar (not owned) while the view is shown.
    RadioSecurity(QWidget *toolBar, QWidget *parent = nullptr);

    void setUserRadios(int32_t user_id, const QString &name, const Int32List_t &all,
                       const Int32List_t &assigned);
    void radioAssigned(int32_t user_id, int32_t serial_number);
    void radioUnassigned(int32_t user_id, int32_t serial_number);

signals:
    void back();
    void assign(int32_t user_id, int32_t radio_serial);
    void unassign(int32_t user_id, int32_t radio_serial);

private slots:
    void on_btnAdd_clicked();
    void on_btnRemove_clicked();

private:
    // The serial of the first selected entry of list, if it reads as one.
    static bool selectedSerial(const QListWidget *list, int32_t &serial);
    void moveEntry(int32_t user_id, int32_t serial_number, QListWidget *from, QListWidget *to);

    Int32List_t _all;
    Int32List_t _assigned;
    int32_t _userId = 0;
    QAction *_backAction;
};

} // namespace kv
