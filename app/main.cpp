#include "MainWindow.h"
#include "Records.h"
#include "SingleInstance.h"
#include "Socket.h"
#include "Translators.h"
#include "WindowCommandLine.h"
#include "WorkerClient.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // --help and --version need no display.
    if (kv::WindowCommandLine::asksForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        kv::installTranslators(app, QLocale::system());
        return kv::WindowCommandLine::handle(app.arguments(), out, err).value_or(0);
    }
    QApplication app(argc, argv);
    kv::installTranslators(app, QLocale::system());
    if (const std::optional<int> exitCode =
            kv::WindowCommandLine::handle(app.arguments(), out, err))
        return *exitCode;

    kv::registerProtocolMetaTypes();
    qRegisterMetaType<kv::WorkerClient::Status>("kv::WorkerClient::Status");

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
    window->show();
    QObject::connect(&instance, &kv::SingleInstance::raiseRequested, window,
                     &kv::MainWindow::bringToFront);
    const int result = app.exec();
    // The window's destructor stops the threads that use sockets, so the
    // socket library is cleaned up after it.
    delete window;
    kv::platform::cleanup();
    return result;
}
