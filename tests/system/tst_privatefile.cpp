/*
 * Files and folders are created, replaced, read and judged through PrivateFile, and the resulting
 * modes, contents and error texts are checked on a real file system. init() gives each case, and
 * each data row, an empty folder and a umask of 0, so a restrictive mode can only come from the
 * code under test; cleanup() undoes both. The full-disk case runs in a forked child with a tiny
 * file system of its own and reports through its exit code. Cases that need another owner or a
 * mount namespace are skipped where the system does not allow it.
 */
#include "FileMode.h"
#include "PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kv::PrivateFile;

namespace {

// Kept apart from 0, which means passed, and from 1 to 5, which name the step that failed in
// onFullDisk().
constexpr int CHILD_SKIPPED = 77;

// Permission bits of the path itself: lstat() does not follow a symbolic link, so a link left in
// place is not mistaken for its target. A failure gives 0, which none of the cases expects.
mode_t modeOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The marker keeps a file that cannot be read apart from one that is empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a child does in a mount namespace of its own with a small tmpfs on
// dir: 0 when the check passed, CHILD_SKIPPED when no namespace could be made.
int onFullDisk(const QString &dir)
{
    // Mounting needs privileges. Root has them; anyone else first gets them inside a new user
    // namespace, which some systems forbid.
    if (geteuid() != 0 && ::unshare(CLONE_NEWUSER) != 0)
        return CHILD_SKIPPED;
    // The order matters: first a separate mount namespace, then private propagation for the whole
    // tree, and only then the mount. Without the second step the tmpfs could spread to the mounts
    // of the host.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") != 0)
        return CHILD_SKIPPED;
    const QString path = dir + QStringLiteral("/m.prom");
    QString error;
    if (PrivateFile::replace(path, "good\n", error) != PrivateFile::Replaced::Done)
        return 1;
    // Fill the rest of the disk.
    const QByteArray block(4096, 'x');
    QFile filler(dir + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return 2;
    // The bound of 64 blocks is 256 KiB, four times the disk, so the disk fills up before the loop
    // runs out. flush() is part of the condition because QFile buffers: write() alone may succeed
    // with no room left.
    for (int i = 0; i < 64 && filler.write(block) == block.size() && filler.flush(); ++i) {
    }
    filler.close();
    // Larger than the whole disk, so it cannot fit even if a few pages are still free.
    const QByteArray large(256 * 1024, 'y');
    if (PrivateFile::replace(path, large, error) != PrivateFile::Replaced::NotWritten)
        return 3;
    // The error has to name the file, and the old contents must be intact: a replacement that
    // emptied the file first would fail here.
    if (!error.contains(QStringLiteral("m.prom")) || contents(path) != "good\n")
        return 4;
    // No half-written file is left beside it.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden).size() == 2 ? 0 : 5;
}

} // namespace

class TestPrivateFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function, and around every row of one
    // with data.
    void init();
    void cleanup();
    void foldersArePrivate();
    void anotherUsersFolderIsRefused();
    void appendedFiles_data();
    void appendedFiles();
    void replacedFilesArePrivate();
    void fullDiskKeepsTheOldFile();
    void boundedReads_data();
    void boundedReads();
    void distrust_data();
    void distrust();

private:
    // Held by pointer so that each case can get a new folder and drop the old one.
    std::unique_ptr<QTemporaryDir> _dir;
    mode_t _previousMask = 0;
};

void TestPrivateFile::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Every case runs as a careless start would: nothing masked.
    _previousMask = ::umask(0);
}

void TestPrivateFile::cleanup()
{
    ::umask(_previousMask);
    // Deletes the folder with all that the case left in it.
    _dir.reset();
}

void TestPrivateFile::foldersArePrivate()
{
    QString error;
    const QString nested = _dir->filePath(QStringLiteral("a/b/c"));
    QVERIFY2(PrivateFile::makeDirectory(nested, error), qPrintable(error));
    // The parents count too: with a umask of 0, a plain mkdir would leave a and a/b at 0777.
    for (const char *folder : {"a", "a/b", "a/b/c"})
        QCOMPARE(modeOf(_dir->filePath(QLatin1String(folder))), mode_t(0700));

    // A folder of ours left open to all is closed again.
    const QString open = _dir->filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkdir(open));
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    QVERIFY2(PrivateFile::makeDirectory(open, error), qPrintable(error));
    QCOMPARE(modeOf(open), mode_t(0700));

    // A file where the folder should be.
    const QString file = _dir->filePath(QStringLiteral("file"));
    QVERIFY(writeBytes(file, "x"));
    // An existing path that is no folder is an error; the file is not removed to make room.
    QVERIFY(!PrivateFile::makeDirectory(file, error));
    QVERIFY2(error.contains(QStringLiteral("not a folder")), qPrintable(error));
}

