/*
 * Runs the login dialog, the remembered settings, an in-memory password store and the autostart
 * entry together, and checks what one run of the program leaves for the next. A test usually plays
 * two runs: it fills in a LoginDialog and calls saveLogin, then builds a new dialog and lets
 * restoreProfiles or restoreLogin fill it from the same settings file. That file and the autostart
 * entry lie in a temporary configuration folder that is replaced for each test. Passwords live
 * only in the store, which is new with each call of choices(), so a test that expects a stored
 * password has to insert it itself.
 */
#include "AutostartEntry.h"
#include "LoginDialog.h"
#include "LoginForm.h"
#include "MemoryPasswordStore.h"
#include "RememberedChoices.h"
#include "ServiceProfile.h"
#include "Settings.h"
#include "TempConfigDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

using namespace kv;
using kv::test::loginForm;

Q_DECLARE_METATYPE(std::optional<kv::ServiceProfile>)

namespace {

// Builds the expected value for comparisons with chosenProfile(). The braces fill the members by
// position: name, host, port.
ServiceProfile profile(const QString &name, const QString &host, uint16_t port)
{
    return ServiceProfile{name, host, port};
}

} // namespace

// Qt Test runs the private slots as tests, apart from init and cleanup, which surround each run,
// and the slots ending in _data, which supply the rows for the test of the same name. New tests
// must be private slots to be found.
class TestRememberedChoices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parsesAddresses_data();
    void parsesAddresses();

    void firstRunOffersTheConfiguredService();
    void chosenProfileIsRememberedAndPreselected();
    void profilesAreBounded();
    void environmentFixesTheService();

    void passwordKeptOnlyWhenAsked_data();
    void passwordKeptOnlyWhenAsked();
    void rememberedPasswordAtStart_data();
    void rememberedPasswordAtStart();
    void withoutKeychainNothingIsOffered();
    void lockedKeychainSaysSo();
    void savedWindowFitsTheScreen();
    void savedColumnsFitTheHeaders();
    void firstProfileFollowsTheLanguage();

    void autostartEntryFollowsTheBox();
    void autostartEntryStartsThroughGLib_data();
    void autostartEntryStartsThroughGLib();

    void windowFitsTheScreen();

private:
    std::unique_ptr<RememberedChoices> choices(bool keychain = true);
    void logIn(LoginDialog &dialog, const QString &user, const QString &password);
    // Saves ada's login with the password remembered and the automatic login on.
    void saveAutomaticLogin(const QString &password);

    // Held by pointer so that init can build a new folder for each test and cleanup can drop it,
    // along with the files in it that the test wrote.
    std::unique_ptr<test::TempConfigDir> _config;
    // Borrowed from the RememberedChoices that choices() made last. It may be used only while that
    // object lives, and the next call of choices() points it at another store.
    MemoryPasswordStore *_store = nullptr;
};

