#pragma once

#include "PasswordStore.h"

#include <memory>

namespace kv {

// The desktop's keychain (Secret Service or KWallet on Linux, the Credential
// Manager on Windows), through QtKeychain, under the application's name.
class KeychainPasswordStore : public PasswordStore
{
public:
    bool isAvailable() const override;
    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QString &password) override;
    void remove(const QString &key) override;
};

// The keychain when the program was built with QtKeychain, else nothing.
std::unique_ptr<PasswordStore> systemPasswordStore();

} // namespace kv
