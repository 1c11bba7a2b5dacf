#include "RememberedChoices.h"

#include "KeychainPasswordStore.h"
#include "LoginDialog.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTreeView>
#include <QWindow>

namespace kv {

namespace {

const QString USER_KEY = QStringLiteral("login/user");
const QString INTERFACE_KEY = QStringLiteral("login/interface");
const QString OPEN_SERVER_KEY = QStringLiteral("login/openTelemetryServer");
const QString REMEMBER_PASSWORD_KEY = QStringLiteral("login/rememberPassword");
const QString AUTO_LOGIN_KEY = QStringLiteral("login/automatic");
const QString START_WITH_SESSION_KEY = QStringLiteral("login/startWithSession");
const QString PROFILE_KEY = QStringLiteral("login/profile");
const QString PROFILES_KEY = QStringLiteral("profiles");
const QString TEAM_KEY = QStringLiteral("session/team");
const QString GEOMETRY_KEY = QStringLiteral("window/geometry");
const QString STATE_KEY = QStringLiteral("window/state");

// Shrinks and moves the window onto the screen it comes back on, when it
// was remembered larger or elsewhere (another screen, another scale).
void fitOnScreen(QWidget &window)
{
    const QScreen *screen = QGuiApplication::screenAt(window.geometry().center());
    const QRect available = (screen ? screen : window.screen())->availableGeometry();
    // The frame's extent, known once the native window exists (where the
    // platform knows it before showing).
    window.winId();
    const QRect room = available - window.windowHandle()->frameMargins();
    QRect fitted(window.geometry().topLeft(), window.geometry().size().boundedTo(room.size()));
    fitted.moveRight(std::min(fitted.right(), room.right()));
    fitted.moveBottom(std::min(fitted.bottom(), room.bottom()));
    fitted.moveLeft(std::max(fitted.left(), room.left()));
    fitted.moveTop(std::max(fitted.top(), room.top()));
    if (fitted != window.geometry())
        window.setGeometry(fitted);
}

QString tableKey(const QTreeView *view)
{
    return QStringLiteral("tables/%1").arg(view->objectName());
}

// The store's key: the account on its service.
QString passwordKey(const LoginDialog &dialog)
{
    return dialog.username().trimmed().toLower() + QLatin1Char('@') + dialog.serviceEndpoint();
}

// The first run's profile is kept under its untranslated name, so that it
// follows the language of each run.
const QString DEFAULT_PROFILE = QStringLiteral("Default");

QString shownProfileName(const QString &stored)
{
    return stored == DEFAULT_PROFILE
               ? QCoreApplication::translate("kv::RememberedChoices", "Default")
               : stored;
}

QString storedProfileName(const QString &shown)
{
    return shown == shownProfileName(DEFAULT_PROFILE) ? DEFAULT_PROFILE : shown;
}

ServiceProfiles readProfiles(QSettings &file)
{
    ServiceProfiles profiles;
    const int count = std::min(file.beginReadArray(PROFILES_KEY), RememberedChoices::MAX_PROFILES);
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        ServiceProfile profile;
        profile.name = shownProfileName(file.value(QStringLiteral("name")).toString());
        bool ok = false;
        const uint port = file.value(QStringLiteral("port")).toUInt(&ok);
        const std::optional<ServiceProfile> address = parseServiceAddress(
            serviceAddressText(file.value(QStringLiteral("host")).toString(), uint16_t(port)));
        // A hand-edited entry that names no service is left out.
        if (profile.name.isEmpty() || !ok || port == 0 || port > 65535 || !address)
            continue;
        profile.host = address->host;
        profile.port = address->port;
        profiles.append(profile);
    }
    file.endArray();
    return profiles;
}

} // namespace

RememberedChoices::RememberedChoices()
    : RememberedChoices(Settings::defaultFilePath(), systemPasswordStore())
{
}

RememberedChoices::RememberedChoices(const QString &filePath, std::unique_ptr<PasswordStore> store,
                                     AutostartEntry autostart)
    : _file(filePath, QSettings::IniFormat), _store(std::move(store)),
      _autostart(std::move(autostart))
{
}

bool RememberedChoices::hasPasswordStore() const
{
    return _store && _store->isAvailable();
}

