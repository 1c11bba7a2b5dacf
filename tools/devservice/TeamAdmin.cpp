/*
 * Answers the requests by which a team administrator manages the members of the joined team.
 * ServiceConnection asks handles whether a type belongs here and then calls answer, which checks
 * the rights of the sender once and passes the request to one method. Each method validates the
 * fields, changes the store only when all checks have passed, and returns exactly one reply, a
 * FAILED message when something is wrong. Bringing in a new person takes two requests:
 * registerUser creates the account and addUser invites it, while the membership itself begins when
 * the user accepts.
 */
#include "TeamAdmin.h"

#include "DevServiceLog.h"
#include "EmailCheck.h"
#include "GeneratedPassword.h"
#include "LoginCrypto.h"
#include "MessageType.h"
#include "RecordEncoder.h"

#include <algorithm>

namespace kv {

namespace {

const char MALFORMED[] = "Malformed request.";
const char NOT_A_MEMBER[] = "User is not a member of this team.";
const char INVALID_EMAIL[] = "A valid e-mail address is required.";

// Both ends are included. Checked before a level from a request is stored, which also keeps the
// cast in userRecord within the known levels.
bool validLevel(int32_t level)
{
    return level >= SecurityNormal && level <= SecuritySupervisor;
}

// Serves members and invited users alike; the level is passed in because it belongs to the
// membership or invitation, not to the account.
cluster_user_t userRecord(const ServiceAccount &account, int32_t team, int32_t level)
{
    cluster_user_t record;
    record.opaque1 = team;
    record.userId = account.id;
    record.securityLevel = cluster_security_level(level);
    record.resetPending = account.mustChangePassword ? 1 : 0;
    record.name = account.name.toStdString();
    record.email = account.email.toStdString();
    return record;
}

} // namespace

// what names the request that failed, so the client can match the reply to it. ServiceConnection
// uses this for its own requests too.
Message failed(uint32_t what, const char *reason)
{
    Message m(code(MessageType::FAILED));
    m.setU32("what", what);
    m.setString("msg", reason);
    return m;
}

// Must list the same types as the switch in answer. A type found only there would not reach it
// from ServiceConnection, and one found only here would be answered as malformed.
bool TeamAdmin::handles(uint32_t type)
{
    switch (MessageType(type)) {
    case MessageType::RESET_PW:
    case MessageType::CLUSTER_USERS:
    case MessageType::CLUSTER_USER_REMOVE:
    case MessageType::CLUSTER_USER_UPDATE:
    case MessageType::CLUSTER_USER_RADIOS:
    case MessageType::CLUSTER_USER_RADIO_SEC:
    case MessageType::USER_EXISTS:
    case MessageType::USER_JOIN_CLUSTER:
    case MessageType::USER_ADD:
        return true;
    default:
        return false;
    }
}

Message TeamAdmin::answer(const Message &request, int32_t actor, int32_t teamId)
{
    ServiceTeam *team = _store.team(teamId);
    const TeamMember *self = team ? ServiceStore::member(*team, actor) : nullptr;
    // The level is looked up anew for each request, so a change made by another administrator
    // takes effect at once. A self that is not null also proves that team is not null, which the
    // calls below rely on.
    if (!self || self->level < SecurityAdmin) {
        Message refusal(code(MessageType::FUCK_YOU));
        refusal.setU32("what", request.type());
        return refusal;
    }
    switch (MessageType(request.type())) {
    case MessageType::CLUSTER_USERS:
        return clusterUsers(*team, actor);
    case MessageType::CLUSTER_USER_REMOVE:
        return removeUser(*team, request, actor);
    case MessageType::CLUSTER_USER_UPDATE:
        return updateUser(*team, request, actor);
    case MessageType::CLUSTER_USER_RADIOS:
        return userRadios(*team, request);
    case MessageType::CLUSTER_USER_RADIO_SEC:
        return userRadioSecurity(*team, request);
    case MessageType::RESET_PW:
        return resetPassword(*team, request, actor);
    case MessageType::USER_EXISTS:
        return userExists(*team, request);
    case MessageType::USER_JOIN_CLUSTER:
        return registerUser(request);
    case MessageType::USER_ADD:
        return addUser(*team, request);
    default:
        return failed(request.type(), MALFORMED);
    }
}

Message TeamAdmin::clusterUsers(const ServiceTeam &team, int32_t actor) const
{
    ClusterUserVector_t users;
    ClusterUserVector_t invites;
    for (const TeamMember &m : team.members)
        if (const ServiceAccount *a = _store.account(m.user))
            users.push_back(userRecord(*a, team.id, m.level));
    for (const TeamInvite &i : team.invites)
        if (const ServiceAccount *a = _store.account(i.user))
            invites.push_back(userRecord(*a, team.id, i.level));
    Message m(code(MessageType::CLUSTER_USERS));
    m.setI32("me", actor);
    m.setSharedBytes("users", encodeList(users));
    m.setSharedBytes("invites", encodeList(invites));
    return m;
}

Message TeamAdmin::removeUser(ServiceTeam &team, const Message &request, int32_t actor)
{
    const uint32_t what = code(MessageType::CLUSTER_USER_REMOVE);
    if (!request.hasI32("user"))
        return failed(what, MALFORMED);
    const int32_t user = request.getI32("user");
    // An administrator cannot remove their own membership, so a removal never takes out the one
    // who asks for it.
    if (user == actor)
        return failed(what, "Cannot remove yourself from the team.");
    const auto isUser = [user](const auto &entry) { return entry.user == user; };
    // Members and invitations are both searched, so this request also withdraws a pending
    // invitation. An unchanged total shows that the user was in neither list.
    const size_t before = team.members.size() + team.invites.size();
    team.members.erase(std::remove_if(team.members.begin(), team.members.end(), isUser),
                       team.members.end());
    team.invites.erase(std::remove_if(team.invites.begin(), team.invites.end(), isUser),
                       team.invites.end());
    if (team.members.size() + team.invites.size() == before)
        return failed(what, "User is not in this team.");
    Message m(what);
    // The success reply carries the id of the removed user under "what".
    m.setU32("what", uint32_t(user));
    return m;
}

Message TeamAdmin::updateUser(ServiceTeam &team, const Message &request, int32_t actor)
{
    const uint32_t what = code(MessageType::CLUSTER_USER_UPDATE);
    if (!request.hasI32("user") || !request.hasI8("sec"))
        return failed(what, MALFORMED);
    const int32_t user = request.getI32("user");
    const int8_t level = request.getI8("sec");
    if (!validLevel(level))
        return failed(what, "Invalid security level.");
    if (user == actor)
        return failed(what, "Cannot change your own security level.");
    // Only members have a level to change here; a user who is merely invited gets the "not a
    // member" answer.
    TeamMember *member = ServiceStore::member(team, user);
    if (!member)
        return failed(what, NOT_A_MEMBER);
    member->level = level;
    Message m(what);
    m.setI32("user", user);
    m.setI8("sec", level);
    return m;
}

// Sends the radios of the team next to those assigned to the member, each list with its count. The
// assigned list is sent as stored, whatever the level of the member.
Message TeamAdmin::userRadios(const ServiceTeam &team, const Message &request) const
{
    const uint32_t what = code(MessageType::CLUSTER_USER_RADIOS);
    if (!request.hasI32("user"))
        return failed(what, MALFORMED);
    const int32_t user = request.getI32("user");
    const TeamMember *member = ServiceStore::member(team, user);
    const ServiceAccount *account = _store.account(user);
    if (!member || !account)
        return failed(what, NOT_A_MEMBER);
    Message m(what);
    m.setI32("user", user);
    m.setString("name", account->name.toStdString());
    m.setI32("all_cnt", int32_t(team.radios.size()));
    m.setI32("user_cnt", int32_t(member->radios.size()));
    m.setI32List("all", team.radios);
    m.setI32List("user", member->radios);
    return m;
}

// Assigning and unassigning can be repeated: a radio already held is not added twice, and removing
// one not held succeeds without a change. The reply repeats the request in both cases.
Message TeamAdmin::userRadioSecurity(ServiceTeam &team, const Message &request)
{
    const uint32_t what = code(MessageType::CLUSTER_USER_RADIO_SEC);
    if (!request.hasI32("user") || !request.hasI32("radio") || !request.hasI32("cmd"))
        return failed(what, MALFORMED);
    const int32_t user = request.getI32("user");
    const int32_t radio = request.getI32("radio");
    const int32_t cmd = request.getI32("cmd");
    TeamMember *member = ServiceStore::member(team, user);
    if (!member)
        return failed(what, NOT_A_MEMBER);
    Int32List_t &radios = member->radios;
    const auto held = std::find(radios.begin(), radios.end(), radio);
    if (cmd == RadioCommand::ASSIGN) {
        // Only assigning requires that the team has the radio. Unassigning does not, so an entry
        // the team no longer has can still be removed.
        if (std::find(team.radios.begin(), team.radios.end(), radio) == team.radios.end())
            return failed(what, "The radio does not belong to this team.");
        if (held == radios.end())
            radios.push_back(radio);
    } else if (cmd == RadioCommand::UNASSIGN) {
        if (held != radios.end())
            radios.erase(held);
    } else {
        return failed(what, "Unknown radio command.");
    }
    Message m(what);
    m.setI32("user", user);
    m.setI32("radio", radio);
    m.setI32("cmd", cmd);
    return m;
}

// Replaces the key by one made from a generated password, which goes back to the administrator in
// the reply. The store keeps only the key.
Message TeamAdmin::resetPassword(const ServiceTeam &team, const Message &request, int32_t actor)
{
    const uint32_t what = code(MessageType::RESET_PW);
    if (!request.hasI32("user"))
        return failed(what, MALFORMED);
    const int32_t user = request.getI32("user");
    ServiceAccount *account = _store.account(user);
    if (user == actor)
        return failed(what, "Cannot reset your own password.");
    // Membership is required as well as an account, so an administrator reaches only users of the
    // joined team.
    if (!account || !ServiceStore::member(team, user))
        return failed(what, NOT_A_MEMBER);
    if (account->serviceAdmin)
        return failed(what, "Cannot reset the password of a service administrator.");
    const QString password = generatePassword();
    // The key depends on the e-mail as well as the password. It is computed before the account is
    // touched, so a failure leaves the old key in force.
    const std::optional<QByteArray> key = passwordKey(account->email, password);
    if (!key)
        return failed(what, "The password could not be set.");
    account->key = *key;
    // Sends the next login into the state where only a password change is accepted, until
    // changePassword clears the flag.
    account->mustChangePassword = true;
    qCDebug(lcDevService, "password of user %d reset", user);
    Message m(what);
    m.setI32("1", user);
    m.setString("1", password.toStdString());
    return m;
}

Message TeamAdmin::userExists(const ServiceTeam &team, const Message &request) const
{
    const uint32_t what = code(MessageType::USER_EXISTS);
    if (!request.hasString("email"))
        return failed(what, MALFORMED);
    const std::string email = request.getString("email");
    if (!isValidEmail(email))
        return failed(what, INVALID_EMAIL);
    const ServiceAccount *account = _store.findEmail(QString::fromStdString(email));
    int32_t verdict = 0;
    // The sign tells membership: for account 7 the answer is 7 when it is outside the team, -7
    // when it is a member, and 0 when no account has the address. A user who is only invited
    // counts as outside.
    if (account)
        verdict = ServiceStore::member(team, account->id) ? -account->id : account->id;
    Message m(what);
    m.setI32("user", verdict);
    m.setString("email", email);
    return m;
}

// Creates an account but no membership or invitation; addUser does that with the id returned here.
Message TeamAdmin::registerUser(const Message &request)
{
    const uint32_t what = code(MessageType::USER_JOIN_CLUSTER);
    if (!request.hasString("n") || !request.hasString("e"))
        return failed(what, MALFORMED);
    if (request.getI8("a") != 0)
        return failed(what, "Only service administrators can create administrator accounts.");
    ServiceAccount account;
    // The id is only reserved by addAccount at the end, so a request that fails on the way uses
    // none up.
    account.id = _store.nextAccountId();
    account.name = QString::fromStdString(request.getString("n")).trimmed();
    const std::string email = request.getString("e");
    if (!isValidEmail(email))
        return failed(what, INVALID_EMAIL);
    // Lower-cased before the key is made, so that the key belongs to the same spelling that the
    // store keeps and that resetPassword uses.
    account.email = QString::fromStdString(email).toLower();
    if (_store.findEmail(account.email))
        return failed(what, "An account with this e-mail address already exists.");
    const QString password = generatePassword();
    const std::optional<QByteArray> key = passwordKey(account.email, password);
    if (!key)
        return failed(what, "The password could not be set.");
    account.key = *key;
    account.mustChangePassword = true;

    // Filled before the account is moved into the store, since its strings cannot be relied on
    // afterwards.
    user_t record;
    record.id = account.id;
    record.name = account.name.toStdString();
    record.email = account.email.toStdString();
    qCDebug(lcDevService, "account %d created", account.id);
    _store.addAccount(std::move(account));

    Message m(what);
    // The blob "_" holds a list with the one new account, and the string "_" its generated
    // password.
    m.setSharedBytes("_", encodeList(UserVector_t{record}));
    m.setString("_", password.toStdString());
    return m;
}

// Adds an invitation, not a member. The level waits in the invitation until the user accepts and
// then becomes the level of the membership.
Message TeamAdmin::addUser(ServiceTeam &team, const Message &request)
{
    const uint32_t what = code(MessageType::USER_ADD);
    if (!request.hasI32("user") || !request.hasI32("_"))
        return failed(what, MALFORMED);
    const int32_t user = request.getI32("user");
    const int32_t level = request.getI32("_");
    if (!validLevel(level))
        return failed(what, "Invalid security level.");
    const ServiceAccount *account = _store.account(user);
    if (!account)
        return failed(what, "No such user.");
    if (account->serviceAdmin)
        return failed(what, "This account cannot join a team.");
    if (ServiceStore::member(team, user))
        return failed(what, "User is already a member of this team.");
    // Keeps invitations to one per user and team. ServiceStore::answerInvites relies on that, as
    // it removes a single entry from each team.
    if (ServiceStore::invite(team, user))
        return failed(what, "User has already been invited to this team.");
    team.invites.push_back({user, level});
    // Success is reported by a general ACK that names the request, not by a reply of the same type
    // as in the other methods.
    Message m(code(MessageType::ACK));
    m.setU32("what", what);
    return m;
}

} // namespace kv
