// kv-q7-receiver: a stand-in for the telemetry server. Reads the
// configuration the client writes, listens on every item's UDP port and
// reports what arrived when it is stopped (SIGINT, SIGTERM) or after
// --duration seconds; with --expect N it says when N datagrams have arrived.

#include "ItemReceiver.h"
#include "KvVersion.h"
#include "Q7Config.h"
#include "StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// How often the count of datagrams is looked at for --expect.
constexpr int EXPECT_POLL_MS = 5;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(const QString &message)
{
    err() << "kv-q7-receiver: " << message << Qt::endl;
    return 1;
}

using Receivers = std::vector<std::unique_ptr<kv::ItemReceiver>>;

bool writeJson(const QString &fileName, const QString &configFile, const Receivers &receivers)
{
    QJsonArray items;
    for (const auto &receiver : receivers) {
        QJsonObject item = receiver->stats().toJson();
        item.insert(QStringLiteral("name"), receiver->item().name);
        item.insert(QStringLiteral("address"), receiver->address().toString());
        item.insert(QStringLiteral("port"), receiver->item().port);
        items.append(item);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("file"), configFile},
                                                      {QStringLiteral("items"), items}})
                                .toJson();
    return file.write(json) == json.size() && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kv-q7-receiver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Listens on the UDP ports of a telemetry-server configuration and "
                       "reports the datagrams that arrive."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption fileOption(QStringLiteral("f"), QStringLiteral("Configuration file."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption durationOption(
        QStringLiteral("duration"), QStringLiteral("Stop after S seconds."), QStringLiteral("S"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Also write the summary as JSON to FILE."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption expectOption(
        QStringLiteral("expect"),
        QStringLiteral("Print \"received N datagrams\" once N datagrams have arrived."),
        QStringLiteral("N"));
    parser.addOptions({fileOption, durationOption, jsonOption, expectOption});
    parser.process(app);

    if (!parser.isSet(fileOption))
        return fail(QStringLiteral("-f FILE is required"));
    double durationSeconds = 0;
    if (parser.isSet(durationOption)) {
        bool valid = false;
        durationSeconds = parser.value(durationOption).toDouble(&valid);
        if (!valid || durationSeconds <= 0 || durationSeconds > 1e6)
            return fail(QStringLiteral("--duration needs a positive number of seconds"));
    }

    qulonglong expected = 0;
    if (parser.isSet(expectOption)) {
        bool valid = false;
        expected = parser.value(expectOption).toULongLong(&valid);
        if (!valid || expected == 0)
            return fail(QStringLiteral("--expect needs a positive number of datagrams"));
    }

    const QString configFile = parser.value(fileOption);
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(configFile, file.errorString()));
    const kv::Q7Config config = kv::readQ7Config(file, configFile);
    if (!config.ok())
        return fail(config.error);

    // Before "ready": a stop that follows it must find the handlers in place.
    kv::exitOnStopSignals();
    Receivers receivers;
    for (const kv::Q7Item &item : config.items) {
        const auto where = QStringLiteral("%1:%2: ").arg(configFile, QString::number(item.line));
        const std::optional<QHostAddress> address =
            kv::ItemReceiver::resolveAddress(item.addressName);
        if (!address)
            return fail(where + QStringLiteral("no IPv4 address for \"%1\"").arg(item.addressName));
        auto receiver = std::make_unique<kv::ItemReceiver>(item, *address);
        if (!receiver->bind())
            return fail(where + QStringLiteral("cannot listen on %1:%2: %3")
                                    .arg(address->toString(), QString::number(item.port),
                                         receiver->errorString()));
        out() << "listening: " << item.name << " on " << address->toString() << ':' << item.port
              << Qt::endl;
        receivers.push_back(std::move(receiver));
    }
    out() << "ready: " << receivers.size() << " items" << Qt::endl;

    QTimer expectPoll;
    expectPoll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&expectPoll, &QTimer::timeout, &app, [&] {
        qulonglong received = 0;
        for (const auto &receiver : receivers)
            received += receiver->stats().datagrams();
        if (received >= expected) {
            out() << "received " << received << " datagrams" << Qt::endl;
            expectPoll.stop();
        }
    });
    if (expected > 0)
        expectPoll.start(EXPECT_POLL_MS);
    if (durationSeconds > 0)
        QTimer::singleShot(static_cast<int>(durationSeconds * 1000), &app, &QCoreApplication::quit);
    app.exec();

    for (const auto &receiver : receivers) {
        receiver->drain();
        out() << receiver->item().name << " (" << receiver->address().toString() << ':'
              << receiver->item().port << "): " << receiver->stats().summary() << Qt::endl;
    }
    if (parser.isSet(jsonOption) && !writeJson(parser.value(jsonOption), configFile, receivers))
        return fail(QStringLiteral("cannot write %1").arg(parser.value(jsonOption)));
    return 0;
}
