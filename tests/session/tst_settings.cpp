/*
 * Checks where Settings takes its values from: the environment first, then the ini file, then
 * built-in defaults. Numbers out of range or unreadable give way to the default, and a file that
 * another user owns or may write to is not used. The environment belongs to the whole process, so
 * it is cleared around every test. Tests that need a file write it anew under one name in a shared
 * temporary directory.
 */
#include "FileMode.h"
#include "Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup by these names around every test function, and around every
    // row of a table.
    void init();
    void cleanup();
    void defaults();
    void fromFile();
    void environmentWins();
    void badSecondsFallBack_data();
    void badSecondsFallBack();
    void badPortFallsBack_data();
    void badPortFallsBack();
    void untrustedFileIsNotRead_data();
    void untrustedFileIsNotRead();

private:
    void unsetEnvironment();
    QString writeFile(const QMap<QString, QString> &values);

    // Lives as long as the test object and is deleted with its contents. No test creates
    // missing.ini in it, which stands for a file that does not exist.
    QTemporaryDir _dir;
};

// A variable that a test sets but this list lacks would leak into the tests after it.
void TestSettings::unsetEnvironment()
{
    for (const char *name : {Settings::SERVICE_HOST_ENV, Settings::SERVICE_PORT_ENV,
                             Settings::DOWNLOAD_ADDRESS_ENV, Settings::TELEMETRY_SERVER_ENV})
        qunsetenv(name);
}

void TestSettings::init()
{
    // Also removes what the shell that started the tests may have set, which would otherwise break
    // defaults().
    unsetEnvironment();
}

void TestSettings::cleanup()
{
    // Runs even when a failed check has left the test early, so its variables do not outlive it.
    unsetEnvironment();
}

QString TestSettings::writeFile(const QMap<QString, QString> &values)
{
    const QString path = _dir.filePath(QStringLiteral("settings.ini"));
    // QSettings would add to an existing file, so keys from an earlier test would survive. A new
    // file also sheds the mode or owner that an earlier row gave it.
    QFile::remove(path);
    QSettings file(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.setValue(it.key(), it.value());
    file.sync();
    return path;
}

void TestSettings::defaults()
{
    const Settings settings(_dir.filePath(QStringLiteral("missing.ini")));
    // QStringLiteral takes only a literal, so the macro must expand to a quoted string.
    QCOMPARE(settings.serviceHost(), QStringLiteral(KV_DEFAULT_SERVICE_HOST));
    QCOMPARE(settings.servicePort(), uint16_t(13000));
    QCOMPARE(settings.downloadAddress(), QStringLiteral(KV_DEFAULT_DOWNLOAD_ADDRESS));
    QVERIFY(settings.telemetryServerProgram().isEmpty());
    QCOMPARE(settings.silenceThresholdMs(), 5000);
    QCOMPARE(settings.connectTimeoutMs(), 10000);
    QVERIFY(!settings.serviceFromEnvironment());
}

void TestSettings::fromFile()
{
    const Settings settings(writeFile({{Settings::SERVICE_HOST_KEY, "relay.example.org"},
                                       {Settings::SERVICE_PORT_KEY, "14000"},
                                       {Settings::DOWNLOAD_ADDRESS_KEY, "https://dl.example.org"},
                                       {Settings::TELEMETRY_SERVER_KEY, "/opt/q7/server"},
                                       {Settings::SILENCE_THRESHOLD_KEY, "12.5"},
                                       {Settings::CONNECT_TIMEOUT_KEY, "2.5"}}));
    QCOMPARE(settings.serviceHost(), QStringLiteral("relay.example.org"));
    QCOMPARE(settings.servicePort(), uint16_t(14000));
    QCOMPARE(settings.downloadAddress(), QStringLiteral("https://dl.example.org"));
    QCOMPARE(settings.telemetryServerProgram(), QStringLiteral("/opt/q7/server"));
    // The file holds seconds, with fractions allowed, and the getter gives milliseconds: 12.5
    // becomes 12500.
    QCOMPARE(settings.silenceThresholdMs(), 12500);
    QCOMPARE(settings.connectTimeoutMs(), 2500);
    QVERIFY(!settings.serviceFromEnvironment());
}

void TestSettings::badSecondsFallBack_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-3";
    QTest::newRow("text") << "soon";
    // A day has 86400 seconds, so 90000 lies beyond it.
    QTest::newRow("over a day") << "90000";
}

