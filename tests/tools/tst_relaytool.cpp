/*
 * Checks the relay tool's parts inside the test process, without a service. Option tests call
 * parseRelayOptions() with a made-up command line, environment and set of defaults and look at the
 * options or at the message that refuses them; password and configuration files are written to
 * temporary folders first. Tests of parts that follow a Session give it an idle front end and emit
 * its signals by hand, as if it were connecting or receiving. Others pass fixed input straight to
 * the code for output lines, notify sockets, the state lock, teams and interfaces.
 */
#include "FileMode.h"
#include "InterfaceChoice.h"
#include "ManualClock.h"
#include "NotifyListener.h"
#include "NotifySocket.h"
#include "OutageAttempts.h"
#include "RelayEnvironment.h"
#include "RelayMetrics.h"
#include "RelayOptions.h"
#include "ServiceNotifier.h"
#include "StateLock.h"
#include "TeamChoice.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kv;

namespace {

RelayDefaults defaults()
{
    RelayDefaults d;
    d.host = QStringLiteral("service.example");
    d.port = 13000;
    d.udpBasePort = 13000;
    d.serverProgram = QStringLiteral("/opt/server");
    return d;
}

// Builds on an empty environment, so variables of the shell that runs the tests do not reach the
// parser. A null password leaves the variable unset, while an empty one that is not null sets it
// to nothing.
QProcessEnvironment environmentWith(const QString &password)
{
    QProcessEnvironment environment;
    if (!password.isNull())
        environment.insert(QLatin1String(PASSWORD_ENV), password);
    return environment;
}

HostInterface host(const QString &name, bool loopback, const QStringList &addresses)
{
    HostInterface result{name, loopback, {}};
    for (const QString &address : addresses)
        result.addresses.append(QHostAddress(address));
    return result;
}

// Order and addresses carry the expectations of interfaceChoice(): the loopback comes first and
// must still not become the default, and eth0 starts with a link-local 169.254 address that is
// passed over for 10.1.2.3.
const QList<HostInterface> HOSTS = {
    host(QStringLiteral("lo"), true, {QStringLiteral("127.0.0.1")}),
    host(QStringLiteral("eth0"), false,
         {QStringLiteral("169.254.3.4"), QStringLiteral("10.1.2.3"), QStringLiteral("10.1.2.9")}),
    host(QStringLiteral("wlan0"), false, {QStringLiteral("192.168.7.5")}),
};

// A session that nobody drives: its state stays LoggedOut.
class IdleFrontEnd : public SessionFrontEnd
{
public:
    void teamChoiceNeeded(const ClusterVector_t &) override {}
    void passwordChangeDemanded(const QString &) override {}
};

SessionConfig manualClockConfig()
{
    SessionConfig config;
    config.clock = std::make_shared<test::ManualClock>();
    return config;
}

// Emits the step by which a session schedules its attempt-th reconnection
// delayMs ahead (its manual clock stands at 0).
void scheduleAttempt(Session &session, int delayMs, int attempt)
{
    // Only the emitted copy changes. The session keeps its own state, so code that asks
    // session.state() afterwards still sees LoggedOut.
    const SessionState before = session.state();
    SessionState state = before;
    state.phase = SessionState::Phase::Reconnecting;
    state.attempt = attempt;
    state.reconnectAt = delayMs;
    emit session.stateChanged(state, before);
}

} // namespace

class TestRelayTool : public QObject
{
    Q_OBJECT

private slots:
    void defaultsApply();
    void passwordSources();
    void refusedCommandLines_data();
    void refusedCommandLines();
    void passwordFileChecks_data();
    void passwordFileChecks();
    void passwordFileContents_data();
    void passwordFileContents();
    void statsBounds_data();
    void statsBounds();
    void configFile();
    void quotedValues_data();
    void quotedValues();
    void configFileEncodings_data();
    void configFileEncodings();
    void lineEnds_data();
    void lineEnds();
    void refusedConfigFiles_data();
    void refusedConfigFiles();
    void untrustedConfigFile_data();
    void untrustedConfigFile();
    void stateAndOutput_data();
    void stateAndOutput();
    void linePriorities_data();
    void linePriorities();
    void journalStreamIsMatched();
    void notifySocketAddresses_data();
    void notifySocketAddresses();
    void serviceNotifierTellsTheManager();
    void attemptsCountWithinAnOutage();
    void stateLockOfAnEarlierLife();
    void watchdogFollowsItsVariables_data();
    void watchdogFollowsItsVariables();
    void metricsFileEndsWithTheFinalState();
    void teamChoice_data();
    void teamChoice();
    void interfaceChoice_data();
    void interfaceChoice();
};

// Gives just the user, the password and a metrics file, so the other fields show what the parser
// fills in.
void TestRelayTool::defaultsApply()
{
    QString message;
    bool help = false;
    // A metrics file needs no --stats: it has an interval of its own.
    const std::optional<RelayOptions> options =
        parseRelayOptions({"kv-relay", "--user", "ada", "--metrics-file", "/run/m.prom"},
                          environmentWith("pw"), defaults(), message, help);
    QVERIFY2(options, qPrintable(message));
    QCOMPARE(options->host, QStringLiteral("service.example"));
    QCOMPARE(options->port, uint16_t(13000));
    QCOMPARE(options->udpBasePort, uint16_t(13000));
    QCOMPARE(options->serverProgram, QStringLiteral("/opt/server"));
    QVERIFY(options->team.isEmpty());
    QVERIFY(options->interfaceName.isEmpty());
    QVERIFY(!options->openServer);
    QCOMPARE(options->statsSeconds, 0.0);
    QCOMPARE(options->metricsFile, QStringLiteral("/run/m.prom"));
    QCOMPARE(options->metricsIntervalMs, DEFAULT_METRICS_INTERVAL_MS);
    QCOMPARE(options->instance, QLatin1String(DEFAULT_INSTANCE));
}

