#pragma once

#include "InterfaceEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace kv {

// The interface to relay on. Empty wanted: the first entry of the login
// dialog's list. A name: the entry of that name. An IPv4 address: the
// interface whose address it is, loopback included; its name is the one the
// list rule gives, or the address itself when it is not the interface's
// first address. Nothing and the reason when none fits.
std::optional<InterfaceEntry> chooseInterface(const QList<HostInterface> &interfaces,
                                              const QString &wanted, QString &reason);

} // namespace kv
