/*
 * The cases pin down what a log line looks like, which folder logs live in, and how a log file is
 * moved, rotated, rate-limited and reopened. They work on real files: initTestCase() points the
 * program at folders inside one temporary directory before any case runs, and all cases share
 * those folders. Qt Test runs the slots in the order they are declared, and
 * createsMissingDirectoryAndAppends() needs the log folder not to exist yet, so it comes before
 * the cases that write there. The file-based cases use different file names, so leftovers of one
 * do not disturb the next.
 */
#include "ConfigDirectory.h"
#include "LineText.h"
#include "LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsWithoutLeadingZeros_data();
    void formatsWithoutLeadingZeros();
    void textStaysOnItsLine_data();
    void textStaysOnItsLine();
    void createsMissingDirectoryAndAppends();
    void logsGoToTheStateFolder_data();
    void logsGoToTheStateFolder();
    void oldLogsMoveOnce();
    void rotatesOnceAtTheCap();
    void repeatedLinesAreCounted();
    void reopensAfterARotationByAnother();

private:
    // Root of every folder the cases write to; it is deleted with the test object, so nothing
    // reaches the real home.
    QTemporaryDir _home;
};

void TestLogFile::initTestCase()
{
    QVERIFY(_home.isValid());
#ifdef Q_OS_WIN
    // Windows names its folders without the environment: the program's own
    // seam instead, a folder whose parent folders do not exist yet.
    kv::setConfigDirectory(_home.filePath(QStringLiteral("a/b/tst_logfile")));
#else
    // A configuration home and a state home whose parent folders do not
    // exist yet.
    qputenv("XDG_CONFIG_HOME", _home.filePath(QStringLiteral("a/b")).toLocal8Bit());
    // The two homes differ, so a log that lands beside the settings shows up as an error. Logs are
    // then expected in c/d/tst_logfile below the temporary directory.
    qputenv("XDG_STATE_HOME", _home.filePath(QStringLiteral("c/d")).toLocal8Bit());
#endif
}

void TestLogFile::formatsWithoutLeadingZeros_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("line");
    QTest::newRow("single digits") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 12))
                                   << QStringLiteral("[2024/3/7 9:5:12] Connect\n");
    // Zero is the edge case of dropping leading zeros: each part must still print one digit,
    // giving 0:0:0 and not empty fields.
    QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0))
                              << QStringLiteral("[2025/1/1 0:0:0] Connect\n");
    QTest::newRow("two digits") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))
                                << QStringLiteral("[2026/12/31 23:59:59] Connect\n");
}

void TestLogFile::formatsWithoutLeadingZeros()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, line);
    QCOMPARE(kv::LogFile::formatLine(when, QStringLiteral("Connect")), line);
}

void TestLogFile::textStaysOnItsLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    // The path holds a backslash followed by r, which looks just like the escape for CR. It must
    // still pass unchanged, so an escaped line cannot be turned back into the original text with
    // certainty.
    QTest::newRow("plain, with backslash and non-ASCII letters")
        << QStringLiteral("Team Bl\u00e5 C:\\relay") << QStringLiteral("Team Bl\u00e5 C:\\relay");
    QTest::newRow("a forged journal line")
        << QStringLiteral("Ops\n<0>kv-relay: forged emergency line")
        << QStringLiteral("Ops\\n<0>kv-relay: forged emergency line");
    // CR and tab have short escapes; control characters without one get two hex digits, so NUL
    // becomes \x00 and DEL becomes \x7f.
    QTest::newRow("CR, tab, NUL, DEL") << QStringLiteral("a\rb\tc") + QChar(0) + QChar(0x7f)
                                       << QStringLiteral("a\\rb\\tc\\x00\\x7f");
    // 0x9b is the single-character form of ESC [, so escaping ESC alone would still let a terminal
    // command through. It is appended as a QChar because in a literal the compiler would read
    // \x9b2 as one longer escape.
    QTest::newRow("terminal escapes") << QStringLiteral("\x1b[31mred\x1b[0m") + QChar(0x9b) + "2J"
                                      << QStringLiteral("\\e[31mred\\e[0m\\x9b2J");
    QTest::newRow("Unicode line separators")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
}

// Text from the service cannot end its log line or start one of its own.
void TestLogFile::textStaysOnItsLine()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(kv::lineSafe(text), safe);
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 12));
    // formatLine() has to escape by itself, so its callers can hand over raw text. The only real
    // newline in the result is the one that ends the line.
    QCOMPARE(kv::LogFile::formatLine(when, text),
             QStringLiteral("[2024/3/7 9:5:12] ") + safe + '\n');
}