// Runs before each test and each data row. The two variables are cleared first because a value
// inherited from the shell would fix the service and lock the profile fields that most tests type
// into.
void TestRememberedChoices::init()
{
    qunsetenv(Settings::SERVICE_HOST_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    _config = std::make_unique<test::TempConfigDir>();
    QVERIFY(_config->isValid());
}

// Runs after a failed test too, so a check that fails in environmentFixesTheService cannot leave
// its host and port set for the tests after it.
void TestRememberedChoices::cleanup()
{
    qunsetenv(Settings::SERVICE_HOST_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    _config.reset();
}

// Starts a new run of the program: same settings file, same autostart entry, but an empty password
// store. With keychain false the store reports itself unavailable. Written as
// choices()->restoreProfiles(...), the object lives only to the end of that statement, which is
// enough when the dialog holds all that is checked later.
std::unique_ptr<RememberedChoices> TestRememberedChoices::choices(bool keychain)
{
    auto store = std::make_unique<MemoryPasswordStore>();
    store->available = keychain;
    // Taken before the store is moved into the result; after the move the local pointer is null.
    _store = store.get();
    return std::make_unique<RememberedChoices>(
        _config->filePath(QStringLiteral("settings.ini")), std::move(store),
        AutostartEntry(QStringLiteral("/usr/bin/korvane-vantix"),
                       QStringLiteral("korvane-vantix")));
}

// Only fills in the two fields; it does not press OK. The tests call saveLogin themselves or let
// the dialog accept.
void TestRememberedChoices::logIn(LoginDialog &dialog, const QString &user, const QString &password)
{
    loginForm(dialog)._leUsername->setText(user);
    loginForm(dialog)._lePassword->setText(password);
}

void TestRememberedChoices::parsesAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: not an address
    QTest::addColumn<int>("port");

    QTest::newRow("host only: the service's port") << "relay.example.org"
                                                   << "relay.example.org" << 13000;
    QTest::newRow("host and port") << "relay.example.org:14000"
                                   << "relay.example.org" << 14000;
    QTest::newRow("spaces around") << "  10.0.0.5:1 "
                                   << "10.0.0.5" << 1;
    QTest::newRow("IPv6 in brackets") << "[2001:db8::1]:13001"
                                      << "2001:db8::1" << 13001;
    // Without brackets the colons cannot be told from a port separator, so the whole text is the
    // host and the port is the default 13000.
    QTest::newRow("bare IPv6") << "::1"
                               << "::1" << 13000;
    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("port only") << ":13000"
                               << "" << 0;
    QTest::newRow("empty port") << "relay:"
                                << "" << 0;
    // Ports 0 and 65536 lie just outside the two ends of the range 1 to 65535; the row with port 1
    // above covers the lowest accepted value.
    QTest::newRow("port 0") << "relay:0"
                            << "" << 0;
    QTest::newRow("port too large") << "relay:65536"
                                    << "" << 0;
    // Number conversions commonly accept a leading plus sign, so this row holds the parser to
    // plain digits.
    QTest::newRow("signed port") << "relay:+80"
                                 << "" << 0;
    QTest::newRow("space in host") << "re lay:80"
                                   << "" << 0;
    QTest::newRow("unclosed bracket") << "[::1:80"
                                      << "" << 0;
    QTest::newRow("brackets around a name") << "[relay]:80"
                                            << "" << 0;
    // More than one colon is taken as a host only if the text is an IPv6 address. It is not split
    // at the last colon into "relay:80" and 81.
    QTest::newRow("two colons, not IPv6") << "relay:80:81"
                                          << "" << 0;
}

void TestRememberedChoices::parsesAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const std::optional<ServiceProfile> parsed = parseServiceAddress(text);
    // A row with an empty host expects no result at all, and its port column of 0 is never
    // compared because the test returns below.
    QCOMPARE(parsed.has_value(), !host.isEmpty());
    if (!parsed)
        return;
    QCOMPARE(parsed->host, host);
    QCOMPARE(int(parsed->port), port);
    // Written back, the text reads as the same address.
    const std::optional<ServiceProfile> again =
        parseServiceAddress(serviceAddressText(parsed->host, parsed->port));
    // This matters most for IPv6: host "2001:db8::1" with port 13001 must be written in a form
    // that does not run the port into the address.
    QVERIFY(again);
    QCOMPARE(*again, *parsed);
}

void TestRememberedChoices::firstRunOffersTheConfiguredService()
{
    LoginDialog dialog(nullptr);
    // isVisibleTo asks whether the box would show if the dialog did. Plain isVisible would be
    // false throughout, since the dialog is never shown.
    QVERIFY(!loginForm(dialog)._cmbProfile->isVisibleTo(&dialog));
    QVERIFY(!dialog.chosenProfile());
    choices()->restoreProfiles(dialog, Settings(_config->filePath(QStringLiteral("settings.ini"))));
    QVERIFY(loginForm(dialog)._cmbProfile->isVisibleTo(&dialog));
    QCOMPARE(loginForm(dialog)._cmbProfile->count(), 1);
    QCOMPARE(loginForm(dialog)._cmbProfile->currentText(), QStringLiteral("Default"));
    // With no profile saved, the single entry comes from the built-in host and port 13000, and the
    // box stays enabled so that another profile can be typed in.
    QCOMPARE(loginForm(dialog)._leAddress->text(),
             serviceAddressText(QStringLiteral(KV_DEFAULT_SERVICE_HOST), 13000));
    QVERIFY(loginForm(dialog)._cmbProfile->isEnabled());
}

