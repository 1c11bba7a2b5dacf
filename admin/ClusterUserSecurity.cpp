#include "ClusterUserSecurity.h"

namespace kv {

ClusterUserSecurity::ClusterUserSecurity(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    cmbLevels->setCurrentIndex(0);
}

int ClusterUserSecurity::selectedLevel() const
{
    return cmbLevels->currentIndex();
}

void ClusterUserSecurity::setLevel(int level)
{
    cmbLevels->setCurrentIndex(level);
}

} // namespace kv
