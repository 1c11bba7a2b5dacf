/*
 * Checks how the window program answers its command line, on two levels. handle() and
 * withoutQtOptions() are called directly with string lists, while two other tests start the built
 * program as a child process and judge its exit code and output. The table-driven tests come in
 * pairs: the _data slot fills the rows, and the slot of the same name then runs once per row and
 * fetches the columns by name. Column names and types in a pair therefore have to match.
 */
#include "KvVersion.h"
#include "WindowCommandLine.h"

#include <QProcess>
#include <QTest>

#include <optional>

class TestWindowCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void handle_data();
    void handle();
    void textsNeedNoDisplay_data();
    void textsNeedNoDisplay();
    void qtOptionsAreTakenOut_data();
    void qtOptionsAreTakenOut();
    void qtOptionsAreNotRefused();
};

void TestWindowCommandLine::handle_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the window runs
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("minimised");
    // Built from the running application's name, which here is the test executable's own, so the
    // version rows hold whatever this executable is called.
    const QString version =
        QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), KV_VERSION);
    QTest::newRow("none") << QStringList{} << -1 << ""
                          << "" << false;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Options:"
                            << "" << false;
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version"
                        << "" << false;
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << "-platform NAME"
                                << "" << false;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "" << false;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "" << false;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << ""
                                    << "Unknown option 'bogus'." << false;
    QTest::newRow("an argument") << QStringList{"file.txt"} << 1 << ""
                                 << "unexpected argument \"file.txt\"" << false;
    // The refusal wins over the later --help: exit code 1, and the empty out column demands that
    // no help text is printed.
    QTest::newRow("help after an unknown option") << QStringList{"--bogus", "--help"} << 1 << ""
                                                  << "Unknown option 'bogus'." << false;
    // What the desktop session's autostart entry starts.
    QTest::newRow("--minimised") << QStringList{"--minimised"} << -1 << ""
                                 << "" << true;
    QTest::newRow("--help names --minimised") << QStringList{"--help"} << 0 << "--minimised"
                                              << "" << false;
    // A refused command line leaves minimised false, although --minimised came first and is valid
    // by itself.
    QTest::newRow("--minimised and an unknown option")
        << QStringList{"--minimised", "--bogus"} << 1 << ""
        << "Unknown option 'bogus'." << false;
}

void TestWindowCommandLine::handle()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, minimised);
    QString outText;
    QString errText;
    QTextStream outStream(&outText);
    QTextStream errStream(&errText);
    // The first entry takes the place of the program name, as in argv, so the row's own arguments
    // start at index 1.
    const kv::WindowCommandLine::Outcome result = kv::WindowCommandLine::handle(
        QStringList{QStringLiteral("korvane-vantix")} + arguments, outStream, errStream);
    outStream.flush();
    errStream.flush();
    // An outcome without an exit code means that the window should run. Mapping it to -1 lets one
    // int column cover both cases.
    QCOMPARE(result.exitCode.value_or(-1), exitCode);
    QCOMPARE(result.minimised, minimised);
    // An empty expectation demands a silent stream. Otherwise a fragment is enough, so the help
    // text can change around it.
    if (out.isEmpty())
        QVERIFY2(outText.isEmpty(), qPrintable(outText));
    else
        QVERIFY2(outText.contains(out), qPrintable(outText));
    if (err.isEmpty())
        QVERIFY2(errText.isEmpty(), qPrintable(errText));
    else
        QVERIFY2(errText.contains(err) && errText.contains(QLatin1String("--help")),
                 qPrintable(errText));
}

void TestWindowCommandLine::textsNeedNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << "--help" << 0 << "Usage: "
                            << "";
    QTest::newRow("--version") << "--version" << 0 << "korvane-vantix " KV_VERSION "\n"
                               << "";
    QTest::newRow("unknown option") << "--bogus" << 1 << ""
                                    << "Unknown option 'bogus'.";
}

// No display and a platform that needs one: a window would fail to start,
// so the command line is answered first.
void TestWindowCommandLine::textsNeedNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Starts from the full system environment, because the program may need other variables, such
    // as library paths, to start at all.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Also overrides an inherited QT_QPA_PLATFORM. With offscreen, for example, a window would
    // start without a display and the test would prove nothing.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KV_WINDOW_PROGRAM), {option});
    // Gives up after Qt's default of 30 seconds, so a program that stays open instead of answering
    // fails here.
    QVERIFY(program.waitForFinished());
    // Comes before the exit code, which means something only after a normal exit. Qt aborts when
    // it cannot load a platform plugin, and that would show here as a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // Lines end in CR LF on Windows.
    QVERIFY(
        QString::fromUtf8(program.readAllStandardOutput()).remove(QLatin1Char('\r')).contains(out));
    QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(err));
}

void TestWindowCommandLine::qtOptionsAreTakenOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");
    // Options count with one dash or two, and a separate value goes with its option: four entries
    // disappear here, and --minimised stays.
    QTest::newRow("with their values")
        << QStringList{"kv", "-platform", "offscreen", "--style", "fusion", "--minimised"}
        << QStringList{"kv", "--minimised"};
    // The value is part of the same entry, so just one entry goes. Taking the next one too would
    // swallow --bogus.
    QTest::newRow("value after =")
        << QStringList{"kv", "-style=fusion", "--bogus"} << QStringList{"kv", "--bogus"};
    QTest::newRow("flags") << QStringList{"kv", "-reverse", "-qmljsdebugger=port:1"}
                           << QStringList{"kv"};
    // The filter does not judge what it leaves: even the stray "file" stays, for handle() to
    // refuse.
    QTest::newRow("the window's own") << QStringList{"kv", "-h", "--version", "file"}
                                      << QStringList{"kv", "-h", "--version", "file"};
}

void TestWindowCommandLine::qtOptionsAreTakenOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    QCOMPARE(kv::WindowCommandLine::withoutQtOptions(arguments), kept);
}

// QApplication takes its own options before the window's are looked at.
void TestWindowCommandLine::qtOptionsAreNotRefused()
{
    QProcess program;
    // If the Qt options were left in, "offscreen" would be an unexpected argument. The message has
    // to be about --bogus instead.
    program.start(
        QStringLiteral(KV_WINDOW_PROGRAM),
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus")});
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitCode(), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.contains(QLatin1String("Unknown option 'bogus'")), qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("platform")), qPrintable(err));
}

// The guiless main creates a QCoreApplication, so the test itself runs without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWindowCommandLine)
#include "tst_windowcommandline.moc"