void TestRelayTool::passwordSources()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("pw"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The two bytes c3 a4 are one UTF-8 letter, and the space inside is part of the password. CR
    // LF and a second line show that reading stops at the first line end and drops both of its
    // characters.
    out.write("s3cret p\xc3\xa4ss\r\nsecond line\n");
    // Closing flushes the text, without which the parser could find an empty file.
    out.close();

    QString message;
    bool help = false;
    // The file's first line, without its line end, wins over the environment.
    std::optional<RelayOptions> options =
        parseRelayOptions({"kv-relay", "--user", "ada", "--password-file", file},
                          environmentWith("from-env"), defaults(), message, help);
    QVERIFY2(options, qPrintable(message));
    QCOMPARE(options->password, QStringLiteral("s3cret p\u00e4ss"));

    options = parseRelayOptions({"kv-relay", "--user", "ada"}, environmentWith("from-env"),
                                defaults(), message, help);
    QVERIFY(options);
    QCOMPARE(options->password, QStringLiteral("from-env"));
}

void TestRelayTool::refusedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");

    const QString pw = QStringLiteral("pw");
    QTest::newRow("no user") << QStringList{} << pw << "--user is required";
    // Needs the unset variable: with one set, the same command line would be accepted, as
    // passwordSources() shows.
    QTest::newRow("no password") << QStringList{"--user", "ada"} << QString()
                                 << "no password: give --password-file FILE or set KV_PASSWORD";
    QTest::newRow("password on the command line")
        << QStringList{"--user", "ada", "--password", "pw"} << QString() << "password";
    QTest::newRow("unreadable password file")
        << QStringList{"--user", "ada", "--password-file", "/nonexistent/pw"} << pw
        << "cannot read the password file /nonexistent/pw";
    QTest::newRow("port 0") << QStringList{"--user", "ada", "--port", "0"} << pw << "--port";
    // One above the highest port; cut to 16 bits it would become 0.
    QTest::newRow("port too high")
        << QStringList{"--user", "ada", "--port", "65536"} << pw << "--port";
    QTest::newRow("base port not a number")
        << QStringList{"--user", "ada", "--udp-base-port", "x"} << pw << "--udp-base-port";
    QTest::newRow("stats of zero")
        << QStringList{"--user", "ada", "--stats", "0"} << pw << "--stats";
    QTest::newRow("stats above a day")
        << QStringList{"--user", "ada", "--stats", "100000"} << pw << "at most 86400";
    // nan is neither below nor above any bound, so a check that only looks for values out of range
    // would let it through.
    QTest::newRow("stats not a number")
        << QStringList{"--user", "ada", "--stats", "nan"} << pw << "at least 0.1";
    QTest::newRow("stats infinite")
        << QStringList{"--user", "ada", "--stats", "inf"} << pw << "at least 0.1";
    QTest::newRow("stats below the floor")
        << QStringList{"--user", "ada", "--stats", "0.0004"} << pw << "at least 0.1";
    QTest::newRow("stray argument")
        << QStringList{"--user", "ada", "extra"} << pw << "unexpected argument: extra";
    // There is no --user either, so the unreadable file has to be reported ahead of the missing
    // user.
    QTest::newRow("missing config file")
        << QStringList{"--config", "/nonexistent/relay.conf"} << pw
        << "cannot read the configuration file /nonexistent/relay.conf";
    QTest::newRow("host with a space") << QStringList{"--user", "ada", "--host", "service example"}
                                       << pw << "--host \"service example\" has a space in it";
    QTest::newRow("empty instance")
        << QStringList{"--user", "ada", "--instance", ""} << pw << "--instance needs a name";
}

void TestRelayTool::refusedCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, password);
    QFETCH(QString, reason);

    QString message;
    // Starts as true so that the test sees the parser clear it: a refused command line is not a
    // request for help.
    bool help = true;
    const std::optional<RelayOptions> options = parseRelayOptions(
        QStringList{"kv-relay"} + arguments, environmentWith(password), defaults(), message, help);
    QVERIFY(!options);
    QVERIFY(!help);
    QVERIFY2(message.contains(reason), qPrintable(message));
}

// The limits themselves are allowed: 0.1 s, and 86400 s, which is a day of 24 * 3600.
// refusedCommandLines_data() holds values beyond them.
void TestRelayTool::statsBounds_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("seconds");
    QTest::newRow("the floor") << "0.1" << 0.1;
    QTest::newRow("a minute") << "60" << 60.0;
    QTest::newRow("the cap") << "86400" << 86400.0;
}

void TestRelayTool::statsBounds()
{
    QFETCH(QString, value);
    QFETCH(double, seconds);
    QString message;
    bool help = false;
    const std::optional<RelayOptions> options =
        parseRelayOptions({"kv-relay", "--user", "ada", "--stats", value}, environmentWith("pw"),
                          defaults(), message, help);
    QVERIFY2(options, qPrintable(message));
    QCOMPARE(options->statsSeconds, seconds);
}

// Each kind of password file: read with or without a warning, or refused at
// once (a FIFO and a device are never waited on, a huge file never read).
void TestRelayTool::passwordFileChecks_data()
{
    // kind is an octal mode, a path starting with a slash, or one of the words that
    // passwordFileChecks() tests for. An empty refusal means the file is read, an empty warning
    // that it is read quietly.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("warning");
    QTest::newRow("private") << "0600"
                             << ""
                             << "";
    QTest::newRow("readable by all") << "0644"
                                     << ""
                                     << "may be read by other users";
    QTest::newRow("link to another user's file") << "foreign link"
                                                 << ""
                                                 << "is a link to another user's file";
    QTest::newRow("200 MB") << "huge"
                            << "larger than 4096 bytes"
                            << "";
    QTest::newRow("FIFO") << "fifo"
                          << "not a plain file"
                          << "";
    QTest::newRow("device") << "/dev/zero"
                            << "not a plain file"
                            << "";
}

