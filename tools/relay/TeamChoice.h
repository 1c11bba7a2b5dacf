#pragma once

#include "Records.h"

#include <QString>

#include <optional>

namespace kv {

// The team to join from the service's list: the one named by id or name,
// or the only one when none is named. Nothing and the reason otherwise.
std::optional<cluster_t> chooseTeam(const ClusterVector_t &teams, const QString &wanted,
                                    QString &reason);

// "Red (7), Blue (8)".
QString teamListText(const ClusterVector_t &teams);

} // namespace kv