void TestPrivateFile::anotherUsersFolderIsRefused()
{
    const QString planted = _dir->filePath(QStringLiteral("planted"));
    QVERIFY(QDir().mkdir(planted));
    // The last argument gives the folder to another user, which takes rights the test may not
    // have; hence the separate NotPossible result.
    const kv::test::FileMode::Result made = kv::test::FileMode::set(planted, 0777, true);
    if (made == kv::test::FileMode::NotPossible)
        QSKIP(kv::test::FileMode::SKIP_REASON);
    QCOMPARE(made, kv::test::FileMode::Done);
    QString error;
    QVERIFY(!PrivateFile::makeDirectory(planted, error));
    QVERIFY2(error.contains(QStringLiteral("belongs to another user")), qPrintable(error));
    // The refusal has to come before any change: the mode of a folder that is not ours stays 0777.
    QCOMPARE(modeOf(planted), mode_t(0777));
}

void TestPrivateFile::appendedFiles_data()
{
    QTest::addColumn<QString>("existing"); // "", "file 0666", "symlink", "fifo"
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("new file") << "" << true << "";
    QTest::newRow("file left open to all") << "file 0666" << true << "";
    QTest::newRow("symbolic link planted") << "symlink" << false << "is a symbolic link";
    // Refused at once, never waited on for a reader.
    QTest::newRow("FIFO planted") << "fifo" << false << "log.txt";
}

void TestPrivateFile::appendedFiles()
{
    QFETCH(QString, existing);
    QFETCH(bool, opened);
    QFETCH(QString, refusal);
    const QString path = _dir->filePath(QStringLiteral("log.txt"));
    const QString target = _dir->filePath(QStringLiteral("target"));
    // Written in every row, so that the refused ones can show that nothing was appended through a
    // link.
    QVERIFY(writeBytes(target, "target\n"));
    if (existing == QLatin1String("file 0666")) {
        QVERIFY(writeBytes(path, "before\n"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    } else if (existing == QLatin1String("symlink")) {
        QVERIFY(QFile::link(target, path));
    } else if (existing == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    QFile file;
    QString error;
    QCOMPARE(PrivateFile::openForAppend(file, path, error), opened);
    if (!opened) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(contents(target), QByteArray("target\n"));
        return;
    }
    QCOMPARE(file.write("line\n"), qint64(5));
    file.close();
    // Covers both accepted rows: a new file is created with 0600, and one found with 0666 is
    // tightened to it.
    QCOMPARE(modeOf(path), mode_t(0600));
    // Only the end is compared, because one row starts with "before\n" already in the file.
    QVERIFY(contents(path).endsWith("line\n"));
}

void TestPrivateFile::replacedFilesArePrivate()
{
    const QString path = _dir->filePath(QStringLiteral("m.prom"));
    const QString target = _dir->filePath(QStringLiteral("target"));
    QVERIFY(writeBytes(target, "target\n"));
    QVERIFY(QFile::link(target, path));
    QString error;
    QCOMPARE(PrivateFile::replace(path, "new\n", error), PrivateFile::Replaced::Done);
    // The link itself is replaced; what it pointed at is untouched.
    QCOMPARE(contents(target), QByteArray("target\n"));
    QCOMPARE(contents(path), QByteArray("new\n"));
    QCOMPARE(modeOf(path), mode_t(0600));
    // Needed besides the contents, since reading the path would follow a link as well.
    QVERIFY(!QFileInfo(path).isSymLink());

    // For a reader of another account: readable by all, writable by none but us.
    QCOMPARE(PrivateFile::replace(path, "shared\n", error, PrivateFile::Readers::All),
             PrivateFile::Replaced::Done);
    // The file was 0600 a moment ago. The new mode comes from the argument and is not inherited
    // from the file being replaced.
    QCOMPARE(modeOf(path), mode_t(0644));

    // A missing parent folder is reported as NotCreated, unlike the full disk, where the file
    // could be started but not filled. The parent is not created on the way.
    QCOMPARE(PrivateFile::replace(_dir->filePath(QStringLiteral("gone/m.prom")), "x", error),
             PrivateFile::Replaced::NotCreated);
    QVERIFY2(error.contains(QStringLiteral("gone/m.prom")), qPrintable(error));
}

void TestPrivateFile::fullDiskKeepsTheOldFile()
{
    const QString disk = _dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(disk));
    // The namespaces and the mount belong to the child and vanish with it, so the test process
    // keeps its own view of the disk.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // _exit() ends the child on the spot. Returning would let it run the remaining cases a second
    // time, and exit() would run the parent's exit handlers in the child.
    if (child == 0)
        ::_exit(onFullDisk(disk));
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // False when a signal ended the child; its exit code would mean nothing then.
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == CHILD_SKIPPED)
        QSKIP("no mount namespace of our own can be made here");
    // A value other than 0 names the failed step; 3, for instance, means that the oversized write
    // was not reported as NotWritten.
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestPrivateFile::boundedReads_data()
{
    QTest::addColumn<QString>("path"); // relative to the work folder unless absolute
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("small file") << "small" << QByteArray("pw\n") << "";
    // An empty file is a success with no bytes, not a refusal.
    QTest::newRow("empty file") << "empty" << QByteArray() << "";
    QTest::newRow("at the cap") << "cap" << QByteArray(64, 'c') << "";
    // One byte over: 65 bytes against a cap of 64, while the row before shows that exactly 64
    // pass.
    QTest::newRow("above the cap") << "large" << QByteArray() << "larger than 64 bytes";
    QTest::newRow("FIFO") << "fifo" << QByteArray() << "not a plain file";
    // /dev/zero reports a size of 0 yet never ends, so looking at the size alone would not stop
    // it; the kind of file has to be checked.
    QTest::newRow("device") << "/dev/zero" << QByteArray() << "not a plain file";
    QTest::newRow("folder") << "." << QByteArray() << "not a plain file";
    QTest::newRow("missing") << "missing" << QByteArray() << "missing";
}

void TestPrivateFile::boundedReads()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    QFETCH(QString, refusal);
    QVERIFY(writeBytes(_dir->filePath(QStringLiteral("small")), "pw\n"));
    QVERIFY(writeBytes(_dir->filePath(QStringLiteral("empty")), ""));
    QVERIFY(writeBytes(_dir->filePath(QStringLiteral("cap")), QByteArray(64, 'c')));
    QVERIFY(writeBytes(_dir->filePath(QStringLiteral("large")), QByteArray(65, 'l')));
    QCOMPARE(::mkfifo(QFile::encodeName(_dir->filePath(QStringLiteral("fifo"))).constData(), 0600),
             0);

    QString error;
    // QDir::filePath() leaves an absolute path alone, so /dev/zero is used as given while the
    // other names fall inside the work folder.
    const std::optional<QByteArray> bytes =
        PrivateFile::readBounded(QDir(_dir->path()).filePath(path), 64, error);
    // An empty refusal in the row means that the read must succeed.
    QCOMPARE(bool(bytes), refusal.isEmpty());
    if (bytes)
        QCOMPARE(*bytes, expected);
    else
        QVERIFY2(error.contains(refusal), qPrintable(error));
}