void RememberedChoices::restoreLogin(LoginDialog &dialog, const QStringList &interfaceNames) const
{
    const QString user = _file.value(USER_KEY).toString();
    dialog.setUsername(user);
    const int row = interfaceNames.indexOf(_file.value(INTERFACE_KEY).toString());
    if (row >= 0)
        dialog.setInterfaceIndex(row);
    dialog.setOpenServer(_file.value(OPEN_SERVER_KEY, false).toBool());
    const bool store = hasPasswordStore();
    dialog.setPasswordStoreAvailable(store);
    dialog.setLoginOptions(_file.value(REMEMBER_PASSWORD_KEY, false).toBool(),
                           _file.value(AUTO_LOGIN_KEY, false).toBool(),
                           _file.value(START_WITH_SESSION_KEY, false).toBool());
    if (!user.isEmpty())
        dialog.focusPassword();
    if (store && dialog.remembersPassword() && !user.isEmpty()) {
        _store->read(passwordKey(dialog), [form = QPointer<LoginDialog>(&dialog)](
                                              PasswordStore::Outcome outcome, const QString &pw) {
            if (!form)
                return;
            if (outcome == PasswordStore::Outcome::Found)
                form->useStoredPassword(pw);
            else if (outcome == PasswordStore::Outcome::Failed)
                // The login goes on with a typed password.
                form->setMessage(
                    tr("The keychain is locked: type the password, or unlock it and log in again"));
        });
    }
}

void RememberedChoices::saveLogin(LoginDialog &dialog, const QString &interfaceName)
{
    _file.setValue(USER_KEY, dialog.username());
    if (!interfaceName.isEmpty())
        _file.setValue(INTERFACE_KEY, interfaceName);
    _file.setValue(OPEN_SERVER_KEY, dialog.shouldOpenServer());
    saveProfile(dialog);
    if (hasPasswordStore()) {
        _file.setValue(REMEMBER_PASSWORD_KEY, dialog.remembersPassword());
        _file.setValue(AUTO_LOGIN_KEY, dialog.logsInAutomatically());
    }
    savePassword(dialog);
    _file.setValue(START_WITH_SESSION_KEY, dialog.startsWithSession());
    if (_autostart.isEnabled() != dialog.startsWithSession())
        _autostart.setEnabled(dialog.startsWithSession());
}

void RememberedChoices::savePassword(const LoginDialog &dialog)
{
    if (!hasPasswordStore())
        return;
    if (dialog.remembersPassword())
        _store->write(passwordKey(dialog), dialog.password());
    else
        _store->remove(passwordKey(dialog));
}

void RememberedChoices::restoreProfiles(LoginDialog &dialog, const Settings &settings) const
{
    ServiceProfile configured;
    configured.host = settings.serviceHost();
    configured.port = settings.servicePort();
    if (settings.serviceFromEnvironment()) {
        configured.name = serviceAddressText(configured.host, configured.port);
        dialog.setFixedService(
            configured,
            QCoreApplication::translate("kv::RememberedChoices", "Set by the environment (%1, %2).")
                .arg(QLatin1String(Settings::SERVICE_HOST_ENV),
                     QLatin1String(Settings::SERVICE_PORT_ENV)));
        return;
    }
    ServiceProfiles profiles = readProfiles(_file);
    if (profiles.isEmpty()) {
        configured.name = shownProfileName(DEFAULT_PROFILE);
        profiles.append(configured);
    }
    dialog.setProfiles(profiles, shownProfileName(_file.value(PROFILE_KEY).toString()));
}

void RememberedChoices::saveProfile(LoginDialog &dialog)
{
    const std::optional<ServiceProfile> chosen = dialog.chosenProfile();
    if (!chosen || dialog.isServiceFixed())
        return;
    ServiceProfiles profiles = readProfiles(_file);
    profiles.removeIf([&](const ServiceProfile &profile) { return profile.name == chosen->name; });
    profiles.prepend(*chosen);
    while (profiles.size() > MAX_PROFILES)
        profiles.removeLast();
    _file.remove(PROFILES_KEY);
    _file.beginWriteArray(PROFILES_KEY, int(profiles.size()));
    for (int i = 0; i < profiles.size(); ++i) {
        _file.setArrayIndex(i);
        _file.setValue(QStringLiteral("name"), storedProfileName(profiles.at(i).name));
        _file.setValue(QStringLiteral("host"), profiles.at(i).host);
        _file.setValue(QStringLiteral("port"), profiles.at(i).port);
    }
    _file.endArray();
    _file.setValue(PROFILE_KEY, storedProfileName(chosen->name));
    // A new profile is offered from now on, not only from the next start.
    dialog.listProfiles(profiles, chosen->name);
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
    if (window.restoreGeometry(_file.value(GEOMETRY_KEY).toByteArray()))
        fitOnScreen(window);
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
        // Widths saved under another language may be too narrow for this
        // one's header texts.
        for (int section = 0; section < header->count(); ++section) {
            if (!header->isSectionHidden(section) &&
                header->sectionSize(section) < header->sectionSizeHint(section))
                header->resizeSection(section, header->sectionSizeHint(section));
        }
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
