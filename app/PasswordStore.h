#pragma once

#include <QString>

#include <functional>

namespace kv {

// Where a remembered password is kept: the desktop's keychain in the
// program, an in-memory stand-in in tests. Keys name the account and the
// service; the password never reaches a file or a log line.
class PasswordStore
{
public:
    enum class Outcome
    {
        Found,
        NotFound,
        Failed
    };
    using ReadDone = std::function<void(Outcome outcome, const QString &password)>;

    virtual ~PasswordStore() = default;

    // Whether the desktop offers a keychain at all; without one the login
    // dialog does not offer to remember the password.
    virtual bool isAvailable() const = 0;
    // Reads asynchronously; done runs once, later, on the calling thread.
    virtual void read(const QString &key, ReadDone done) = 0;
    virtual void write(const QString &key, const QString &password) = 0;
    virtual void remove(const QString &key) = 0;
};

} // namespace kv
