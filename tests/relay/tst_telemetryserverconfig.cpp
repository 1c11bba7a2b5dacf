/*
 * Tests the class that turns an interface, a team name and radio serials into a configuration file
 * and starts the server program on it. Content, escaping and port rules are checked on the object
 * alone; the launch tests go through the missing program, the failing write, the failing start and
 * the working case. Each test runs in a temporary working directory of its own, because the file
 * goes there unless a directory is set. Some tests change state of the whole process, such as
 * PATH, umask or a resource limit, and have to put it back.
 */
#include "LoopbackPorts.h"
#include "RelayPort.h"
#include "TelemetryServerConfig.h"
#include "TelemetryServerDefault.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using kv::TelemetryServerConfig;

namespace {

constexpr int WAIT_MS = 15000;
// Used as a mask: a file or folder is private when none of these bits remain.
const QFile::Permissions GROUP_AND_OTHERS = QFile::ReadGroup | QFile::WriteGroup |
                                            QFile::ExeGroup | QFile::ReadOther |
                                            QFile::WriteOther | QFile::ExeOther;

// Hands the serials over as pointer and count. The default base is the one the class normally
// works with, so serial 6 ends up at port 13006.
std::unique_ptr<TelemetryServerConfig> build(const QString &interface, const QString &team,
                                             const std::vector<int32_t> &serials,
                                             uint16_t base = kv::UDP_BASE_PORT)
{
    return std::make_unique<TelemetryServerConfig>(interface, team, serials.data(),
                                                   unsigned(serials.size()), base);
}

// A file that cannot be opened reads as empty, which lets a caller poll for a file that is yet to
// appear.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Text that passes this check converts to Latin-1 without loss, as the file comparisons below
// need.
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The attributes of every element named `element`, in file order.
QList<QXmlStreamAttributes> elements(const QString &content, const QString &element, QString *error)
{
    QList<QXmlStreamAttributes> found;
    QXmlStreamReader xml(content);
    // Reads on to the end even when the elements are found, so the error also tells whether the
    // whole text is well-formed. It is empty if so.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
            found << xml.attributes();
    }
    *error = xml.errorString();
    return found;
}

// The parser has already undone the escapes, so this is the value as a reader of the file would
// see it. A missing attribute gives an empty string.
QString attribute(const QXmlStreamAttributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name)).toString();
}

QStringList exportIds(const QString &content)
{
    // Searches the raw text and not the parsed one, because the ids found are later replaced in
    // that text.
    static const QRegularExpression id(QStringLiteral("ExportId=\"([^\"]*)\""));
    QStringList ids;
    for (const QRegularExpressionMatch &match : id.globalMatch(content))
        ids << match.captured(1);
    return ids;
}

// Returns the path, or an empty string if the bytes could not all be written, so that callers can
// check with isEmpty().
QString writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    file.close();
    file.setPermissions(permissions);
    return path;
}

} // namespace

class TestTelemetryServerConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so no row sees files left by another.
    void init()
    {
        workDir = std::make_unique<QTemporaryDir>();
        QVERIFY(workDir->isValid());
        previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir->path()));
    }

    void cleanup()
    {
        // Leaves the temporary directory before it is deleted. This also brings the process back
        // from the removed folder in unwritableDirectory.
        QDir::setCurrent(previousDir);
        workDir.reset();
    }

    void templatesAreCompiledIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("lines");
        QTest::newRow("root") << ":/morvik/resources/q7.root" << 7;
        QTest::newRow("item") << ":/morvik/resources/q7.item" << 19;
    }

    void templatesAreCompiledIn()
    {
        QFETCH(QString, path);
        QFETCH(int, lines);
        const QByteArray bytes = readFile(path);
        QVERIFY(!bytes.isEmpty());
        // A byte order mark would end up at the start of the generated file, ahead of the XML
        // declaration.
        QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
        QVERIFY(isAscii(QString::fromLatin1(bytes)));
        // Equal counts of line feeds and of CR LF pairs mean that there is no bare line feed among
        // the lines.
        QCOMPARE(bytes.count('\n'), lines);
        QCOMPARE(bytes.count("\r\n"), lines);
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void goldenFile()
    {
        const auto config = build(QStringLiteral("Ethernet"), QStringLiteral("Red"), {101, 102});
        QCOMPARE(config->status(), int(TelemetryServerConfig::Success));
        const QStringList ids = exportIds(config->content());
        QCOMPARE(ids.size(), 2);
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        for (const QString &id : ids)
            QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
        // Ids differ within one file and, as the next check shows, between two objects built from
        // the same radio.
        QVERIFY(ids[0] != ids[1]);
        QVERIFY(!exportIds(build("Ethernet", "Red", {101})->content()).contains(ids[0]));

        QString normalised = config->content();
        // The ids change from run to run, so they give way to a fixed word before the text is
        // compared with the stored file.
        for (const QString &id : ids)
            normalised.replace(id, QStringLiteral("UUID"));
        QCOMPARE(normalised.toLatin1(), readFile(QFINDTESTDATA("data/red-ethernet.q7cfg")));
    }

    void noRadios()
    {
        const auto config = build(QStringLiteral("Ethernet"), QStringLiteral("Red"), {});
        QCOMPARE(config->status(), int(TelemetryServerConfig::Success));
        // With no items the line for them stays empty, and the file is still well-formed.
        QVERIFY(config->content().contains(QStringLiteral(" <Items>\r\n\r\n </Items>\r\n")));
        QString error;
        QVERIFY(elements(config->content(), QStringLiteral("Item"), &error).isEmpty());
        QCOMPARE(error, QString());
    }

    void namesCannotChangeTheFile_data()
    {
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("teamRead");
        QTest::addColumn<QString>("interfaceRead");
        // For names that a parser has to read back exactly as they were given.
        const auto same = [](const char *name, const QString &team, const QString &interface) {
            QTest::newRow(name) << team << interface << team << interface;
        };
        // These look like the markers of QString::arg(). Filling in the names one after the other
        // would replace markers inside a name that was already put in.
        same("placeholders", "%3 %6 %1", "%5%4");
        same("quotes", "Red\" Evil=\"1", "eth'0\"");
        same("markup", "<Item Name=\"x\">", "&amp;</Address>");
        same("Latin-1", QStringLiteral("\u00c9quipe \u00fc"), QStringLiteral("R\u00e9seau"));
        same("beyond Latin-1", QStringLiteral("\u041a\u043e\u043c\u0430\u043d\u0434\u0430 \u2605"),
             QStringLiteral("\U0001F4E1 link"));
        // An XML parser turns raw tabs and line breaks in an attribute into spaces, so they only
        // come back if they are written as character references.
        same("line breaks and tabs", "a\tb\r\nc", "x\ny");
        // XML 1.0 has no way to write these characters, not even as references, so a question mark
        // takes their place. The letters after the escapes are not hex digits, which is what ends
        // \x01 and \x1f.
        QTest::newRow("control character") << "a\x01z"
                                           << "b\x1fy"
                                           << "a?z"
                                           << "b?y";
    }

    void namesCannotChangeTheFile()
    {
        QFETCH(QString, team);
        QFETCH(QString, interface);
        QFETCH(QString, teamRead);
        QFETCH(QString, interfaceRead);
        const auto config = build(interface, team, {5, 6});
        // Characters beyond ASCII have to appear as references, so the file does not depend on an
        // encoding.
        QVERIFY(isAscii(config->content()));

        QString error;
        const QList<QXmlStreamAttributes> items = elements(config->content(), "Item", &error);
        QCOMPARE(error, QString());
        QCOMPARE(items.size(), 2);
        QCOMPARE(attribute(items[0], "Name"), QStringLiteral("Radio 5"));
        QCOMPARE(attribute(items[0], "Team"), teamRead);
        QCOMPARE(attribute(items[0], "Description"), QStringLiteral("Radio 5 on team ") + teamRead);
        const QList<QXmlStreamAttributes> addresses =
            elements(config->content(), "Address", &error);
        QCOMPARE(addresses.size(), 2);
        QCOMPARE(attribute(addresses[1], "name"), interfaceRead);
        QCOMPARE(attribute(addresses[1], "port"), QStringLiteral("13006"));
        // Still one Output for each of the two items: no name has opened or closed an element.
        QCOMPARE(elements(config->content(), "Output", &error).size(), 2);
    }

    void relayPortRule_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("port"); // 0: no port
        QTest::newRow("first") << 1 << 13000 << 13001;
        // 13000 + 52535 is exactly 65535, the last port; one serial more has none.
        QTest::newRow("highest") << 52535 << 13000 << 65535;
        QTest::newRow("past 65535") << 52536 << 13000 << 0;
        // Cut to 16 bits, 65578 would become 42 and share port 13042 with radio 42.
        QTest::newRow("16-bit alias of 42") << 65536 + 42 << 13000 << 0;
        // Serial 0 would give the base port itself.
        QTest::newRow("zero is the source port") << 0 << 13000 << 0;
        QTest::newRow("negative") << -1 << 13000 << 0;
        QTest::newRow("most negative") << INT32_MIN << 13000 << 0;
        // Even with base 0 the serial is far above 65535, and adding a larger base to it in 32
        // bits would overflow.
        QTest::newRow("largest") << INT32_MAX << 0 << 0;
        QTest::newRow("other base") << 42 << 40000 << 40042;
    }

    void relayPortRule()
    {
        QFETCH(int, serial);
        QFETCH(int, base);
        QFETCH(int, port);
        const std::optional<uint16_t> found = kv::relayPortFor(serial, uint16_t(base));
        // No port shows up as 0, which is what the data rows use for it.
        QCOMPARE(found.value_or(0), port);
    }

    void radiosWithoutPortOrRepeatedAreLeftOut()
    {
        const auto config =
            build("Ethernet", "Red", {0, -7, 52535, 52536, 101, 65536 + 101, 52535, 101});
        QString error;
        QStringList written;
        for (const QXmlStreamAttributes &address : elements(config->content(), "Address", &error))
            written << attribute(address, "port");
        // 13000 + 52535 comes before 13000 + 101, so the ports are not sorted.
        QCOMPARE(written, (QStringList{"65535", "13101"}));
    }

    void missingProgram()
    {
        auto config = build("Ethernet", "Red", {101});
        QCOMPARE(config->serverProgram(), QStringLiteral(KV_DEFAULT_TELEMETRY_SERVER));
#ifdef Q_OS_WIN
        QVERIFY(config->serverProgram().endsWith(QLatin1String("\\Q7.exe")));
#else
        QVERIFY(config->serverProgram().startsWith(QLatin1Char('/')));
#endif
        config->setServerProgram(workDir->filePath(QStringLiteral("absent")));
        config->launch();
        QCOMPARE(config->status(), int(TelemetryServerConfig::ServerNotInstalled));
        QCOMPARE(config->statusMessage(),
                 QStringLiteral("Q7 Server installation not found at %1.")
                     .arg(QDir::toNativeSeparators(workDir->filePath(QStringLiteral("absent")))));
        // The program is looked for before the file is written, so there is no path to report.
        QCOMPARE(config->filePath(), QString());

        // A failed launch is not retried.
        config->setServerProgram(QCoreApplication::applicationFilePath());
        config->launch();
        QCOMPARE(config->status(), int(TelemetryServerConfig::ServerNotInstalled));
        // Neither of the two calls has left a file in the working directory.
        QVERIFY(QDir().entryList(QDir::Files).isEmpty());
    }

    void unwritableDirectory()
    {
        // A working directory that has been removed accepts no new file, even for root.
        QVERIFY(QDir().mkdir(QStringLiteral("gone")));
        QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
        QVERIFY(QDir(workDir->path()).rmdir(QStringLiteral("gone")));
        auto config = build("Ethernet", "Red", {101});
        // The test's own executable serves as a program that is sure to exist, which gets the
        // launch past that check and on to the file.
        config->setServerProgram(QCoreApplication::applicationFilePath());
        config->launch();
        QCOMPARE(config->status(), int(TelemetryServerConfig::FileNotCreated));
        QCOMPARE(config->statusMessage(), QStringLiteral("File system access denied."));
    }

    void shortWrite()
    {
        // A hundred items of 19 lines each make the content far larger than the limit set below.
        std::vector<int32_t> serials;
        for (int32_t serial = 1; serial <= 100; ++serial)
            serials.push_back(serial);
        auto config = build("Ethernet", "Red", serials);
        config->setServerProgram(QCoreApplication::applicationFilePath());
        // Stands for the file of an earlier launch, which a failed write must not damage.
        QVERIFY(!writeFile(QLatin1String(TelemetryServerConfig::FILE_NAME), "good\n",
                           QFile::ReadOwner | QFile::WriteOwner)
                     .isEmpty());

        // Provoke the short write with a file-size limit well below the content.
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit limited = previous;
        // Just the soft limit is lowered; the hard limit stays, so the process may raise it again
        // afterwards.
        limited.rlim_cur = 4096;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the class can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        config->launch();
        // Restored right after the launch and before the checks, because a failing check returns
        // at once and would leave the limit in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(config->status(), int(TelemetryServerConfig::FileNotWritten));
        QCOMPARE(config->statusMessage(), QStringLiteral("File system access denied."));
        // The good file before stays as it was; the short one is gone.
        QCOMPARE(config->filePath(), QString());
        QCOMPARE(readFile(QLatin1String(TelemetryServerConfig::FILE_NAME)), QByteArray("good\n"));
        // Hidden files are listed too, so that a leftover temporary file would be noticed.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden),
                 QStringList{QLatin1String(TelemetryServerConfig::FILE_NAME)});
    }

    void startFailure()
    {
        // The file exists but has no execute permission, so the failure comes from the start and
        // not from a missing program.
        const QString notAProgram =
            writeFile(workDir->filePath(QStringLiteral("server.txt")), "not a program\n",
                      QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!notAProgram.isEmpty());
        auto config = build("Ethernet", "Red", {101});
        config->setServerProgram(notAProgram);
        config->launch();
        QCOMPARE(config->status(), int(TelemetryServerConfig::LaunchFailed));
        QCOMPARE(config->statusMessage(), QStringLiteral("Failed to launch Q7 Server."));
        // Kept before the object goes, to check that the file stays even after a failed start.
        const QString path = config->filePath();
        config.reset();
        QVERIFY(QFileInfo::exists(path));
    }

    void launchesTheServerWithTheFile()
    {
        kv::test::LoopbackPorts ports;
        // The serials serve as offsets, since a radio's port is the base plus its serial.
        QVERIFY(ports.open({101, 102}));
        // The receiver started below has to bind these ports itself.
        ports.releaseReceivers();
        const QString json = workDir->filePath(QStringLiteral("summary.json"));
        // The script passes on the arguments it gets and adds a run time and a summary file, so
        // the receiver takes the server's place and ends on its own. Both paths are filled in by
        // one arg() call, so a marker in the first is not replaced by the second.
        const QString script = writeFile(
            workDir->filePath(QStringLiteral("q7-server")),
            QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" --duration 1 --json '%2' >/dev/null\n")
                .arg(QStringLiteral(KV_Q7_RECEIVER), json)
                .toUtf8(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!script.isEmpty());

        auto config = build(QStringLiteral("127.0.0.1"), "Red", {101, 102}, ports.base());
        config->setServerProgram(script);
        config->launch();
        QCOMPARE(config->status(), int(TelemetryServerConfig::Success));
        QCOMPARE(config->statusMessage(), QString());
        QCOMPARE(config->startedProgram(), script);
        const QString path = config->filePath();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir::current().absolutePath());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("telemetry-server.q7cfg"));
        QCOMPARE(readFile(path), config->content().toLatin1());

        QJsonObject summary;
        // The launch does not wait for the server to end. A summary that is missing or half
        // written parses to an empty object, so polling goes on until "items" is there.
        QTRY_VERIFY_WITH_TIMEOUT(
            (summary = QJsonDocument::fromJson(readFile(json)).object()).contains("items"),
            WAIT_MS);
        // Shows that the server was given the path of the file as its argument.
        QCOMPARE(summary.value("file").toString(), path);
        const QJsonArray items = summary.value("items").toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].toObject().value("name").toString(), QStringLiteral("Radio 101"));
        QCOMPARE(items[0].toObject().value("address").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(items[1].toObject().value("port").toInt(), ports.base() + 102);

        // The server may read it again later: it outlives the object.
        config.reset();
        QVERIFY(QFileInfo::exists(path));
    }

    // A bare name is looked up in PATH once; that file, not one of the same
    // name in the working directory, is what is checked and started.
    void programResolvedOnce_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("resolved"); // relative to the work folder; empty: none
        // Both folders hold a file of this name, so the path found tells which one was chosen.
        QTest::newRow("bare name through PATH") << "kv-stand-in" << "bin/kv-stand-in";
        QTest::newRow("relative path") << "./kv-stand-in" << "kv-stand-in";
        QTest::newRow("path into a folder") << "bin/kv-stand-in" << "bin/kv-stand-in";
        QTest::newRow("bare name not in PATH") << "kv-absent" << "";
    }

    void programResolvedOnce()
    {
        QFETCH(QString, program);
        QFETCH(QString, resolved);
        const QFile::Permissions executable =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QVERIFY(QDir().mkdir(QStringLiteral("bin")));
        for (const char *path : {"kv-stand-in", "bin/kv-stand-in"})
            QVERIFY(!writeFile(QLatin1String(path), "#!/bin/sh\n", executable).isEmpty());
        const QByteArray previousPath = qgetenv("PATH");
        // PATH holds nothing but the bin folder, so the outcome does not depend on the machine.
        qputenv("PATH", QFile::encodeName(workDir->filePath(QStringLiteral("bin"))));
        const QString found = TelemetryServerConfig::resolveProgram(program);
        // Put back before the comparison, which would return early on a failure.
        qputenv("PATH", previousPath);
        // The expected path is absolute and without the "./" of the relative row.
        QCOMPARE(found, resolved.isEmpty() ? QString() : workDir->filePath(resolved));
    }

    void fileGoesIntoTheDirectorySet()
    {
        // Private whatever the umask.
        const mode_t previousMask = umask(0);
        const auto restoreMask = qScopeGuard([previousMask] { umask(previousMask); });
        // Neither of the two folders exists yet; the launch has to create them.
        const QString directory = workDir->filePath(QStringLiteral("cache/korvane-vantix"));
        auto config = build("Ethernet", "Red", {101});
        config->setServerProgram(QStringLiteral("/bin/true"));
        config->setDirectory(directory);
        config->launch();
        QCOMPARE(config->status(), int(TelemetryServerConfig::Success));
        const QString path = config->filePath();
        QCOMPARE(QFileInfo(path).absolutePath(), directory);
        QCOMPARE(readFile(path), config->content().toLatin1());
        // With a directory set, the working directory gets no copy.
        QVERIFY(QDir().entryList({QStringLiteral("*.q7cfg")}, QDir::Files).isEmpty());
        // Private whatever the umask: nothing for group or others.
        QCOMPARE(int(QFileInfo(path).permissions() & GROUP_AND_OTHERS), 0);
        QCOMPARE(int(QFileInfo(directory).permissions() & GROUP_AND_OTHERS), 0);

        // A second launch replaces the file in place: one file, new content.
        auto second = build("Ethernet", "Blue", {102});
        second->setServerProgram(QStringLiteral("/bin/true"));
        second->setDirectory(directory);
        second->launch();
        QCOMPARE(second->status(), int(TelemetryServerConfig::Success));
        QCOMPARE(second->filePath(), path);
        QCOMPARE(readFile(path), second->content().toLatin1());
        // Hidden files count here as well, so the replacement may not leave a temporary file
        // behind.
        QCOMPARE(QDir(directory).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("telemetry-server.q7cfg")});
    }

private:
    // Held by pointer so that init() can make a new directory for each test and cleanup() can
    // delete it at a chosen moment.
    std::unique_ptr<QTemporaryDir> workDir;
    QString previousDir;
};

// Creates a QCoreApplication without a GUI, which applicationFilePath() needs.
QTEST_GUILESS_MAIN(TestTelemetryServerConfig)
#include "tst_telemetryserverconfig.moc"
