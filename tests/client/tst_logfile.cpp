/*
 * Checks the log's line format and that opening a log creates its directory and appends to what is
 * there. initTestCase() runs first and points the configuration home into a temporary directory,
 * which keeps the tests away from the user's real files.
 */
#include "ConfigDirectory.h"
#include "LogFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsWithoutLeadingZeros_data();
    void formatsWithoutLeadingZeros();
    void createsMissingDirectoryAndAppends();

private:
    // Deleted together with the test object, including the folders created below it.
    QTemporaryDir _home;
};

void TestLogFile::initTestCase()
{
    QVERIFY(_home.isValid());
    // A configuration home whose parent folders do not exist yet.
    qputenv("XDG_CONFIG_HOME", _home.filePath(QStringLiteral("a/b")).toLocal8Bit());
}

void TestLogFile::formatsWithoutLeadingZeros_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("line");
    QTest::newRow("single digits") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 12))
                                   << QStringLiteral("[2024/3/7 9:5:12] Connect\n");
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

void TestLogFile::createsMissingDirectoryAndAppends()
{
    const QString path = kv::configDirectory() + QStringLiteral("/test.txt");
    // Has to hold before the first open(), or the creation of the directory would go untested.
    QVERIFY(!QDir(kv::configDirectory()).exists());
    for (const char *text : {"first", "second"}) {
        // A new LogFile each round, so the second open() meets an existing file and must not
        // truncate it.
        kv::LogFile log(QStringLiteral("test.txt"));
        QVERIFY(log.open());
        log.write(QString::fromLatin1(text));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two lines that each end in a line feed split into three parts, the last one empty.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith("] first"));
    QVERIFY(lines[1].endsWith("] second"));
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
