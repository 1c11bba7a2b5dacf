/*
 * Stop and hang-up requests are sent to the test's own process, by real signals or by console
 * events and window messages on Windows, and the signals StopSignals emits in answer are counted.
 * send() hides the platform: it takes a Request and returns false where the request cannot be
 * delivered, which skips the row. The watcher has to exist before anything is sent, and its answer
 * is expected only once the event loop runs.
 */
#include "StopSignals.h"

#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

using kv::StopSignals;

namespace {

// The order is fixed: the POSIX send() uses the value as an index into its list of signals.
enum class Request
{
    Interrupt, // SIGINT, Ctrl+C
    Terminate, // SIGTERM, Ctrl+Break
    HangUp,    // SIGHUP, closing the process's windows (taskkill without /f)
};

#ifdef Q_OS_WIN

BOOL CALLBACK closeOwnWindows(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // The enumeration covers the top-level windows of the whole desktop, so without this test
    // other programs would be asked to close too.
    if (process == GetCurrentProcessId())
        PostMessageW(window, WM_CLOSE, 0, 0);
    // TRUE keeps the enumeration going; the process may own more than one window.
    return TRUE;
}

bool send(Request request)
{
    if (request == Request::HangUp)
        return EnumWindows(closeOwnWindows, 0);
    // To every process of the test's console; without one (under wine, run
    // by ctest) it fails, and wine-programs sends Ctrl+C instead.
    return GenerateConsoleCtrlEvent(request == Request::Interrupt ? CTRL_C_EVENT : CTRL_BREAK_EVENT,
                                    0);
}

#else

bool send(Request request)
{
    const int number[] = {SIGINT, SIGTERM, SIGHUP};
    // raise() returns only after the handler has run, so the request has been noted when send()
    // comes back.
    return std::raise(number[int(request)]) == 0;
}

#endif

} // namespace

// Lets the data table store a Request in a QVariant; Qt Test columns need a registered type.
Q_DECLARE_METATYPE(Request)

class TestStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void requestsStop_data();
    void requestsStop();
};

void TestStopSignals::requestsStop_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<StopSignals::HangUp>("hangUp");
    QTest::addColumn<bool>("stops");
    QTest::newRow("interrupt") << Request::Interrupt << StopSignals::HangUp::ReopensLogs << true;
    QTest::newRow("terminate") << Request::Terminate << StopSignals::HangUp::ReopensLogs << true;
#ifdef Q_OS_WIN
    QTest::newRow("windows closed") << Request::HangUp << StopSignals::HangUp::ReopensLogs << true;
#else
    QTest::newRow("hang-up") << Request::HangUp << StopSignals::HangUp::Stops << true;
    // The same signal as in the row above, but here it must lead to reopened logs and not to a
    // stop.
    QTest::newRow("hang-up of a service")
        << Request::HangUp << StopSignals::HangUp::ReopensLogs << false;
#endif
}

// Each request arrives through the event loop, once.
void TestStopSignals::requestsStop()
{
    QFETCH(Request, request);
    QFETCH(StopSignals::HangUp, hangUp);
    QFETCH(bool, stops);
    // Created before sending: by default each of these signals would end the test process.
    StopSignals watcher(hangUp);
    QSignalSpy stopped(&watcher, &StopSignals::stopRequested);
    QSignalSpy reopened(&watcher, &StopSignals::reopenLogsRequested);
    if (!send(request))
        QSKIP("this request cannot be sent here (a console event without a console)");
    // Nothing may be emitted from inside the handler; the request waits for the event loop.
    QVERIFY(stopped.isEmpty());
    QSignalSpy &expected = stops ? stopped : reopened;
    QVERIFY(expected.wait(5000));
    // Gives a second, unwanted emission the chance to arrive before the counts are compared.
    QCoreApplication::processEvents();
    QCOMPARE(stopped.size(), stops ? 1 : 0);
    QCOMPARE(reopened.size(), stops ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stopsignals.moc"