void TestLogFile::createsMissingDirectoryAndAppends()
{
    const QString path = kv::logDirectory() + QStringLiteral("/test.txt");
    // This holds only while no earlier case has opened a log; a new case that writes one belongs
    // after this one.
    QVERIFY(!QDir(kv::logDirectory()).exists());
    for (const char *text : {"first", "second"}) {
        // Each round has its own LogFile, destroyed at the end of the round, so the second open()
        // meets an existing file and must append to it instead of emptying it.
        kv::LogFile log(QStringLiteral("test.txt"));
        QVERIFY(log.open());
        log.write(QString::fromLatin1(text));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two lines that each end in a newline split into three parts, the last one empty. A missing
    // final newline would give two parts, a stray blank line four.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith("] first"));
    QVERIFY(lines[1].endsWith("] second"));
}

void TestLogFile::logsGoToTheStateFolder_data()
{
    QTest::addColumn<QString>("stateHome"); // empty: unset
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("chosen"); // set by the program; empty: none
    QTest::addColumn<QString>("expected");
    QTest::newRow("state home") << "/s"
                                << "/h"
                                << ""
                                << "/s/tst_logfile";
    // Without XDG_STATE_HOME the folder falls back to .local/state below HOME, again with the
    // program's name added.
    QTest::newRow("no state home") << ""
                                   << "/h"
                                   << ""
                                   << "/h/.local/state/tst_logfile";
    // A folder chosen by the program wins over the environment and is used as it stands, with no
    // program name added.
    QTest::newRow("chosen by the program") << "/s"
                                           << "/h"
                                           << "/var/lib/x"
                                           << "/var/lib/x";
}

void TestLogFile::logsGoToTheStateFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the logs beside the settings");
#endif
    QFETCH(QString, stateHome);
    QFETCH(QString, home);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    // The environment belongs to the whole process, so the values set up for the other cases are
    // kept here and put back below.
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    const QByteArray previousHome = qgetenv("HOME");
    if (stateHome.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", stateHome.toLocal8Bit());
    qputenv("HOME", home.toLocal8Bit());
    kv::setConfigDirectory(chosen);
    const QString directory = kv::logDirectory();
    const QString config = kv::configDirectory();
    // Everything is put back before the first comparison, because a failing QCOMPARE returns at
    // once and would leave the later cases with folders such as /s. An empty name means that no
    // folder is chosen.
    kv::setConfigDirectory(QString());
    qputenv("XDG_STATE_HOME", previousState);
    qputenv("HOME", previousHome);
    QCOMPARE(directory, expected);
    // The settings stay in the configuration folder unless the program chose one for both.
    QCOMPARE(config == directory, !chosen.isEmpty());
}

// The first start after an update moves the logs kept beside the settings;
// later starts leave whatever is there alone.
void TestLogFile::oldLogsMoveOnce()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the logs beside the settings: nothing moves");
#endif
    const QDir config(kv::configDirectory());
    const QDir logs(kv::logDirectory());
    // The old files are planted in the configuration folder, which nothing before this point is
    // sure to have created.
    QVERIFY(kv::ensureConfigDirectory());
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // A file that cannot be opened reads as empty. As each planted file has contents, a missing
    // one fails the comparison.
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Each file contains its own name, so the contents show later which file ended up where.
    // settings.ini is not named in the move and must stay.
    for (const char *name : {"old.txt", "old.txt.1", "other.txt", "settings.ini"})
        QVERIFY(write(config.filePath(QLatin1String(name)), name));

    // Only base names are passed; the rotated copy old.txt.1 has to follow old.txt without being
    // listed.
    kv::moveOldLogs({QStringLiteral("old.txt"), QStringLiteral("other.txt")});
    for (const char *name : {"old.txt", "old.txt.1", "other.txt"}) {
        QVERIFY2(!config.exists(QLatin1String(name)), name);
        QCOMPARE(read(logs.filePath(QLatin1String(name))), QByteArray(name));
    }
    QVERIFY(config.exists(QStringLiteral("settings.ini")));
    // other.txt never had a rotated copy, and the move must not make one up.
    QVERIFY(!logs.exists(QStringLiteral("other.txt.1")));

    // An older copy found later does not replace the moved one.
    QVERIFY(write(config.filePath(QStringLiteral("old.txt")), "older"));
    // The target now exists, so this call must neither overwrite it nor delete the source:
    // "old.txt" stays in the log folder and "older" beside the settings.
    kv::moveOldLogs({QStringLiteral("old.txt")});
    QCOMPARE(read(logs.filePath(QStringLiteral("old.txt"))), QByteArray("old.txt"));
    QCOMPARE(read(config.filePath(QStringLiteral("old.txt"))), QByteArray("older"));
}

namespace {

// Returns the text of each line without its time stamp: "[2024/3/7 9:5:12] last" gives "last". The
// cut is at the first "] ", so a later one inside the text survives. A file that cannot be opened
// gives an empty list.
QStringList texts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The newline that ends the file leaves an empty last part, which is no log line.
        if (!line.isEmpty())
            lines << QString::fromUtf8(line.mid(line.indexOf("] ") + 2));
    }
    return lines;
}

} // namespace