// Creates the kind of file a row names, has the parser read it and checks that it was refused,
// accepted with one warning or accepted quietly. The environment holds no password, so an accepted
// one can only come from the file.
void TestRelayTool::passwordFileChecks()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("pw"));
    const QString target = dir.filePath(QStringLiteral("target"));
    // For the link row the secret goes into target, and path becomes the link to it further down.
    QFile file(kind == QLatin1String("foreign link") ? target : path);
    if (kind == QLatin1String("fifo")) {
        // Nobody ever writes to this FIFO, so a parser that opened it in the ordinary way would
        // wait and the test would hang instead of failing.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind.startsWith(QLatin1Char('/'))) {
        path = kind;
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("secret\n"), qint64(7));
        if (kind == QLatin1String("huge"))
            QVERIFY(file.resize(200 * 1024 * 1024)); // sparse: no disk used
        file.close();
        // Set explicitly, since the mode of a new file depends on the umask. Only 0644 opens the
        // file to group and others; the other kinds get 0600.
        QVERIFY(file.setPermissions(kind == QLatin1String("0644")
                                        ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther
                                        : QFile::ReadOwner | QFile::WriteOwner));
    }
    if (kind == QLatin1String("foreign link")) {
        // Giving a file to another user usually takes privileges the test may lack; the row is
        // then skipped, while a failure of another sort is reported by the comparison.
        const test::FileMode::Result made = test::FileMode::set(target, 0600, true);
        if (made == test::FileMode::NotPossible)
            QSKIP(test::FileMode::SKIP_REASON);
        QCOMPARE(made, test::FileMode::Done);
        QVERIFY(QFile::link(target, path));
    }

    QString message;
    bool help = false;
    const std::optional<RelayOptions> options =
        parseRelayOptions({"kv-relay", "--user", "ada", "--password-file", path},
                          environmentWith(QString()), defaults(), message, help);
    QCOMPARE(bool(options), refusal.isEmpty());
    if (!options) {
        QVERIFY2(message.contains(QStringLiteral("cannot read the password file")) &&
                     message.contains(refusal),
                 qPrintable(message));
        return;
    }
    QCOMPARE(options->password, QStringLiteral("secret"));
    // One warning at the most, so an unexpected second one fails too; the size check also makes
    // first() valid below.
    QCOMPARE(options->warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(options->warnings.first().contains(warning),
                 qPrintable(options->warnings.first()));
}

void TestRelayTool::passwordFileContents_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("password"); // empty: refused
    QTest::addColumn<QString>("reason");
    QTest::newRow("CR LF") << QByteArray("se cret\r\n") << "se cret"
                           << "";
    QTest::newRow("CR alone") << QByteArray("secret\rold") << "secret"
                              << "";
    QTest::newRow("non-ASCII letters") << QByteArray("p\xc3\xa5ss\n") << "p\u00e5ss"
                                       << "";
    // The length 9 is needed because the conversion from a plain literal stops at the NUL: six
    // letters, the NUL, x and the line end. The message counts from 1, so the NUL is byte 7.
    QTest::newRow("NUL byte") << QByteArray("secret\0x\n", 9) << ""
                              << "its first line holds a NUL byte (byte 7)";
    // e9 opens a three-byte UTF-8 sequence, but the t after it cannot continue one.
    QTest::newRow("not UTF-8") << QByteArray("secr\xe9t\n") << ""
                               << "its first line is not valid UTF-8";
    QTest::newRow("trailing space") << QByteArray("secret \n") << ""
                                    << "its first line ends in a space or tab";
    QTest::newRow("trailing tab") << QByteArray("secret\t") << ""
                                  << "its first line ends in a space or tab";
}

// A password the service could never accept as meant is refused with the
// reason, never shown.
void TestRelayTool::passwordFileContents()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QString message;
    bool help = false;
    const std::optional<RelayOptions> options =
        parseRelayOptions({"kv-relay", "--user", "ada", "--password-file", path},
                          environmentWith(QString()), defaults(), message, help);
    QCOMPARE(bool(options), !password.isEmpty());
    if (options) {
        QCOMPARE(options->password, password);
        return;
    }
    // The whole message is compared, which leaves no room for the password in it. arg() with two
    // values fills both places in one pass, so a percent sign in the path does no harm.
    QCOMPARE(message, QStringLiteral("the password file %1: %2").arg(path, reason));
}

namespace {

// A configuration file with the given text in a temporary folder.
QString writeConfig(const QTemporaryDir &dir, const QByteArray &text)
{
    // The name matters to the tests: many expected messages hold relay.conf and a line number, and
    // configFile() expects the instance name relay to be taken from it.
    const QString path = dir.filePath(QStringLiteral("relay.conf"));
    QFile file(path);
    // A short write counts as a failure and gives a null path. On success the QFile closes on
    // return, so the text is complete before the parser opens it.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

// The options read from a configuration file of the given text alone.
std::optional<RelayOptions> optionsOfConfig(const QByteArray &text, QString &message)
{
    QTemporaryDir dir;
    const QString config = writeConfig(dir, text);
    bool help = false;
    return parseRelayOptions({"kv-relay", "--config", config}, environmentWith("pw"), defaults(),
                             message, help);
}

} // namespace

// The values in the file differ from what defaults() or an option left out would give, so a
// setting read from the wrong place shows. port and team are given in the file and on the command
// line.
void TestRelayTool::configFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config =
        writeConfig(dir, "host=file.example\nport=14000\nuser=ada\nteam=Red\ninterface=eth0\n"
                         "udp-base-port=15000\nopen-server=true\nserver-program=/opt/other\n"
                         "stats=5\nmetrics-file=/var/lib/m.prom\n");
    QVERIFY(!config.isEmpty());
    QString message;
    bool help = false;
    // The command line wins over the file, the file over the defaults.
    const std::optional<RelayOptions> options =
        parseRelayOptions({"kv-relay", "--config", config, "--port", "14001", "--team", "Blue"},
                          environmentWith("pw"), defaults(), message, help);
    QVERIFY2(options, qPrintable(message));
    QCOMPARE(options->host, QStringLiteral("file.example"));
    QCOMPARE(options->port, uint16_t(14001));
    QCOMPARE(options->user, QStringLiteral("ada"));
    QCOMPARE(options->team, QStringLiteral("Blue"));
    QCOMPARE(options->interfaceName, QStringLiteral("eth0"));
    QCOMPARE(options->udpBasePort, uint16_t(15000));
    QVERIFY(options->openServer);
    QCOMPARE(options->serverProgram, QStringLiteral("/opt/other"));
    QCOMPARE(options->statsSeconds, 5.0);
    QCOMPARE(options->metricsFile, QStringLiteral("/var/lib/m.prom"));
    // The 5 s of stats set the pace of the metrics file too: 5 * 1000 ms in place of the default
    // interval that defaultsApply() sees.
    QCOMPARE(options->metricsIntervalMs, 5000);
    // The file's name names the instance, unless --instance does.
    QCOMPARE(options->instance, QStringLiteral("relay"));
    QCOMPARE(parseRelayOptions({"kv-relay", "--config", config, "--instance", "blue"},
                               environmentWith("pw"), defaults(), message, help)
                 ->instance,
             QStringLiteral("blue"));
}

