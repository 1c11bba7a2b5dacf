/*
 * Serves each password request with a QtKeychain job of its own. read(), write() and remove()
 * start the job and return; the outcome comes with its finished signal, after which the job
 * deletes itself. Only read() reports back to its caller; the other two leave a debug line on
 * failure. Without KV_HAVE_KEYCHAIN the factory that returns null is all that is compiled.
 */
#include "KeychainPasswordStore.h"

#include "AppLog.h"

#include <QCoreApplication>

#ifdef KV_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif
#if defined(KV_HAVE_KEYCHAIN) && defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif

namespace kv {

#ifdef KV_HAVE_KEYCHAIN

namespace {

// Entries are filed under this name, so it has to be the same at every run, or passwords kept
// earlier are not found.
QString serviceName()
{
    return QCoreApplication::applicationName();
}

// Failures are debug lines with the keychain's reason, never the password.
void logFailure(const char *what, const QKeychain::Job &job)
{
    qCDebug(lcApp).noquote()
        << QStringLiteral("Keychain %1 failed: %2").arg(QLatin1String(what), job.errorString());
}

} // namespace

bool KeychainPasswordStore::isAvailable() const
{
#ifdef Q_OS_LINUX
    // A keychain is a service on the session bus, running or startable.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Comes first because interface() is null without a connection.
    if (!bus.isConnected())
        return false;
    const QStringList services{QStringLiteral("org.freedesktop.secrets"),
                               QStringLiteral("org.kde.kwalletd6"),
                               QStringLiteral("org.kde.kwalletd5")};
    QDBusConnectionInterface *names = bus.interface();
    // If this query fails the reply is invalid, and only services already running count.
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    for (const QString &service : services) {
        if (names->isServiceRegistered(service) ||
            (activatable.isValid() && activatable.value().contains(service)))
            return true;
    }
    return false;
#else
    return true;
#endif
}

void KeychainPasswordStore::read(const QString &key, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName());
    job->setKey(key);
    // The lambda holds its own copy of done, since the job can finish after read() has returned;
    // each branch calls it once.
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *finished) {
        const auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        switch (read->error()) {
        case QKeychain::NoError:
            done(Outcome::Found, read->textData());
            break;
        // A missing entry is an ordinary answer, so it is not logged.
        case QKeychain::EntryNotFound:
            done(Outcome::NotFound, QString());
            break;
        default:
            logFailure("read", *read);
            done(Outcome::Failed, QString());
            break;
        }
    });
    job->start();
}

void KeychainPasswordStore::write(const QString &key, const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setKey(key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError)
            logFailure("write", *finished);
    });
    job->start();
}

void KeychainPasswordStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName());
    job->setKey(key);
    // An entry that is already gone is the result wanted, so it counts as success.
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError &&
            finished->error() != QKeychain::EntryNotFound)
            logFailure("delete", *finished);
    });
    job->start();
}

std::unique_ptr<PasswordStore> systemPasswordStore()
{
    return std::make_unique<KeychainPasswordStore>();
}

#else

// Callers have to test for null before they ask isAvailable().
std::unique_ptr<PasswordStore> systemPasswordStore()
{
    return nullptr;
}

#endif

} // namespace kv
