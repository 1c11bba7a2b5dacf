/*
 * Forwards each request unchanged to the WorkerClient given at construction, which must outlive
 * this object; no result is returned or checked here.
 */
#include "WorkerAdminRequests.h"

#include "WorkerClient.h"

namespace kv {

void WorkerAdminRequests::requestClusterUsers()
{
    _client->requestClusterUsers();
}

void WorkerAdminRequests::removeClusterUser(int32_t user)
{
    _client->removeClusterUser(user);
}

void WorkerAdminRequests::resetPassword(int32_t user)
{
    _client->resetPassword(user);
}

void WorkerAdminRequests::updateClusterUser(int32_t user, cluster_security_level sec)
{
    _client->updateClusterUser(user, sec);
}

} // namespace kv