void TestRelayTool::quotedValues_data()
{
    // The raw strings show the bytes as they stand in the file. A backslash is special only in a
    // run right before a double quote: each pair in the run gives one backslash, and one left over
    // makes the quote part of the value. Elsewhere backslashes are kept as written.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("team");
    QTest::newRow("comma and quotes") << QByteArray(R"("Red, \"North\"")") << R"(Red, "North")";
    QTest::newRow("Windows path") << QByteArray(R"("C:\Program Files\korvane\q7.exe")")
                                  << R"(C:\Program Files\korvane\q7.exe)";
    QTest::newRow("network path") << QByteArray(R"("\\host\share\q7.exe")")
                                  << R"(\\host\share\q7.exe)";
    // Two backslashes before the closing quote give one, and the quote still closes the value.
    QTest::newRow("backslash at the end") << QByteArray(R"("C:\Temp\\")") << R"(C:\Temp\)";
    // Three backslashes before a quote: the pair gives one, the third makes the quote literal, and
    // the value goes on to b.
    QTest::newRow("backslash before a quote") << QByteArray(R"("a\\\"b")") << R"(a\"b)";
    QTest::newRow("empty") << QByteArray(R"("")") << QString();
}

void TestRelayTool::quotedValues()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, team);
    QString message;
    // The text around the value is part of the test: comments with # and ;, blanks around an
    // equals sign, a [General] header and mixed line ends are all accepted. Another section name
    // is refused, as the last row of refusedConfigFiles_data() shows.
    const std::optional<RelayOptions> options = optionsOfConfig(
        "# relay\n[General]\nuser = ada\n\n; the team\nteam=" + value + "\r\n", message);
    QVERIFY2(options, qPrintable(message));
    QCOMPARE(options->user, QStringLiteral("ada"));
    QCOMPARE(options->team, team);
}

// As Windows editors and PowerShell write them: with a byte order mark, CR LF.
void TestRelayTool::configFileEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("\uFEFFuser=j\u00F6rg\r\nteam=\"S\u00FCd\"\r\n");
    QByteArray utf16le;
    QByteArray utf16be;
    // The units are split by hand, so the two UTF-16 rows do not depend on the byte order of the
    // machine. The mark U+FEFF at the start of text becomes ff fe in utf16le and fe ff in utf16be.
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff);
        const char high = char(c.unicode() >> 8);
        utf16le.append(low).append(high);
        utf16be.append(high).append(low);
    }
    QTest::newRow("UTF-8") << text.mid(1).toUtf8();
    QTest::newRow("UTF-8 with BOM") << text.toUtf8();
    QTest::newRow("UTF-16 LE with BOM") << utf16le;
    QTest::newRow("UTF-16 BE with BOM") << utf16be;
}

void TestRelayTool::configFileEncodings()
{
    QFETCH(QByteArray, bytes);
    QString message;
    const std::optional<RelayOptions> options = optionsOfConfig(bytes, message);
    QVERIFY2(options, qPrintable(message));
    // user is the first key, so a mark left in place would become part of its name and make it
    // unknown.
    QCOMPARE(options->user, QStringLiteral("j\u00F6rg"));
    QCOMPARE(options->team, QStringLiteral("S\u00FCd"));
}

void TestRelayTool::lineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("LF") << QByteArray("user=ada\nteam=Red\n");
    QTest::newRow("CR LF") << QByteArray("user=ada\r\nteam=Red\r\n");
    QTest::newRow("CR alone") << QByteArray("user=ada\rteam=Red\r");
    QTest::newRow("mixed, no end") << QByteArray("user=ada\r\n\rteam=Red");
}

void TestRelayTool::lineEnds()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = writeConfig(dir, text);
    QString message;
    bool help = false;
    const std::optional<RelayOptions> options = parseRelayOptions(
        {"kv-relay", "--config", config}, environmentWith("pw"), defaults(), message, help);
    QVERIFY2(options, qPrintable(message));
    QCOMPARE(options->user, QStringLiteral("ada"));
    QCOMPARE(options->team, QStringLiteral("Red"));
}