void TestSettings::badSecondsFallBack()
{
    QFETCH(QString, seconds);
    const Settings settings(writeFile(
        {{Settings::SILENCE_THRESHOLD_KEY, seconds}, {Settings::CONNECT_TIMEOUT_KEY, seconds}}));
    // Both keys hold the same bad text, yet each falls back to its own default.
    QCOMPARE(settings.silenceThresholdMs(), 5000);
    QCOMPARE(settings.connectTimeoutMs(), 10000);
}

void TestSettings::environmentWins()
{
    // The download address is left out, so its variable is tested against the default while the
    // other three are tested against the file.
    const QString path = writeFile({{Settings::SERVICE_HOST_KEY, "relay.example.org"},
                                    {Settings::SERVICE_PORT_KEY, "14000"},
                                    {Settings::TELEMETRY_SERVER_KEY, "/opt/q7/server"}});
    qputenv(Settings::SERVICE_HOST_ENV, "127.0.0.1");
    qputenv(Settings::SERVICE_PORT_ENV, "40123");
    qputenv(Settings::DOWNLOAD_ADDRESS_ENV, "https://env.example.org");
    qputenv(Settings::TELEMETRY_SERVER_ENV, "/tmp/stand-in");
    const Settings settings(path);
    QCOMPARE(settings.serviceHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.servicePort(), uint16_t(40123));
    QCOMPARE(settings.downloadAddress(), QStringLiteral("https://env.example.org"));
    QCOMPARE(settings.telemetryServerProgram(), QStringLiteral("/tmp/stand-in"));
    QVERIFY(settings.serviceFromEnvironment());
    // The port alone is enough to fix the service.
    qunsetenv(Settings::SERVICE_HOST_ENV);
    QVERIFY(Settings(path).serviceFromEnvironment());
}

void TestSettings::badPortFallsBack_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("zero") << "0";
    // One more than a 16-bit port can hold. A plain cast would turn it into 0, and the -5 below
    // into 65531.
    QTest::newRow("too large") << "65536";
    QTest::newRow("negative") << "-5";
    QTest::newRow("text") << "http";
    QTest::newRow("empty") << "";
}

void TestSettings::badPortFallsBack()
{
    QFETCH(QString, port);
    qputenv(Settings::SERVICE_PORT_ENV, port.toLatin1());
    QCOMPARE(Settings(_dir.filePath(QStringLiteral("missing.ini"))).servicePort(), uint16_t(13000));
}

// A file that another user could have written names no program to start.
void TestSettings::untrustedFileIsNotRead_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("givenAway");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the user's own") << 0600 << false << "";
    QTest::newRow("writable by all") << 0666 << false << "other users may write to it";
    QTest::newRow("writable by the group") << 0660 << false << "other users may write to it";
    // Mode 0644 lets nobody but the owner write, so the refusal can only come from the owner.
    QTest::newRow("another user's") << 0644 << true << "belongs to another user";
}

void TestSettings::untrustedFileIsNotRead()
{
    QFETCH(int, mode);
    QFETCH(bool, givenAway);
    QFETCH(QString, refusal);
    const QString path = writeFile({{Settings::TELEMETRY_SERVER_KEY, "/tmp/planted"}});
    const test::FileMode::Result made = test::FileMode::set(path, mode, givenAway);
    // Giving a file to another user normally takes root, so the row is skipped where that cannot
    // be done. Other failures are caught by the next check.
    if (made == test::FileMode::NotPossible)
        QSKIP(test::FileMode::SKIP_REASON);
    QCOMPARE(made, test::FileMode::Done);
    const Settings settings(path);
    // Every string contains the empty one, so this proves nothing for the user's own file. The
    // next line makes up for it by requiring that both are empty or neither is.
    QVERIFY2(settings.refusal().contains(refusal), qPrintable(settings.refusal()));
    QCOMPARE(settings.refusal().isEmpty(), refusal.isEmpty());
    QCOMPARE(settings.telemetryServerProgram(),
             refusal.isEmpty() ? QStringLiteral("/tmp/planted") : QString());
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
