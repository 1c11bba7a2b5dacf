#pragma once

#include "PasswordStore.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <QTimer>

// The keychain's stand-in: passwords in memory, reads answered later as the
// keychain does, and a log of the calls by key (never the password).
class MemoryPasswordStore : public kv::PasswordStore
{
public:
    bool available = true;
    // Reads fail, as with a locked keychain.
    bool locked = false;
    QMap<QString, QString> entries;
    QStringList calls;

    bool isAvailable() const override { return available; }
    void read(const QString &key, ReadDone done) override
    {
        calls << QStringLiteral("read ") + key;
        const Outcome outcome = locked                  ? Outcome::Failed
                                : entries.contains(key) ? Outcome::Found
                                                        : Outcome::NotFound;
        const QString password = locked ? QString() : entries.value(key);
        QTimer::singleShot(0, qApp, [done, outcome, password] { done(outcome, password); });
    }
    void write(const QString &key, const QString &password) override
    {
        calls << QStringLiteral("write ") + key;
        entries.insert(key, password);
    }
    void remove(const QString &key) override
    {
        calls << QStringLiteral("remove ") + key;
        entries.remove(key);
    }
};