void TestPrivateFile::distrust_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("givenAway");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ours, 0600") << 0600 << false << "";
    // Being readable by others is no ground for distrust; only write access and ownership count.
    QTest::newRow("ours, readable by all") << 0644 << false << "";
    QTest::newRow("writable by the group") << 0620 << false << "other users may write to it";
    QTest::newRow("writable by all") << 0666 << false << "other users may write to it";
    QTest::newRow("another user's") << 0600 << true << "belongs to another user";
}

void TestPrivateFile::distrust()
{
    QFETCH(int, mode);
    QFETCH(bool, givenAway);
    QFETCH(QString, reason);
    const QString path = _dir->filePath(QStringLiteral("settings.ini"));
    QVERIFY(writeBytes(path, "[service]\nhost=x\n"));
    const kv::test::FileMode::Result made = kv::test::FileMode::set(path, mode, givenAway);
    if (made == kv::test::FileMode::NotPossible)
        QSKIP(kv::test::FileMode::SKIP_REASON);
    QCOMPARE(made, kv::test::FileMode::Done);
    const QString found = PrivateFile::distrustReason(path);
    // Compared separately because every text contains the empty string, so the next check alone
    // would accept any reason for a trusted file.
    QCOMPARE(found.isEmpty(), reason.isEmpty());
    QVERIFY2(found.contains(reason), qPrintable(found));
    // A missing file gives no reason either, so an empty answer does not prove that the file
    // exists.
    QCOMPARE(PrivateFile::distrustReason(_dir->filePath(QStringLiteral("missing"))), QString());
}

QTEST_GUILESS_MAIN(TestPrivateFile)
#include "tst_privatefile.moc"
