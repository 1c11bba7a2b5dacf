#include "DevService.h"
#include "KvVersion.h"
#include "SeedReader.h"
#include "ServiceOptions.h"
#include "StopSignals.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

QByteArray readFile(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    return file.readAll();
}

int fail(const QString &text)
{
    std::fprintf(stderr, "kv-devservice: %s\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kv-devservice"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION));

    QString message;
    bool help = false;
    const std::optional<kv::ServiceOptions> options =
        kv::parseOptions(app.arguments(), message, help);
    if (!options) {
        if (help) {
            std::printf("%s", qPrintable(message));
            return 0;
        }
        return fail(message);
    }

    const QString seedPath = options->seedPath.isEmpty()
                                 ? QStringLiteral(":/devservice/demo-seed.json")
                                 : options->seedPath;
    QString error;
    const QByteArray json = readFile(seedPath, error);
    if (!error.isEmpty())
        return fail(error);
    std::optional<kv::Seed> seed = kv::readSeed(json, error);
    if (!seed)
        return fail(QStringLiteral("%1: %2").arg(seedPath, error));

    kv::DevService service(*options, std::move(seed->store));
    service.print(QStringLiteral("accounts of %1 (user name / password):").arg(seedPath));
    for (const kv::DemoLogin &login : seed->logins)
        service.print(
            QStringLiteral("  %1 / %2  (%3)").arg(login.email, login.password, login.role));
    seed.reset();
    // Before "listening on": a stop that follows it must find the handlers in
    // place. The service and its sockets close on the way out of main.
    kv::exitOnStopSignals();
    if (!service.start(error))
        return fail(error);
    return app.exec();
}
