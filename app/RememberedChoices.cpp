#include "RememberedChoices.h"

#include "LoginDialog.h"
#include "Settings.h"

#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QTreeView>

namespace kv {

namespace {

const QString USER_KEY = QStringLiteral("login/user");
const QString INTERFACE_KEY = QStringLiteral("login/interface");
const QString OPEN_SERVER_KEY = QStringLiteral("login/openTelemetryServer");
const QString TEAM_KEY = QStringLiteral("session/team");
const QString GEOMETRY_KEY = QStringLiteral("window/geometry");
const QString STATE_KEY = QStringLiteral("window/state");

QString tableKey(const QTreeView *view)
{
    return QStringLiteral("tables/%1").arg(view->objectName());
}

} // namespace

RememberedChoices::RememberedChoices() : RememberedChoices(Settings::defaultFilePath()) {}

RememberedChoices::RememberedChoices(const QString &filePath)
    : _file(filePath, QSettings::IniFormat)
{
}

void RememberedChoices::restoreLogin(LoginDialog &dialog, const QStringList &interfaceNames) const
{
    const QString user = _file.value(USER_KEY).toString();
    dialog._leUsername->setText(user);
    const int row = interfaceNames.indexOf(_file.value(INTERFACE_KEY).toString());
    if (row >= 0)
        dialog._cmbIfaces->setCurrentIndex(row);
    dialog._chkQ7->setChecked(_file.value(OPEN_SERVER_KEY, false).toBool());
    if (!user.isEmpty())
        dialog.focusPassword();
}

void RememberedChoices::saveLogin(const LoginDialog &dialog, const QString &interfaceName)
{
    _file.setValue(USER_KEY, dialog.username());
    if (!interfaceName.isEmpty())
        _file.setValue(INTERFACE_KEY, interfaceName);
    _file.setValue(OPEN_SERVER_KEY, dialog.shouldOpenServer());
}

void RememberedChoices::sync()
{
    _file.sync();
    if (QFile::exists(_file.fileName()))
        QFile::setPermissions(_file.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

int32_t RememberedChoices::team() const
{
    bool ok = false;
    const int32_t id = _file.value(TEAM_KEY).toInt(&ok);
    return ok ? id : NO_TEAM;
}

void RememberedChoices::setTeam(int32_t id)
{
    _file.setValue(TEAM_KEY, id);
}

void RememberedChoices::restoreWindow(QMainWindow &window) const
{
    window.restoreGeometry(_file.value(GEOMETRY_KEY).toByteArray());
    window.restoreState(_file.value(STATE_KEY).toByteArray());
}

void RememberedChoices::saveWindow(const QMainWindow &window)
{
    _file.setValue(GEOMETRY_KEY, window.saveGeometry());
    _file.setValue(STATE_KEY, window.saveState());
}

void RememberedChoices::restoreTables(QWidget &root) const
{
    for (QTreeView *view : root.findChildren<QTreeView *>()) {
        if (view->objectName().isEmpty())
            continue;
        QHeaderView *header = view->header();
        if (!header->restoreState(_file.value(tableKey(view)).toByteArray()))
            continue;
        if (view->isSortingEnabled())
            view->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
}

void RememberedChoices::saveTables(const QWidget &root)
{
    for (const QTreeView *view : root.findChildren<QTreeView *>()) {
        if (!view->objectName().isEmpty())
            _file.setValue(tableKey(view), view->header()->saveState());
    }
}

} // namespace kv
