#include "Console.h"
#include "MainWindow.h"
#include "Records.h"
#include "SingleInstance.h"
#include "Socket.h"
#include "StopSignals.h"
#include "Translators.h"
#include "WindowCommandLine.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char **argv)
{
    // Started from a console, the command line's answers and errors go there.
    kv::platform::attachCallersConsole();
    // Before anything opens one: too few descriptors would end the event
    // loop's own set-up in a crash.
    const std::string shortage = kv::platform::reserveDescriptors();
    if (!shortage.empty()) {
        std::fprintf(stderr, "korvane-vantix: %s\n", shortage.c_str());
        return 1;
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Checked before a platform plugin loads: --help, --version and a
    // mistake need no display.
    kv::WindowCommandLine::Outcome commandLine;
    {
        QCoreApplication check(argc, argv);
        kv::installTranslators(check, QLocale::system());
        commandLine = kv::WindowCommandLine::handle(
            kv::WindowCommandLine::withoutQtOptions(check.arguments()), out, err);
        if (commandLine.exitCode)
            return *commandLine.exitCode;
    }
    kv::platform::releaseCallersConsole();
    QApplication app(argc, argv);
    kv::installTranslators(app, QLocale::system());

    kv::registerProtocolMetaTypes();

    // A second start brings the running window forward and ends.
    kv::SingleInstance instance(QCoreApplication::applicationName());
    if (!instance.acquire())
        return 0;

    if (!kv::platform::startup()) {
        QMessageBox::critical(nullptr, QObject::tr("Network Error"),
                              QObject::tr("The network sockets could not be initialized."),
                              QMessageBox::Ok);
        return -1;
    }

    auto *window = new kv::MainWindow;
    window->showAtStart(commandLine.minimised);
    if (!instance.failure().isEmpty()) {
        err << QCoreApplication::applicationName() << ": " << instance.failure() << Qt::endl;
        auto *box = new QMessageBox(QMessageBox::Warning, QObject::tr("Single Instance"),
                                    instance.failure(), QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    QObject::connect(&instance, &kv::SingleInstance::raiseRequested, window,
                     &kv::MainWindow::bringToFront);
    // SIGTERM, SIGINT and SIGHUP quit as File > Quit does; the loop then ends
    // even with a box open, and the instance lock goes with main's end.
    kv::StopSignals stopSignals;
    QObject::connect(&stopSignals, &kv::StopSignals::stopRequested, window, [window] {
        if (auto *quit = window->findChild<QAction *>(QStringLiteral("actFileQuit")))
            quit->trigger();
        QCoreApplication::quit();
    });
    const int result = app.exec();
    // The window's destructor stops the threads that use sockets, so the
    // socket library is cleaned up after it.
    delete window;
    kv::platform::cleanup();
    return result;
}
