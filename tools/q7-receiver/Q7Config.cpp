#include "Q7Config.h"

#include <QXmlStreamReader>

#include <optional>

namespace kv {

namespace {

QString errorAt(const QString &fileName, qint64 line, const QString &what)
{
    return QStringLiteral("%1:%2: %3").arg(fileName, QString::number(line), what);
}

} // namespace

Q7Config readQ7Config(QIODevice &device, const QString &fileName)
{
    Q7Config config;
    QXmlStreamReader xml(&device);
    std::optional<Q7Item> item; // the Item being read
    bool itemHasAddress = false;
    qint64 itemLine = 0;
    bool rootSeen = false;

    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (!rootSeen) {
                rootSeen = true;
                if (xml.name() != QLatin1String("Telemetry")) {
                    config.error =
                        errorAt(fileName, xml.lineNumber(),
                                QStringLiteral("root element is \"%1\", not \"Telemetry\"")
                                    .arg(xml.name().toString()));
                    return config;
                }
            }
            if (!item && xml.name() == QLatin1String("Item")) {
                item = Q7Item{attributes.value(QLatin1String("Name")).toString(), {}, 0, 0};
                itemHasAddress = false;
                itemLine = xml.lineNumber();
            } else if (item && xml.name() == QLatin1String("Address")) {
                bool valid = false;
                const QString portText = attributes.value(QLatin1String("port")).toString();
                const uint port = portText.toUInt(&valid);
                if (!valid || port == 0 || port > 65535) {
                    config.error = errorAt(fileName, xml.lineNumber(),
                                           QStringLiteral("invalid port \"%1\"").arg(portText));
                    return config;
                }
                item->addressName = attributes.value(QLatin1String("name")).toString();
                item->port = static_cast<uint16_t>(port);
                item->line = xml.lineNumber();
                itemHasAddress = true;
            }
        } else if (xml.isEndElement() && item && xml.name() == QLatin1String("Item")) {
            if (!itemHasAddress) {
                config.error =
                    errorAt(fileName, itemLine,
                            QStringLiteral("item \"%1\" has no Address").arg(item->name));
                return config;
            }
            config.items.append(*item);
            item.reset();
        }
    }
    if (xml.hasError())
        config.error = errorAt(fileName, xml.lineNumber(), xml.errorString());
    return config;
}

} // namespace kv