void TestLogFile::rotatesOnceAtTheCap()
{
    const QString path = kv::logDirectory() + QStringLiteral("/rotating.txt");
    const QString line(1000, QLatin1Char('x'));
    kv::LogFile log(QStringLiteral("rotating.txt"));
    QVERIFY(log.open());
    // Three files' worth: the current file and one previous are kept.
    const qint64 lines = 3 * kv::LogFile::MAX_SIZE / line.size();
    // The index in front makes every line distinct, so the check at the end can tell whether one
    // was lost between two files.
    for (qint64 i = 0; i < lines; ++i)
        log.write(QString::number(i) + line);
    log.write(QStringLiteral("last"));
    QVERIFY(QFileInfo(path).size() <= kv::LogFile::MAX_SIZE);
    QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() <= kv::LogFile::MAX_SIZE);
    // The previous file must be nearly full. A line is a little over 1000 bytes, so rotating only
    // when the next one no longer fits leaves less than 2000 bytes unused.
    QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() >
            kv::LogFile::MAX_SIZE - 2 * line.size());
    QVERIFY(!QFile::exists(path + QStringLiteral(".2")));
    QCOMPARE(texts(path).constLast(), QStringLiteral("last"));
    // No line is lost at a rotation: the previous file ends where the current one starts.
    const qint64 firstKept = texts(path).constFirst().chopped(line.size()).toLongLong();
    QCOMPARE(texts(path + QStringLiteral(".1")).constLast().chopped(line.size()).toLongLong(),
             firstKept - 1);
}

void TestLogFile::repeatedLinesAreCounted()
{
    const QString path = kv::logDirectory() + QStringLiteral("/repeats.txt");
    {
        kv::LogFile log(QStringLiteral("repeats.txt"));
        QVERIFY(log.open());
        qint64 now = 0;
        // The log reads its time from now, captured by reference, so intervals pass by adding to a
        // number and the case never has to wait.
        log.setClock([&now] { return now; });
        const auto intervalPasses = [&now] { now += kv::LogFile::REPEAT_INTERVAL_MS + 1; };
        // The first call is written at once and the other 999 are only counted, since the clock
        // stands still.
        for (int i = 0; i < 1000; ++i)
            log.writeRateLimited(QStringLiteral("bad magic"));
        log.write(QStringLiteral("other"));
        intervalPasses();
        // The interval is over, so the 999 pending repeats are written as one line. This call is
        // not written in full but starts the next count at 1.
        log.writeRateLimited(QStringLiteral("bad magic"));
        // Counts are kept per text: this one has not been seen, so it is written in full although
        // "bad magic" is being held back.
        log.writeRateLimited(QStringLiteral("bad CRC"));
        intervalPasses();
        // An interval without repeats: the next line counts as a first again.
        log.write(QStringLiteral("quiet"));
        intervalPasses();
        log.writeRateLimited(QStringLiteral("bad magic"));
        log.writeRateLimited(QStringLiteral("bad magic"));
    }
    // Compared only after the block has destroyed the log, because the last "repeated 1 times" was
    // still pending and is written at closing. The earlier one came out just before "quiet", the
    // first line after its interval.
    QCOMPARE(texts(path), (QStringList{"bad magic", "other", "bad magic ... repeated 999 times",
                                       "bad CRC", "bad magic ... repeated 1 times", "quiet",
                                       "bad magic", "bad magic ... repeated 1 times"}));
}

// After logrotate moved the file away, reopenAll() (SIGHUP in kv-relay)
// makes the next line start a new file, 0600 whatever the umask.
void TestLogFile::reopensAfterARotationByAnother()
{
#ifdef Q_OS_WIN
    QSKIP("Windows moves no file that is open: there is no rotation by another");
#else
    kv::LogFile log(QStringLiteral("reopened.txt"));
    const QString path = log.filePath();
    QVERIFY(log.open());
    log.write(QStringLiteral("before"));
    // An open descriptor follows the file and not its name, so the next line still lands in the
    // renamed file.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
    log.write(QStringLiteral("still into the moved file"));
    // With nothing masked, the mode of the new file can only come from the log code. The old mask
    // returns before the comparisons, which may leave the function early.
    const mode_t previousMask = umask(0);
    kv::LogFile::reopenAll();
    log.write(QStringLiteral("after"));
    umask(previousMask);
    QCOMPARE(texts(path + QStringLiteral(".old")),
             (QStringList{"before", "still into the moved file"}));
    QCOMPARE(texts(path), QStringList{"after"});
    // Qt keeps permissions in hexadecimal digits, not octal ones: 0x0070 are the group's bits and
    // 0x0007 those of others. None of them may be set.
    QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFile::Permissions());
#endif
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
