#pragma once

#include "Records.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace kv {

// An account as the service keeps it: the password key, never the password.
struct ServiceAccount
{
    int32_t id = 0;
    QString name;
    QString email; // lower case
    QByteArray key;
    bool mustChangePassword = false;
    bool serviceAdmin = false;
};

struct TeamMember
{
    int32_t user = 0;
    int32_t level = SecurityNormal;
    Int32List_t radios; // assigned radios, used for level 0
};

struct TeamInvite
{
    int32_t user = 0;
    int32_t level = SecurityNormal;
};

struct ServiceTeam
{
    int32_t id = 0;
    QString name;
    Int32List_t radios;
    int maxConnections = 0;
    std::vector<TeamMember> members;
    std::vector<TeamInvite> invites;
};

// Accounts, teams, memberships and invitations of the development service.
class ServiceStore
{
public:
    void addAccount(ServiceAccount account);
    void addTeam(ServiceTeam team);

    const std::vector<ServiceAccount> &accounts() const { return _accounts; }
    const std::vector<ServiceTeam> &teams() const { return _teams; }

    // The account whose lower-cased e-mail, as Latin-1 bytes, equals the
    // lower-cased login name.
    const ServiceAccount *findLogin(const QByteArray &latin1Name) const;
    const ServiceAccount *findEmail(const QString &email) const;
    const ServiceAccount *account(int32_t id) const;
    ServiceAccount *account(int32_t id);
    const ServiceTeam *team(int32_t id) const;
    ServiceTeam *team(int32_t id);
    static const TeamMember *member(const ServiceTeam &team, int32_t user);
    static TeamMember *member(ServiceTeam &team, int32_t user);
    static const TeamInvite *invite(const ServiceTeam &team, int32_t user);

    ClusterVector_t teamsOf(int32_t user) const;
    ClusterVector_t invitesOf(int32_t user) const;
    // Accepting turns every invitation of the user into a membership; false
    // when there was none.
    bool answerInvites(int32_t user, bool accept);
    // The radios the member sees: all of the team's for levels above 0, the
    // assigned ones for level 0; none for a non-member.
    Int32List_t visibleRadios(int32_t user, int32_t team) const;
    int32_t nextAccountId() const;

private:
    std::vector<ServiceAccount> _accounts;
    std::vector<ServiceTeam> _teams;
};

} // namespace kv