void TestRelayTool::refusedConfigFiles_data()
{
    // A reason that begins with relay.conf:N: also fixes the line number, where lines count from 1
    // and empty ones are included.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown key") << QByteArray("user=ada\npasword-file=/etc/pw\n")
                                 << "unknown key \"pasword-file\"";
    QTest::newRow("password in the file")
        << QByteArray("user=ada\npassword=pw\n") << "unknown key \"password\"";
    QTest::newRow("open-server not a boolean")
        << QByteArray("user=ada\nopen-server=yes\n") << "open-server needs true or false";
    QTest::newRow("bad port") << QByteArray("user=ada\nport=http\n") << "--port";
    QTest::newRow("unquoted comma") << QByteArray("user=ada\nteam=Red, North\n")
                                    << "the value of \"team\" has a comma; put it in double quotes";
    QTest::newRow("duplicate key") << QByteArray("user=ada\nteam=Red\n\nteam=Blue\n")
                                   << "relay.conf:4: \"team\" is set again (first on line 2)";
    QTest::newRow("value above 4 KiB")
        << QByteArray("user=ada\nteam=" + QByteArray(4097, 'r') + "\n")
        << "relay.conf:2: the value of \"team\" is longer than 4096 characters";
    QTest::newRow("value of 4 KiB, then an error")
        << QByteArray("team=" + QByteArray(4096, 'r') + "\nuser\n")
        << "relay.conf:2: not a KEY=VALUE line";
    // The comment line alone is 1048576 bytes; the nine of the first line take the file above the
    // limit.
    QTest::newRow("file above 1 MiB")
        << QByteArray("user=ada\n" + QByteArray(1024 * 1024, '#')) << "larger than 1048576 bytes";
    QTest::newRow("unclosed quote") << QByteArray("user=\"ada\n") << "has an unclosed quote";
    // The backslash makes the last quote part of the value, so nothing closes it.
    QTest::newRow("closing quote escaped")
        << QByteArray("user=ada\nhost=\"abc\\\"\n")
        << "relay.conf:2: the value of \"host\" has an unclosed quote";
    QTest::newRow("backslash at the end")
        << QByteArray("user=ada\nhost=\"abc\\\n")
        << "relay.conf:2: the value of \"host\" has an unclosed quote";
    // 13 bytes: the mark takes 2, five characters take 10, and the last letter has only one of its
    // two bytes.
    QTest::newRow("UTF-16 cut in half")
        << QByteArray("\xff\xfeu\0s\0e\0r\0=\0a", 13) << "relay.conf: not valid UTF-16";
    QTest::newRow("text after the quotes") << QByteArray("user=ada\nteam=\"Red\" Blue\n")
                                           << "relay.conf:2: the value of \"team\" has text after "
                                              "its closing quote";
    // The length 38 keeps the text after the NUL, where a plain literal would end. The host line
    // has 14 characters before the NUL, which makes it byte 15 of that line, not of the file.
    QTest::newRow("NUL byte") << QByteArray("user=ada\nhost=127.0.0.1\0.evil.example\n", 38)
                              << "relay.conf:2: the line holds a NUL byte (byte 15)";
    // The literal is split because d is a hex digit and would be read as part of the escape; f8
    // occurs nowhere in UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("user=ada\nteam=R\xf8"
                                             "d\n")
                               << "relay.conf:2: the line is not valid UTF-8";
    QTest::newRow("comment after the host")
        << QByteArray("user=ada\nhost=127.0.0.1  # the service\n")
        << "relay.conf:2: host \"127.0.0.1  # the service\" has a # in it; comments go on lines "
           "of their own";
    QTest::newRow("space in the host")
        << QByteArray("user=ada\nhost=\"service example\"\n")
        << "relay.conf:2: host \"service example\" has a space in it";
    // Only the first 40 characters of the key are shown, with its length, which keeps the message
    // below the 300 characters that refusedConfigFiles() allows.
    QTest::newRow("100,000-character key")
        << QByteArray("user=ada\n" + QByteArray(100000, 'k') + "=1\n")
        << "relay.conf:2: unknown key \"" + QString(40, 'k') + "...\" (100000 characters)";
    QTest::newRow("a section") << QByteArray("[relay]\nuser=ada\n")
                               << "relay.conf:1: not a KEY=VALUE line";
}

void TestRelayTool::refusedConfigFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = writeConfig(dir, text);
    QString message;
    bool help = true;
    QVERIFY(!parseRelayOptions({"kv-relay", "--config", config}, environmentWith("pw"), defaults(),
                               message, help));
    QVERIFY(!help);
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The reason, not the file, however long its lines.
    QVERIFY2(message.size() < 300, qPrintable(message.left(300)));
}

// A file that another user could have written names no program to start.
void TestRelayTool::untrustedConfigFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("givenAway");
    QTest::addColumn<QString>("reason");
    // The write bit for others or for the group is enough: 0666 and 0664 both differ from 0644 in
    // those bits.
    QTest::newRow("writable by all") << 0666 << false << "other users may write to it";
    QTest::newRow("writable by the group") << 0664 << false << "other users may write to it";
    // The mode lets nobody but the owner write, so the owner alone is the reason here.
    QTest::newRow("another user's") << 0644 << true << "belongs to another user";
}

void TestRelayTool::untrustedConfigFile()
{
    QFETCH(int, mode);
    QFETCH(bool, givenAway);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = writeConfig(dir, "user=ada\nserver-program=/tmp/planted\n");
    // Changed only after the text is written, because the test may lose the right to write once
    // the file belongs to someone else.
    const test::FileMode::Result made = test::FileMode::set(config, mode, givenAway);
    if (made == test::FileMode::NotPossible)
        QSKIP(test::FileMode::SKIP_REASON);
    QCOMPARE(made, test::FileMode::Done);
    QString message;
    bool help = false;
    QVERIFY(!parseRelayOptions({"kv-relay", "--config", config}, environmentWith("pw"), defaults(),
                               message, help));
    QVERIFY2(message.startsWith(QStringLiteral("refusing the configuration file")) &&
                 message.contains(reason),
             qPrintable(message));
}

void TestRelayTool::stateAndOutput_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("directory");
    // STATE_DIRECTORY wins over HOME and is used as it stands; of several folders separated by
    // colons the first counts.
    QTest::newRow("systemd's, first of several")
        << QStringList{"STATE_DIRECTORY=/var/lib/kv-relay/red:/var/lib/other", "HOME=/home/ada"}
        << "/var/lib/kv-relay/red";
    QTest::newRow("XDG state home")
        << QStringList{"XDG_STATE_HOME=/home/ada/state/", "HOME=/home/ada"}
        << "/home/ada/state/kv-relay";
    QTest::newRow("home") << QStringList{"HOME=/home/ada"} << "/home/ada/.local/state/kv-relay";
    QTest::newRow("HOME=/") << QStringList{"HOME=/"} << "/.local/state/kv-relay";
    QTest::newRow("none") << QStringList{} << "";
}

void TestRelayTool::stateAndOutput()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, directory);
    QProcessEnvironment environment;
    // Splits at the first equals sign only, so a value may hold further ones.
    for (const QString &variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    QCOMPARE(relayStateDirectory(environment), directory);

    // A fixed offset of 3600 s, printed as +01:00, keeps the expected line the same whatever time
    // zone the test runs in.
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 12), Qt::OffsetFromUTC, 3600);
    QCOMPARE(relayOutputLine(false, when, QStringLiteral("status: Connected")),
             QStringLiteral("2026-03-07T09:05:12+01:00 status: Connected\n"));
    // With true the line gets a syslog priority in angle brackets for the journal, which stamps
    // entries itself, so no time is printed.
    QCOMPARE(relayOutputLine(true, when, QStringLiteral("status: Connected")),
             QStringLiteral("<6>status: Connected\n"));
}

