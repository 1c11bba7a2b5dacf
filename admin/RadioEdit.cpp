/*
 * Builds the form from its Designer class; no other logic lives here.
 */
#include "RadioEdit.h"

namespace kv {

RadioEdit::RadioEdit(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
}

} // namespace kv
