#include "ClusterUserSecurity.h"

#include <QLayout>
#include <QPushButton>

namespace kv {

ClusterUserSecurity::ClusterUserSecurity(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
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

void ClusterUserSecurity::setSubject(const QString &user, const QString &team)
{
    // An ampersand in a name is text, not a mnemonic.
    const auto plain = [](QString text) { return text.replace(QLatin1Char('&'), "&&"); };
    lblSubject->setText(
        team.isEmpty() ? tr("Security &level of %1:").arg(plain(user))
                       : tr("Security &level of %1 in the team %2:").arg(plain(user), plain(team)));
    // The subject wraps onto more lines than the form's size has room for.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

} // namespace kv