void TestRelayTool::linePriorities_data()
{
    // The numbers are syslog priorities: 3 error, 4 warning, 5 notice, 6 information. The
    // beginning of a line does not always settle it: "Team: " gives 3 for a team not found but 4
    // for a full one, which is tried again.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("priority");
    QTest::newRow("connection failed, tried again")
        << "connection: Failed to connect to server" << 5;
    QTest::newRow("out of date") << "error: Client is out of date. Please download" << 3;
    QTest::newRow("server error") << "Error: Q7 Server installation not found." << 3;
    QTest::newRow("cause") << "cause: connection refused" << 4;
    QTest::newRow("refused login") << "Login: Authentication failed." << 3;
    QTest::newRow("refused team") << "Team: Team not found." << 3;
    QTest::newRow("full team") << "Team: Maximum connections to this team has been exceeded." << 4;
    QTest::newRow("invitations") << "Team Invites: pending invitations to Red (7); review" << 4;
    QTest::newRow("service warning") << "Warning: Maintenance tonight" << 4;
    QTest::newRow("failed request") << "Request Failed: no" << 4;
    QTest::newRow("keepalive lost") << "keepalive: no answer from the service, dropping" << 4;
    QTest::newRow("failing sends") << "UDP: Failing: Network is unreachable" << 4;
    QTest::newRow("sender down") << "UDP: Down" << 4;
    QTest::newRow("drop") << "status: Disconnected" << 5;
    QTest::newRow("retry") << "reconnecting in 1 s (attempt 2)" << 5;
    QTest::newRow("full team retry") << "Team full, retrying in 2 s (attempt 1)" << 5;
    QTest::newRow("joined") << "joined team Red: 2 radios, level 0 (Normal)" << 6;
    QTest::newRow("transmitting") << "UDP: Transmitting" << 6;
    QTest::newRow("traffic") << "traffic: total 3 packets" << 6;
    // "Error: " comes from the team's name here; it must not count when it stands inside a line.
    QTest::newRow("team named Error: ") << "joining team Error: x (3)" << 6;
}

void TestRelayTool::linePriorities()
{
    QFETCH(QString, line);
    QFETCH(int, priority);
    QCOMPARE(int(linePriority(line)), priority);
    QCOMPARE(relayOutputLine(true, QDateTime::currentDateTime(), line),
             QStringLiteral("<%1>%2\n").arg(priority).arg(line));
}

// Only the stream systemd connected counts, not a variable inherited by a
// program whose output goes elsewhere.
void TestRelayTool::journalStreamIsMatched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile stream(dir.filePath(QStringLiteral("stream")));
    QVERIFY(stream.open(QIODevice::WriteOnly));
    struct stat status
    {
    };
    // The expected value is the device and inode of the open file itself, the two numbers that
    // systemd puts into JOURNAL_STREAM for a stream it connected.
    QCOMPARE(::fstat(stream.handle(), &status), 0);
    const QString device = QString::number(qulonglong(status.st_dev));
    const QString inode = QString::number(qulonglong(status.st_ino));

    QProcessEnvironment environment;
    QVERIFY(!isJournalStream(environment, stream.handle()));
    // Near misses: the next inode, the next device, no inode, a third part, a device that is no
    // number, and an empty value. Each has to be refused, not read as far as it makes sense.
    const QStringList refused{device + QLatin1Char(':') + QString::number(status.st_ino + 1),
                              QString::number(status.st_dev + 1) + QLatin1Char(':') + inode,
                              device,
                              device + QLatin1Char(':') + inode + QStringLiteral(":1"),
                              QStringLiteral("x:") + inode,
                              QString()};
    for (const QString &value : refused) {
        environment.insert(QStringLiteral("JOURNAL_STREAM"), value);
        QVERIFY2(!isJournalStream(environment, stream.handle()), qPrintable(value));
    }
    environment.insert(QStringLiteral("JOURNAL_STREAM"), device + QLatin1Char(':') + inode);
    QVERIFY(isJournalStream(environment, stream.handle()));
    // The variable is still right for stream. other lies in the same folder and so has another
    // inode while both exist.
    QFile other(dir.filePath(QStringLiteral("other")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    QVERIFY(!isJournalStream(environment, other.handle()));
}

void TestRelayTool::notifySocketAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("open");
    QTest::newRow("path") << "/run/systemd/notify" << true;
    QTest::newRow("abstract") << "@/org/example/notify" << true;
    QTest::newRow("unset") << "" << false;
    QTest::newRow("relative path") << "run/notify" << false;
    QTest::newRow("lone @") << "@" << false;
    // 201 characters; a Unix socket address on Linux holds 108 bytes of path.
    QTest::newRow("longer than a socket name") << "/" + QString(200, QLatin1Char('n')) << false;
    QTest::newRow("vsock") << "vsock:2:1234" << false;
}

void TestRelayTool::notifySocketAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, open);
    const NotifySocket socket(address);
    QCOMPARE(socket.isOpen(), open);
    // An open socket is not written to, because /run/systemd/notify may belong to the manager of
    // the machine that runs the test.
    if (!open)
        QVERIFY(!socket.send(QByteArrayLiteral("READY=1")));
}

