#pragma once

#include "ServiceStore.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kv {

// One account's demo login, printed at start and then dropped.
struct DemoLogin
{
    QString email;
    QString password;
    QString role;
};

struct Seed
{
    ServiceStore store;
    std::vector<DemoLogin> logins;
};

// Parses a seed file; the passwords become keys. Nothing and a reason when the
// file is not a valid seed.
std::optional<Seed> readSeed(const QByteArray &json, QString &error);

} // namespace kv
