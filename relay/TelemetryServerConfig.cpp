/*
 * Builds a server configuration from two resource templates, writes it to a file and starts the
 * server on it. The constructor fills _content with one item per usable radio and sets the status
 * that launch() requires to be Success. launch() then resolves the program, writes the file and
 * starts the process detached; a step that fails leaves its code in _status, which statusMessage()
 * turns into text. The program and directory must be set before launch() to have an effect on it.
 */
#include "TelemetryServerConfig.h"

#include "PrivateFile.h"
#include "RelayLog.h"
#include "TelemetryServerDefault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kv {

namespace {

bool readResource(const QString &path, QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Latin-1 maps each byte to one character and writeFile() encodes the same way, so template
    // text outside the placeholders keeps its bytes.
    text = QString::fromLatin1(file.readAll());
    return true;
}

} // namespace

QString xmlAttributeEscaped(const QString &text)
{
    // Works on code points, not UTF-16 units, so a character outside the basic plane gives one
    // reference: U+1F600 becomes &#x1F600; and not two surrogates, which XML forbids. Only the
    // digits are upper-cased, since the x must stay small.
    QString out;
    // &, <, > and " as entities first; their text is printable ASCII.
    for (const char32_t c : text.toHtmlEscaped().toUcs4()) {
        if (c >= 0x20 && c < 0x7f)
            out += QChar(char16_t(c));
        else if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x7f && c != 0xfffe && c != 0xffff))
            out += QStringLiteral("&#x%1;").arg(QString::number(uint(c), 16).toUpper());
        else
            out += QLatin1Char('?'); // not a character of XML 1.0
    }
    return out;
}

QString TelemetryServerConfig::defaultServerProgram()
{
    return QStringLiteral(KV_DEFAULT_TELEMETRY_SERVER);
}

QString TelemetryServerConfig::statusMessage() const
{
    switch (_status) {
    case ResourceUnavailable:
        return tr("Resource unavailable.");
    case ServerNotInstalled:
        return tr("Q7 Server installation not found at %1.")
            .arg(QDir::toNativeSeparators(_serverProgram));
    // Both file failures show the same message; the precise reason goes to the debug log in
    // launch().
    case FileNotCreated:
    case FileNotWritten:
        return tr("File system access denied.");
    case LaunchFailed:
        return tr("Failed to launch Q7 Server.");
    default:
        return QString();
    }
}

TelemetryServerConfig::TelemetryServerConfig(const QString &addressName, const QString &team,
                                             const int32_t *serials, unsigned count,
                                             uint16_t basePort)
{
    QString root;
    QString item;
    if (!readResource(QStringLiteral(":/morvik/resources/q7.root"), root) ||
        !readResource(QStringLiteral(":/morvik/resources/q7.item"), item)) {
        // _content stays empty, and this status keeps launch() from writing it.
        _status = ResourceUnavailable;
        return;
    }

    const QString teamAttr = xmlAttributeEscaped(team);
    const QString addressAttr = xmlAttributeEscaped(addressName);
    QString items;
    QSet<int32_t> written; // a second item on the same port would stop the server
    for (unsigned i = 0; i < count; ++i) {
        const int32_t serial = serials[i];
        const std::optional<uint16_t> port = relayPortFor(serial, basePort);
        if (!port) {
            reportNoRelayPort(serial, basePort);
            continue;
        }
        if (written.contains(serial))
            continue;
        written.insert(serial);
        // One pass over the template, so no value is searched for placeholders.
        const QString number = QString::number(serial);
        // The description takes the raw team name and is escaped as a whole; with teamAttr in it
        // the name would be escaped twice. Serial 7 above base 13000 gives "Radio 7" and port
        // 13007.
        items +=
            item.arg(QStringLiteral("Radio %1").arg(number), teamAttr,
                     xmlAttributeEscaped(QStringLiteral("Radio %1 on team %2").arg(number, team)),
                     QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), addressAttr,
                     QString::number(*port));
    }
    // A single arg() call, so a percent sign in a team name within items is not taken for a
    // placeholder.
    _content = root.arg(items);
}

QString TelemetryServerConfig::resolveProgram(const QString &program)
{
    if (program.isEmpty())
        return QString();
    // On Windows separator() is a backslash but a slash works too, so either one marks a path.
    if (!program.contains(QLatin1Char('/')) && !program.contains(QDir::separator()))
        return QStandardPaths::findExecutable(program);
    // Whether the file exists is not checked here; launch() does that.
    return QFileInfo(program).absoluteFilePath();
}

int TelemetryServerConfig::writeFile(QString &error)
{
    if (!_directory.isEmpty() && !PrivateFile::makeDirectory(_directory, error))
        return FileNotCreated;
    // Relative to the working directory when no directory is set.
    const QString path = _directory.isEmpty() ? QLatin1String(FILE_NAME)
                                              : QDir(_directory).filePath(QLatin1String(FILE_NAME));
    switch (PrivateFile::replace(path, _content.toLatin1(), error)) {
    case PrivateFile::Replaced::NotCreated:
        return FileNotCreated;
    case PrivateFile::Replaced::NotWritten:
        return FileNotWritten;
    case PrivateFile::Replaced::Done:
        break;
    }
    // Set only after a successful replace, so filePath() stays empty on failure. Absolute, because
    // it is passed to another process.
    _filePath = QFileInfo(path).absoluteFilePath();
    return Success;
}

void TelemetryServerConfig::launch()
{
    if (_status != Success)
        return;
    // Checked once and started as checked: no later look-up in PATH.
    const QString program = resolveProgram(_serverProgram);
    // An empty result is a bare name not found in PATH; exists() catches a path that leads
    // nowhere.
    if (program.isEmpty() || !QFileInfo::exists(program)) {
        _status = ServerNotInstalled;
        return;
    }
    QString error;
    _status = writeFile(error);
    if (_status != Success) {
        qCDebug(lcRelay).noquote() << "Telemetry-server configuration:" << error;
        return;
    }
    _startedProgram = program;
    QProcess server;
    server.setProgram(program);
    server.setArguments({QStringLiteral("-f"), QDir::toNativeSeparators(_filePath)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the variable along with the rest of the environment.
    environment.remove(QLatin1String(PASSWORD_ENV));
    server.setProcessEnvironment(environment);
#ifdef Q_OS_WIN
    // A console of its own without a window, and no standard handles of the
    // relay's: the server's lines stay out of the relay's console or log, and
    // the console's Ctrl+C is the relay's alone.
    server.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_NO_WINDOW; });
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
#endif
    // Tells only whether the process could be started. The server runs on after the QProcess
    // object is gone, and its later exit is not noticed here.
    if (!server.startDetached())
        _status = LaunchFailed;
}

} // namespace kv