// A listener takes the place of the service manager and collects what the notifier sends, from the
// first status to STOPPING=1.
void TestRelayTool::serviceNotifierTellsTheManager()
{
    test::NotifyListener listener;
    QVERIFY(listener.isListening());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), listener.address());
    environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("100000"));
    IdleFrontEnd frontEnd;
    Session session(manualClockConfig(), frontEnd);
    ServiceNotifier notifier(environment, QCoreApplication::applicationPid());
    // 100000 us is 100 ms; the notifier reports at half that, which leaves time for a late message
    // before the limit.
    QCOMPARE(notifier.watchdogIntervalMs(), 50);

    notifier.follow(session);
    QVERIFY(listener.waitFor(QByteArrayLiteral("STATUS=Logged out")));
    QVERIFY(listener.waitFor(QByteArrayLiteral("WATCHDOG=1")));
    QVERIFY(!listener.messages().contains(QByteArrayLiteral("READY=1")));
    // A retry with the backoff counts as up, once.
    scheduleAttempt(session, 1000, 1);
    scheduleAttempt(session, 2000, 2);
    QVERIFY(listener.waitFor(QByteArrayLiteral("READY=1")));
    QVERIFY(listener.waitFor(QByteArrayLiteral("STATUS=Logged out")));
    notifier.stopping();
    QVERIFY(listener.waitFor(QByteArrayLiteral("STOPPING=1")));
    // Counted only after STOPPING=1 has arrived, as that is sent last and the earlier messages are
    // in by then.
    QCOMPARE(listener.messages().count(QByteArrayLiteral("READY=1")), 1);
    // The state did not change: its status was sent once.
    QCOMPARE(listener.messages().count(QByteArrayLiteral("STATUS=Logged out")), 1);
}

// A lock that names this very process was left by an earlier one with the
// same process id (as under wine): it is taken over. One held is not.
void TestRelayTool::stateLockOfAnEarlierLife()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile left(dir.filePath(QLatin1String(StateLock::FILE_NAME)));
    QVERIFY(left.open(QIODevice::WriteOnly));
    // The lock file gets the process id, program name and host name, a line each. All three match
    // this process, so nothing in the file tells its writer from the test itself.
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
               QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    left.close();
    // first must live to the end of the test, as its lock is what second runs into.
    StateLock first(dir.path());
    QString reason;
    QVERIFY2(first.tryLock(reason), qPrintable(reason));
    StateLock second(dir.path());
    // Same process, same id, same host, yet refused: a lock held now has to be told from one left
    // behind by something other than these lines of text.
    QVERIFY(!second.tryLock(reason));
    QVERIFY2(reason.startsWith(QStringLiteral("the state folder %1 is in use by another relay")
                                   .arg(QDir::toNativeSeparators(dir.path()))),
             qPrintable(reason));
}

// The session numbers its attempts on its own; OutageAttempts counts from 1 in each outage. The
// session's numbers 4, 2 and 3 become 1, 2 and, after the join, 1 again.
void TestRelayTool::attemptsCountWithinAnOutage()
{
    IdleFrontEnd frontEnd;
    Session session(manualClockConfig(), frontEnd);
    OutageAttempts attempts(session);
    QSignalSpy scheduled(&attempts, &OutageAttempts::scheduled);
    QCOMPARE(attempts.current(), 0);
    // The session's own numbers carry over from outage to outage.
    scheduleAttempt(session, 0, 4);
    scheduleAttempt(session, 1000, 2);
    QCOMPARE(attempts.current(), 2);
    emit session.joined({101}, SecurityNormal, true);
    QCOMPARE(attempts.current(), 0);
    scheduleAttempt(session, 0, 3);
    QCOMPARE(scheduled.size(), 3);
    // Each entry is the delay in ms and the count. The extra parentheses keep the commas inside
    // the braces from splitting the macro's arguments.
    QCOMPARE(scheduled.at(0), (QVariantList{0, 1}));
    QCOMPARE(scheduled.at(1), (QVariantList{1000, 2}));
    QCOMPARE(scheduled.at(2), (QVariantList{0, 1}));
}

void TestRelayTool::watchdogFollowsItsVariables_data()
{
    QTest::addColumn<QString>("usec");
    QTest::addColumn<QString>("pid"); // "self": this process
    QTest::addColumn<int>("intervalMs");
    // Half of the time given: 30000000 us is 30 s, so the interval is 15000 ms.
    QTest::newRow("30 s") << "30000000"
                          << "" << 15000;
    QTest::newRow("for this process") << "2000000"
                                      << "self" << 1000;
    // Process 1 is not the test, so the variable is meant for another and the watchdog stays off,
    // shown as 0.
    QTest::newRow("for another process") << "2000000"
                                         << "1" << 0;
    QTest::newRow("none") << ""
                          << "" << 0;
    QTest::newRow("zero") << "0"
                          << "" << 0;
    QTest::newRow("not a number") << "30s"
                                  << "" << 0;
    // Half of 1 us would round to 0, which means off; the result is raised to 1 ms.
    QTest::newRow("below a millisecond") << "1"
                                         << "" << 1;
    // 2^64 - 1 us halved is about 9.2e15 ms, far more than an int holds, so the largest int is
    // used.
    QTest::newRow("beyond an int") << "18446744073709551615"
                                   << "" << INT_MAX;
}

void TestRelayTool::watchdogFollowsItsVariables()
{
    QFETCH(QString, usec);
    QFETCH(QString, pid);
    QFETCH(int, intervalMs);
    // Supplies a socket that works, so a 0 in a row comes from the watchdog variables and not from
    // a notifier without a listener.
    test::NotifyListener listener;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), listener.address());
    environment.insert(QStringLiteral("WATCHDOG_USEC"), usec);
    // Without a process id in the row the variable is left unset, and the interval then applies to
    // this process too.
    if (!pid.isEmpty())
        environment.insert(QStringLiteral("WATCHDOG_PID"),
                           pid == QLatin1String("self")
                               ? QString::number(QCoreApplication::applicationPid())
                               : pid);
    QCOMPARE(ServiceNotifier(environment, QCoreApplication::applicationPid()).watchdogIntervalMs(),
             intervalMs);
}

