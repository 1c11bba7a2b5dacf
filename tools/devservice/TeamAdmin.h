#pragma once

#include "Message.h"
#include "ServiceStore.h"

namespace kv {

// The team-administration requests of a logged-in member: each request gets
// its answer, FUCK_YOU below level 1, or FAILED with a reason.
class TeamAdmin
{
public:
    explicit TeamAdmin(ServiceStore &store) : _store(store) {}

    // Whether code is one of the requests handled here.
    static bool handles(uint32_t code);
    // The answer to request from actor while joined to team (0: none).
    Message answer(const Message &request, int32_t actor, int32_t team);

private:
    Message clusterUsers(const ServiceTeam &team, int32_t actor) const;
    Message removeUser(ServiceTeam &team, const Message &request, int32_t actor);
    Message updateUser(ServiceTeam &team, const Message &request, int32_t actor);
    Message userRadios(const ServiceTeam &team, const Message &request) const;
    Message userRadioSecurity(ServiceTeam &team, const Message &request);
    Message resetPassword(const ServiceTeam &team, const Message &request, int32_t actor);
    Message userExists(const ServiceTeam &team, const Message &request) const;
    Message registerUser(const Message &request);
    Message addUser(ServiceTeam &team, const Message &request);

    ServiceStore &_store;
};

// FAILED with the request's code and a reason.
Message failed(uint32_t what, const char *reason);

} // namespace kv
