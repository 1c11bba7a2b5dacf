#pragma once

#include "Records.h"

#include <cstdint>

namespace kv {

// The requests the team users view makes. TeamAdministration sends them
// through the session; tests record them instead.
class AdminRequests
{
public:
    virtual ~AdminRequests() = default;

    virtual void requestClusterUsers() = 0;
    virtual void removeClusterUser(int32_t user) = 0;
    virtual void resetPassword(int32_t user) = 0;
    virtual void updateClusterUser(int32_t user, cluster_security_level sec) = 0;
};

} // namespace kv