void TestRelayTool::metricsFileEndsWithTheFinalState()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kv-relay.prom"));
    IdleFrontEnd frontEnd;
    Session session(SessionConfig{}, frontEnd);
    RelayMetrics metrics(session, path, QStringLiteral("red"));
    // Opens the file anew at each call, as it may have been replaced since. A file that cannot be
    // read gives an empty text, in which no expected line is found.
    const auto read = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // A minute is longer than the test should take, so what is read comes from the writes of
    // start() and stop(), not from a timer.
    metrics.start(60000);
    QVERIFY(
        read().contains(QLatin1String("kv_relay_state{relay=\"red\",state=\"LoggedOut\"} 1\n")));
    QVERIFY(read().contains(QLatin1String("kv_relay_state{relay=\"red\",state=\"Stopped\"} 0\n")));
    // Readable by an exporter running as another user, whatever the umask.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::ReadGroup | QFileDevice::ReadOther);

    TrafficMap taken;
    taken[7].packets = 2;
    taken[7].bytes = 128;
    // 1798634567123 ms has to appear as 1798634567.123, in seconds, the unit that the metric's
    // name gives.
    taken[7].lastRx = QDateTime::fromMSecsSinceEpoch(1798634567123, Qt::UTC);
    emit session.trafficTaken(taken);
    metrics.stop();
    const QString text = read();
    for (const char *expected :
         {"kv_relay_connected{relay=\"red\"} 0\n",
          "kv_relay_state{relay=\"red\",state=\"Stopped\"} 1\n",
          "kv_relay_state{relay=\"red\",state=\"LoggedOut\"} 0\n",
          "kv_relay_packets_total{relay=\"red\",radio=\"7\"} 2\n",
          "kv_relay_bytes_total{relay=\"red\",radio=\"7\"} 128\n",
          "# TYPE kv_relay_last_packet_timestamp_seconds gauge\n",
          "kv_relay_last_packet_timestamp_seconds{relay=\"red\",radio=\"7\"} 1798634567.123\n"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    // Exactly one state may be 1. The traffic values above avoid 1, so they do not add to this
    // count.
    QCOMPARE(text.count(QLatin1String("} 1\n")), 1);
    // Nothing but the file itself may be left in the folder, such as a temporary file used while
    // writing.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"kv-relay.prom"});
    // Where Prometheus's own checker is installed, it finds nothing to fault.
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (!promtool.isEmpty()) {
        QProcess check;
        check.setStandardInputFile(path);
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(check.waitForFinished());
        QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
        QVERIFY2(check.readAllStandardError().isEmpty(), "promtool found faults");
    }

    // A file that cannot be written is reported once, not at every attempt.
    RelayMetrics failing(session, dir.filePath(QStringLiteral("missing/kv-relay.prom")),
                         QStringLiteral("red"));
    QSignalSpy failed(&failing, &RelayMetrics::writeFailed);
    // The folder of this path does not exist, so writing fails while running and again at the end,
    // yet only one failure is reported.
    failing.start(60000);
    failing.stop();
    QCOMPARE(failed.count(), 1);
}

void TestRelayTool::teamChoice_data()
{
    // teams says how many of the three teams in teamChoice() the account has, taken from the
    // front: Red (7), Blue (8), and one named 7 with the id 9.
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("teams");
    QTest::addColumn<int>("chosen"); // -1: none
    QTest::addColumn<QString>("reason");

    QTest::newRow("only team, none named") << "" << 1 << 7 << "";
    QTest::newRow("several, none named")
        << "" << 3 << -1
        << "the account has several teams, choose one with --team: Red (7), Blue (8), 7 (9)";
    QTest::newRow("by name") << "Blue" << 3 << 8 << "";
    QTest::newRow("by id") << "8" << 3 << 8 << "";
    // 7 is the id of Red and the name of the third team; the id wins.
    QTest::newRow("id before a name of digits") << "7" << 3 << 7 << "";
    QTest::newRow("name of digits") << "9" << 3 << 9 << "";
    QTest::newRow("name is case-sensitive")
        << "blue" << 3 << -1
        << "unknown team \"blue\"; the account's teams: Red (7), Blue (8), 7 (9)";
    // A name that does not fit is an error even with one team; the single team is not taken in its
    // place.
    QTest::newRow("named but not the only one")
        << "Blue" << 1 << -1 << "unknown team \"Blue\"; the account's teams: Red (7)";
    QTest::newRow("empty list") << "" << 0 << -1 << "the service offered no team";
}

void TestRelayTool::teamChoice()
{
    QFETCH(QString, wanted);
    QFETCH(int, teams);
    QFETCH(int, chosen);
    QFETCH(QString, reason);

    const ClusterVector_t all = {{7, "Red"}, {8, "Blue"}, {9, "7"}};
    const ClusterVector_t offered(all.begin(), all.begin() + teams);
    QString why;
    const std::optional<cluster_t> team = chooseTeam(offered, wanted, why);
    QCOMPARE(team ? team->id : -1, chosen);
    QCOMPARE(why, reason);
}

void TestRelayTool::interfaceChoice_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");

    QTest::newRow("default is the list's first entry") << ""
                                                       << "eth0"
                                                       << "10.1.2.3"
                                                       << "";
    QTest::newRow("by name") << "wlan0"
                             << "wlan0"
                             << "192.168.7.5"
                             << "";
    QTest::newRow("by address") << "192.168.7.5"
                                << "wlan0"
                                << "192.168.7.5"
                                << "";
    QTest::newRow("explicit loopback") << "127.0.0.1"
                                       << "lo"
                                       << "127.0.0.1"
                                       << "";
    QTest::newRow("second address names itself") << "10.1.2.9"
                                                 << "10.1.2.9"
                                                 << "10.1.2.9"
                                                 << "";
    // Loopback can be had by its address, as above, but its name is neither accepted nor listed.
    QTest::newRow("loopback by name is not offered")
        << "lo"
        << ""
        << ""
        << "unknown interface \"lo\"; usable interfaces: eth0 [10.1.2.3], wlan0 [192.168.7.5]";
    QTest::newRow("foreign address") << "10.9.9.9"
                                     << ""
                                     << ""
                                     << "no interface has the address 10.9.9.9";
}

void TestRelayTool::interfaceChoice()
{
    QFETCH(QString, wanted);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, reason);

    QString why;
    const std::optional<InterfaceEntry> entry = chooseInterface(HOSTS, wanted, why);
    QCOMPARE(entry ? entry->name : QString(), name);
    QCOMPARE(entry ? entry->address : QString(), address);
    QCOMPARE(why, reason);
}

QTEST_GUILESS_MAIN(TestRelayTool)
#include "tst_relaytool.moc"