// Profile choice: a new profile typed in, a login, and the next start offers
// both with the last one chosen; picking one shows its address.
void TestRememberedChoices::chosenProfileIsRememberedAndPreselected()
{
    const QString file = _config->filePath(QStringLiteral("settings.ini"));
    {
        // The inner scope is the first run: dialog and choices are gone before the second run
        // below, so what comes back there can only have come from the settings file.
        LoginDialog dialog(nullptr);
        auto remembered = choices();
        remembered->restoreProfiles(dialog, Settings(file));
        logIn(dialog, QStringLiteral("ada"), QStringLiteral("pw"));
        // The first login uses the preselected "Default", the second uses "Lab". The list is
        // ordered by last use, which puts "Lab" at index 0 and "Default" at index 1.
        remembered->saveLogin(dialog, QString());
        // setEditText changes the text without choosing an entry, just as typing does, so the new
        // profile has to be recognised from its name and address fields.
        loginForm(dialog)._cmbProfile->setEditText(QStringLiteral("Lab"));
        loginForm(dialog)._leAddress->setText(QStringLiteral("lab.example.org:14000"));
        QCOMPARE(dialog.serviceEndpoint(), QStringLiteral("lab.example.org:14000"));
        QVERIFY(loginForm(dialog).okButton->isEnabled());
        remembered->saveLogin(dialog, QString());
        // Writes the settings out before a second object reads the file.
        remembered->sync();
        // Offered at once, before any restart.
        QCOMPARE(loginForm(dialog)._cmbProfile->count(), 2);
        QCOMPARE(loginForm(dialog)._cmbProfile->itemText(0), QStringLiteral("Lab"));
        QCOMPARE(loginForm(dialog)._cmbProfile->currentText(), QStringLiteral("Lab"));
        QCOMPARE(dialog.chosenProfile(), profile("Lab", "lab.example.org", 14000));
    }
    LoginDialog dialog(nullptr);
    choices()->restoreProfiles(dialog, Settings(file));
    QCOMPARE(loginForm(dialog)._cmbProfile->count(), 2);
    QCOMPARE(loginForm(dialog)._cmbProfile->itemText(0), QStringLiteral("Lab"));
    QCOMPARE(loginForm(dialog)._cmbProfile->itemText(1), QStringLiteral("Default"));
    QCOMPARE(loginForm(dialog)._cmbProfile->currentText(), QStringLiteral("Lab"));
    QCOMPARE(loginForm(dialog)._leAddress->text(), QStringLiteral("lab.example.org:14000"));
    QCOMPARE(dialog.chosenProfile(), profile("Lab", "lab.example.org", 14000));

    loginForm(dialog)._cmbProfile->setCurrentIndex(1);
    // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the test
    // emits it to make the dialog show the address of the picked profile.
    emit loginForm(dialog)._cmbProfile->activated(1);
    QCOMPARE(loginForm(dialog)._leAddress->text(),
             serviceAddressText(QStringLiteral(KV_DEFAULT_SERVICE_HOST), 13000));
    // An address that names no service keeps OK disabled.
    logIn(dialog, QStringLiteral("ada"), QStringLiteral("pw"));
    QVERIFY(loginForm(dialog).okButton->isEnabled());
    // The port 99999 is above 65535. Name and password are already filled in and OK was enabled a
    // line earlier, so the address alone must disable it.
    loginForm(dialog)._leAddress->setText(QStringLiteral("lab.example.org:99999"));
    QVERIFY(!loginForm(dialog).okButton->isEnabled());
    QVERIFY(!dialog.chosenProfile());
}

