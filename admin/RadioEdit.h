#pragma once

#include "ui_RadioEdit.h"

#include <QDialog>

namespace kv {

// Modal form for one radio's serial number, IMEI, prefix and suffix.
class RadioEdit : public QDialog, private Ui::RadioEditClass
{
    Q_OBJECT

public:
    explicit RadioEdit(QWidget *parent = nullptr);
};

} // namespace kv
