#pragma once

#include "AutostartEntry.h"
#include "PasswordStore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <cstdint>
#include <memory>

class QMainWindow;
class QWidget;

namespace kv {

class LoginDialog;
class Settings;

// What the user chose, kept from run to run: the login dialog's service
// profiles, user name, interface, telemetry-server box and login options,
// the last team, the window's place and the tables' columns in the settings
// file; a remembered password in the password store, never in the file; and
// the autostart entry.
class RememberedChoices
{
    Q_DECLARE_TR_FUNCTIONS(RememberedChoices)

public:
    static constexpr int32_t NO_TEAM = -1;
    // The most profiles kept; the least recently used goes first.
    static constexpr int MAX_PROFILES = 20;

    // The settings file in the configuration directory, the system's
    // keychain and the desktop session's autostart.
    RememberedChoices();
    // As above with the given file; store may be null (no keychain).
    explicit RememberedChoices(const QString &filePath,
                               std::unique_ptr<PasswordStore> store = nullptr,
                               AutostartEntry autostart = AutostartEntry());

    // Fills in the dialog; with a user name remembered, the password field
    // takes the focus, and a remembered password is read from the store.
    // The interface is found by its name (its address may change);
    // interfaceNames are the dialog's rows in order.
    void restoreLogin(LoginDialog &dialog, const QStringList &interfaceNames) const;
    // At a successful login: the choices, the profile (most recent first),
    // the password kept or forgotten, the autostart entry made to agree.
    void saveLogin(LoginDialog &dialog, const QString &interfaceName);
    // The dialog's password kept in the store, or forgotten, as its
    // "Remember password" says: at a login, and when the password changed.
    void savePassword(const LoginDialog &dialog);
    // Offers the remembered profiles, the last one chosen; without any, one
    // for the service of the settings. A service set by the environment is
    // the only one, and fixed.
    void restoreProfiles(LoginDialog &dialog, const Settings &settings) const;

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
    bool hasPasswordStore() const;
    void saveProfile(LoginDialog &dialog);

    mutable QSettings _file;
    std::unique_ptr<PasswordStore> _store;
    AutostartEntry _autostart;
};

} // namespace kv