void TestRememberedChoices::profilesAreBounded()
{
    const QString file = _config->filePath(QStringLiteral("settings.ini"));
    auto remembered = choices();
    LoginDialog dialog(nullptr);
    remembered->restoreProfiles(dialog, Settings(file));
    logIn(dialog, QStringLiteral("ada"), QStringLiteral("pw"));
    // Saves five profiles more than the list may hold, besides the default one. With a limit of 8,
    // for example, the names would run from "Site 0" to "Site 12", 8 entries would remain, and
    // "Site 12" would be preselected.
    for (int i = 0; i < RememberedChoices::MAX_PROFILES + 5; ++i) {
        loginForm(dialog)._cmbProfile->setEditText(QStringLiteral("Site %1").arg(i));
        loginForm(dialog)._leAddress->setText(QStringLiteral("site%1.example.org").arg(i));
        remembered->saveLogin(dialog, QString());
    }
    LoginDialog next(nullptr);
    remembered->restoreProfiles(next, Settings(file));
    QCOMPARE(loginForm(next)._cmbProfile->count(), RememberedChoices::MAX_PROFILES);
    QCOMPARE(loginForm(next)._cmbProfile->currentText(),
             QStringLiteral("Site %1").arg(RememberedChoices::MAX_PROFILES + 4));
}

void TestRememberedChoices::environmentFixesTheService()
{
    const QString file = _config->filePath(QStringLiteral("settings.ini"));
    {
        // Saves "Lab" while the environment is still clear, so that there is a remembered profile
        // which the fixed service could wrongly replace.
        LoginDialog dialog(nullptr);
        auto remembered = choices();
        remembered->restoreProfiles(dialog, Settings(file));
        loginForm(dialog)._cmbProfile->setEditText(QStringLiteral("Lab"));
        loginForm(dialog)._leAddress->setText(QStringLiteral("lab.example.org"));
        logIn(dialog, QStringLiteral("ada"), QStringLiteral("pw"));
        remembered->saveLogin(dialog, QString());
    }
    qputenv(Settings::SERVICE_HOST_ENV, "127.0.0.1");
    qputenv(Settings::SERVICE_PORT_ENV, "40123");
    LoginDialog dialog(nullptr);
    auto remembered = choices();
    remembered->restoreProfiles(dialog, Settings(file));
    QVERIFY(dialog.isServiceFixed());
    // Only the service from the environment is offered; the remembered "Lab" does not appear
    // beside it.
    QCOMPARE(loginForm(dialog)._cmbProfile->count(), 1);
    QCOMPARE(loginForm(dialog)._leAddress->text(), QStringLiteral("127.0.0.1:40123"));
    QCOMPARE(dialog.serviceEndpoint(), QStringLiteral("127.0.0.1:40123"));
    QVERIFY(!loginForm(dialog)._leAddress->isEnabled());
    QVERIFY(!loginForm(dialog)._cmbProfile->isEnabled());
    // The tooltip names the variable, which tells the user why the address cannot be edited.
    QVERIFY(loginForm(dialog)._leAddress->toolTip().contains(
        QLatin1String(Settings::SERVICE_HOST_ENV)));
    // A scripted run leaves the remembered profiles alone.
    logIn(dialog, QStringLiteral("ada"), QStringLiteral("pw"));
    remembered->saveLogin(dialog, QString());
    qunsetenv(Settings::SERVICE_HOST_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    // The same RememberedChoices object is used, built while the variables were set. They must
    // therefore count at the time of restoring and not be kept from its construction.
    LoginDialog later(nullptr);
    remembered->restoreProfiles(later, Settings(file));
    QCOMPARE(loginForm(later)._cmbProfile->currentText(), QStringLiteral("Lab"));
}

void TestRememberedChoices::passwordKeptOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QStringList>("calls");
    // The lists are compared whole, so a surplus read or write fails the test as well. Without the
    // tick the entry is removed even though nothing was stored before.
    QTest::newRow("remembered") << true << QStringList{"write ada@relay.example:13000"};
    QTest::newRow("not remembered: forgotten")
        << false << QStringList{"remove ada@relay.example:13000"};
}

