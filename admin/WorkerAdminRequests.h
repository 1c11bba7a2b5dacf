#pragma once

#include "AdminRequests.h"

namespace kv {

class WorkerClient;

// Sends the team users view's requests through a WorkerClient (not owned).
class WorkerAdminRequests : public AdminRequests
{
public:
    explicit WorkerAdminRequests(WorkerClient *client) : _client(client) {}

    void requestClusterUsers() override;
    void removeClusterUser(int32_t user) override;
    void resetPassword(int32_t user) override;
    void updateClusterUser(int32_t user, cluster_security_level sec) override;

private:
    WorkerClient *_client;
};

} // namespace kv
