#pragma once

#include <QSettings>
#include <QString>

#include <cstdint>

class QMainWindow;
class QWidget;

namespace kv {

class LoginDialog;

// What the user chose, kept in the settings file from run to run: the login
// dialog's user name, interface and telemetry-server box, the last team, the
// window's place and the tables' columns. Never a password.
class RememberedChoices
{
public:
    static constexpr int32_t NO_TEAM = -1;

    // The settings file in the configuration directory.
    RememberedChoices();
    explicit RememberedChoices(const QString &filePath);

    // Fills in the dialog; with a user name remembered, the password field
    // takes the focus. The interface is found by its name (its address may
    // change); interfaceNames are the dialog's rows in order.
    void restoreLogin(LoginDialog &dialog, const QStringList &interfaceNames) const;
    void saveLogin(const LoginDialog &dialog, const QString &interfaceName);

    int32_t team() const;
    void setTeam(int32_t id);

    void restoreWindow(QMainWindow &window) const;
    void saveWindow(const QMainWindow &window);

    // Column widths, order and sort of every named tree view under root.
    void restoreTables(QWidget &root) const;
    void saveTables(const QWidget &root);

    // Writes what was saved to the file now, readable by the user only
    // (later writes keep the file's mode).
    void sync();

private:
    QSettings _file;
};

} // namespace kv