// The keychain through its stand-in: the password goes to the store under the
// account and service, never into the settings file.
void TestRememberedChoices::passwordKeptOnlyWhenAsked()
{
    QFETCH(bool, remember);
    QFETCH(QStringList, calls);
    auto remembered = choices();
    LoginDialog dialog(nullptr);
    // Sets the service directly, without restoreProfiles, because the host and port become part of
    // the key in the store.
    dialog.setServiceEndpoint(QStringLiteral("relay.example:13000"));
    remembered->restoreLogin(dialog, {});
    QVERIFY(loginForm(dialog)._chkRememberPassword->isVisibleTo(&dialog));
    logIn(dialog, QStringLiteral(" Ada "), QStringLiteral("S3cret-pass"));
    loginForm(dialog)._chkRememberPassword->setChecked(remember);
    remembered->saveLogin(dialog, QString());
    remembered->sync();
    QCOMPARE(_store->calls, calls);
    QCOMPARE(_store->entries.value(QStringLiteral("ada@relay.example:13000")),
             remember ? QStringLiteral("S3cret-pass") : QString());
    QFile file(_config->filePath(QStringLiteral("settings.ini")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the file, so the password would be found under whatever key it had
    // been written.
    QVERIFY(!file.readAll().contains("S3cret-pass"));
}

void TestRememberedChoices::rememberedPasswordAtStart_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("filled in, the user presses OK") << false;
    QTest::newRow("logs in by itself") << true;
}

void TestRememberedChoices::rememberedPasswordAtStart()
{
    QFETCH(bool, automatic);
    {
        // The first run only has to leave the ticked boxes in the settings file. Its store
        // disappears with it, which is why the second run inserts the password again.
        auto remembered = choices();
        LoginDialog dialog(nullptr);
        dialog.setServiceEndpoint(QStringLiteral("relay.example:13000"));
        logIn(dialog, QStringLiteral("ada"), QStringLiteral("S3cret-pass"));
        // Logging in by itself needs the password remembered.
        QVERIFY(!loginForm(dialog)._chkAutoLogin->isEnabled());
        loginForm(dialog)._chkRememberPassword->setChecked(true);
        QVERIFY(loginForm(dialog)._chkAutoLogin->isEnabled());
        loginForm(dialog)._chkAutoLogin->setChecked(automatic);
        remembered->saveLogin(dialog, QString());
    }
    auto remembered = choices();
    _store->entries.insert(QStringLiteral("ada@relay.example:13000"),
                           QStringLiteral("S3cret-pass"));
    LoginDialog dialog(nullptr);
    dialog.setServiceEndpoint(QStringLiteral("relay.example:13000"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Both spies must exist before restoreLogin, which sets off the change of the password field
    // and possibly the login.
    QSignalSpy typed(loginForm(dialog)._lePassword, &QLineEdit::textChanged);
    remembered->restoreLogin(dialog, {});
    QVERIFY(dialog.remembersPassword());
    QCOMPARE(dialog.logsInAutomatically(), automatic);
    // The read is requested at once, while its answer arrives later through the event loop.
    // Inserting into entries directly is not recorded as a call.
    QCOMPARE(_store->calls, QStringList{"read ada@relay.example:13000"});
    // wait counts only signals that arrive while it runs, so this also requires that the password
    // is not filled in during restoreLogin itself.
    QVERIFY(typed.wait(2000));
    QCOMPARE(dialog.password(), QStringLiteral("S3cret-pass"));
    // Without the automatic login the field is filled but the dialog stays open, giving 0; with it
    // the dialog accepts once by itself.
    QCOMPARE(accepted.size(), automatic ? 1 : 0);

    // Unticking "Remember password" unticks the automatic login too.
    loginForm(dialog)._chkRememberPassword->setChecked(false);
    QVERIFY(!dialog.logsInAutomatically());
}

// Only the choices in the settings file outlast this call: the store, and the password in it, go
// with the local object. Callers must call choices() again before they use _store.
void TestRememberedChoices::saveAutomaticLogin(const QString &password)
{
    auto remembered = choices();
    LoginDialog dialog(nullptr);
    logIn(dialog, QStringLiteral("ada"), password);
    // Ticked first because the automatic login box is enabled only while the password is to be
    // remembered.
    loginForm(dialog)._chkRememberPassword->setChecked(true);
    loginForm(dialog)._chkAutoLogin->setChecked(true);
    remembered->saveLogin(dialog, QString());
}

void TestRememberedChoices::withoutKeychainNothingIsOffered()
{
    // Saves both choices with a keychain present, so the next run has something to ignore when the
    // keychain is missing.
    saveAutomaticLogin(QStringLiteral("pw"));
    auto remembered = choices(false);
    LoginDialog dialog(nullptr);
    remembered->restoreLogin(dialog, {});
    QVERIFY(!loginForm(dialog)._chkRememberPassword->isVisibleTo(&dialog));
    QVERIFY(!loginForm(dialog)._chkAutoLogin->isVisibleTo(&dialog));
    QVERIFY(!dialog.remembersPassword());
    QVERIFY(!dialog.logsInAutomatically());
    // Starting with the session needs no keychain, so its box stays on offer.
    QVERIFY(loginForm(dialog)._chkAutostart->isVisibleTo(&dialog));
    remembered->saveLogin(dialog, QString());
    // Saving must not even ask for a removal when the store is unavailable.
    QVERIFY(_store->calls.isEmpty());
}

void TestRememberedChoices::autostartEntryFollowsTheBox()
{
#ifdef Q_OS_WIN
    QSKIP("a desktop entry of the Linux desktops; Windows has the Run value");
#else
    auto remembered = choices();
    // Built with the same program and name as in choices(), so it refers to the same file as the
    // entry which saveLogin switches on and off.
    const AutostartEntry entry(QStringLiteral("/usr/bin/korvane-vantix"),
                               QStringLiteral("korvane-vantix"));
    // Checked before anything is written: the entry must lie in the temporary folder and not in
    // the autostart folder of whoever runs the tests.
    QVERIFY(entry.filePath().startsWith(_config->root()));
    LoginDialog dialog(nullptr);
    remembered->restoreLogin(dialog, {});
    QVERIFY(!dialog.startsWithSession());
    logIn(dialog, QStringLiteral("ada"), QStringLiteral("pw"));
    loginForm(dialog)._chkAutostart->setChecked(true);
    remembered->saveLogin(dialog, QString());
    QVERIFY(entry.isEnabled());
    QFile file(entry.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    // The line breaks on both sides make this match a whole line. The path is quoted, and the
    // argument stands outside the quotes.
    QVERIFY(text.contains("\nExec=\"/usr/bin/korvane-vantix\" --minimised\n"));
    file.close();

    LoginDialog next(nullptr);
    remembered->restoreLogin(next, {});
    QVERIFY(next.startsWithSession());
    logIn(next, QStringLiteral("ada"), QStringLiteral("pw"));
    loginForm(next)._chkAutostart->setChecked(false);
    remembered->saveLogin(next, QString());
    QVERIFY(!entry.isEnabled());
    // Switching off deletes the file; an entry merely marked as disabled would fail here.
    QVERIFY(!QFile::exists(entry.filePath()));
#endif
}

void TestRememberedChoices::autostartEntryStartsThroughGLib_data()
{
    QTest::addColumn<QString>("folder"); // of the program, in a temporary folder
    // Each row holds characters with a meaning of their own in the Exec line, which must be
    // escaped to come through unchanged. Here the quotes could end the quoted path too early.
    QTest::newRow("spaces and quotes") << QStringLiteral("my \"apps\" 'x'");
    // A percent sign starts a field code in an Exec line, so "%u" would be replaced or dropped
    // unless the sign is doubled.
    QTest::newRow("percent signs") << QStringLiteral("100% %u %%");
    // Backslashes are unescaped twice, once as a string value and once inside the quotes, so
    // single, double and final ones are all tried.
    QTest::newRow("backslashes") << QStringLiteral("a\\b\\\\c\\");
    QTest::newRow("dollar and backtick") << QStringLiteral("$HOME `id` ${x}");
    QTest::newRow("non-ASCII letters") << QStringLiteral("Bj\u00f8rn \u00c6r\u00f8 \u65e5\u672c");
    QTest::newRow("all of them") << QStringLiteral("a \"b\" 10% c\\d $e `f` \u00f8");
}

// The entry as the desktop reads it: GLib's own parser starts the program at
// its very path (gio launch), and the validator finds nothing to fault.
void TestRememberedChoices::autostartEntryStartsThroughGLib()
{
#ifdef Q_OS_WIN
    QSKIP("a desktop entry of the Linux desktops; Windows has the Run value");
#else
    QFETCH(QString, folder);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("no gio here (libglib2.0-bin)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString program = dir.filePath(folder + QStringLiteral("/pr\u00f8gram"));
    const QString argumentsFile = dir.filePath(QStringLiteral("arguments"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The program is a small shell script that writes its own path and then each argument, one per
    // line, into the file named by the variable. That shows exactly what the launcher passed.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$KV_ARGUMENTS_FILE\"\n");
    script.close();
    // A newly written file has no execute permission, and without it the launcher could not start
    // the script.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    AutostartEntry entry(program, QStringLiteral("korvane-vantix"));
    QVERIFY(entry.setEnabled(true));
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The validator is optional. Its output must be empty as well as its exit code 0, because it
    // can print warnings and hints and still succeed.
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entry.filePath()});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().isEmpty(),
                 qPrintable(entry.command()));
    }
    QProcess launch;
    // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
    // the current one to keep PATH and the session's settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_ARGUMENTS_FILE"), argumentsFile);
    launch.setProcessEnvironment(environment);
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(gio, {QStringLiteral("launch"), entry.filePath()});
    QVERIFY(launch.waitForFinished());
    QVERIFY2(launch.exitCode() == 0, launch.readAll().constData());
    // Gives an empty text as long as the file does not exist, so the comparison below can simply
    // be repeated.
    const auto arguments = [&argumentsFile] {
        QFile file(argumentsFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // gio may end before the program it started has written its file, so the check is retried
    // until the text matches or time runs out.
    QTRY_COMPARE(arguments(), program + QStringLiteral("\n--minimised\n"));
#endif
}

// A window remembered larger than the screen it comes back on (another
// screen, another scale) is shrunk and moved onto it.
void TestRememberedChoices::windowFitsTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QMainWindow wide;
        // On a screen with 1920x1080 available at 0,0 this is a window at 200,100 of 3840x1380,
        // which reaches past both the right and the bottom edge.
        wide.setGeometry(available.x() + 200, available.y() + 100, available.width() * 2,
                         available.height() + 300);
        choices()->saveWindow(wide);
    }
    QMainWindow window;
    choices()->restoreWindow(window);
    window.show();
    // The size of the window frame is known only once the window is on screen, and frameGeometry
    // includes it. The whole frame, title bar too, must lie within the available area.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(available.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())));
}

// A remembered password that the keychain cannot give: the form says why,
// and a typed password logs in.
void TestRememberedChoices::lockedKeychainSaysSo()
{
    saveAutomaticLogin(QStringLiteral("S3cret-pass"));
    auto remembered = choices();
    // Set before restoreLogin, which asks the store for the password. The refusal comes back
    // later, hence the retried comparison of the message.
    _store->locked = true;
    LoginDialog dialog(nullptr);
    remembered->restoreLogin(dialog, {});
    // A locked keychain leaves the saved choices ticked, unlike a missing one, which hides both
    // boxes.
    QVERIFY(dialog.remembersPassword() && dialog.logsInAutomatically());
    QTRY_COMPARE(dialog.message(), QStringLiteral("The keychain is locked: type the password, or "
                                                  "unlock it and log in again"));
    QVERIFY(dialog.password().isEmpty());
    // Acceptances are counted from here, so the one expected below belongs to the click.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    loginForm(dialog)._lePassword->setText(QStringLiteral("S3cret-pass"));
    QVERIFY(loginForm(dialog).okButton->isEnabled());
    QTest::mouseClick(loginForm(dialog).okButton, Qt::LeftButton);
    QCOMPARE(accepted.size(), 1);
}

// A window saved wider and taller than the screen it opens on comes back
// within the screen's room.
void TestRememberedChoices::savedWindowFitsTheScreen()
{
    QMainWindow saved;
    const QSize room = saved.screen()->availableGeometry().size();
    // On a screen with 1920x1080 available this asks for 2520x1480. The window is shown before it
    // is saved, whereas windowFitsTheScreen saves one that was never shown.
    saved.resize(room + QSize(600, 400));
    saved.show();
    choices()->saveWindow(saved);
    QMainWindow restored;
    choices()->restoreWindow(restored);
    // Compares the size without the frame and without showing the window, so restoreWindow itself
    // must have reduced it.
    QVERIFY2(restored.width() <= room.width() && restored.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(restored.width()).arg(restored.height())));
}

// Widths saved where the headers were short (another language) grow to
// this language's headers; wider ones stay as saved.
void TestRememberedChoices::savedColumnsFitTheHeaders()
{
    QWidget saved;
    auto *view = new QTreeView(&saved);
    // Both views get the same object name, since the second plays the same table in a later run.
    view->setObjectName(QStringLiteral("_tvTraffic"));
    QStandardItemModel shortHeaders(0, 2);
    shortHeaders.setHorizontalHeaderLabels({QStringLiteral("Rate"), QStringLiteral("Port")});
    view->setModel(&shortHeaders);
    // Column 0 is made just wide enough for "Rate", too narrow for the longer header of the second
    // view. Column 1 gets 400, more than either header needs.
    view->header()->resizeSection(0, view->header()->sectionSizeHint(0));
    view->header()->resizeSection(1, 400);
    choices()->saveTables(saved);

    QWidget restored;
    auto *next = new QTreeView(&restored);
    next->setObjectName(QStringLiteral("_tvTraffic"));
    QStandardItemModel longHeaders(0, 2);
    longHeaders.setHorizontalHeaderLabels(
        {QStringLiteral("Rate der letzten 5 Sekunden"), QStringLiteral("UDP-Port")});
    // The model must be set before restoring: a header has no columns, and so no widths to set,
    // until then.
    next->setModel(&longHeaders);
    choices()->restoreTables(restored);
    QVERIFY(next->header()->sectionSize(0) >= next->header()->sectionSizeHint(0));
    QCOMPARE(next->header()->sectionSize(1), 400);
}

// The first run's profile is saved by its untranslated name: a run in
// another language shows it in that language.
void TestRememberedChoices::firstProfileFollowsTheLanguage()
{
    const QString file = _config->filePath(QStringLiteral("settings.ini"));
    {
        QTranslator german;
        QVERIFY(german.load(QStringLiteral(":/i18n/korvane-vantix_de.qm")));
        // Installed before the dialog and the profiles are made, so that the first profile is
        // named in German from the start.
        QCoreApplication::installTranslator(&german);
        LoginDialog dialog(nullptr);
        auto remembered = choices();
        remembered->restoreProfiles(dialog, Settings(file));
        QCOMPARE(loginForm(dialog)._cmbProfile->currentText(), QStringLiteral("Standard"));
        logIn(dialog, QStringLiteral("ada"), QStringLiteral("pw"));
        remembered->saveLogin(dialog, QString());
        remembered->sync();
        QCoreApplication::removeTranslator(&german);
    }
    LoginDialog dialog(nullptr);
    choices()->restoreProfiles(dialog, Settings(file));
    // Had the displayed name been saved, this English run would offer "Standard", alone or beside
    // "Default". One entry with the English name shows that the untranslated name was stored.
    QCOMPARE(loginForm(dialog)._cmbProfile->count(), 1);
    QCOMPARE(loginForm(dialog)._cmbProfile->currentText(), QStringLiteral("Default"));
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(TestRememberedChoices)
#include "tst_rememberedchoices.moc"
