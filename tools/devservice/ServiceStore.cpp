/*
 * Keeps accounts and teams in two vectors and answers lookups by linear search. Memberships and
 * invitations are stored inside their team and refer to accounts by id. Lookups return pointers
 * into the vectors, or null when nothing matches, so adding an account or team can invalidate
 * pointers obtained earlier.
 */
#include "ServiceStore.h"

#include <algorithm>

namespace kv {

namespace {

// Returns the first item whose member key equals value. The constness of the list carries over to
// the pointer, so one template serves both the const and the non-const lookups.
template <class List, class Key> auto findBy(List &list, Key key, int32_t value)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto &item) { return item.*key == value; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace

void ServiceStore::addAccount(ServiceAccount account)
{
    // findEmail lower-cases only the text it searches for and relies on this. Duplicates are not
    // checked here.
    account.email = account.email.toLower();
    _accounts.push_back(std::move(account));
}

void ServiceStore::addTeam(ServiceTeam team)
{
    _teams.push_back(std::move(team));
}

const ServiceAccount *ServiceStore::findLogin(const QByteArray &latin1Name) const
{
    const QByteArray wanted = QString::fromLatin1(latin1Name).toLower().toLatin1();
    for (const ServiceAccount &a : _accounts)
        if (a.email.toLatin1() == wanted)
            return &a;
    return nullptr;
}

const ServiceAccount *ServiceStore::findEmail(const QString &email) const
{
    const QString wanted = email.toLower();
    for (const ServiceAccount &a : _accounts)
        if (a.email == wanted)
            return &a;
    return nullptr;
}

const ServiceAccount *ServiceStore::account(int32_t id) const
{
    return findBy(_accounts, &ServiceAccount::id, id);
}

ServiceAccount *ServiceStore::account(int32_t id)
{
    return findBy(_accounts, &ServiceAccount::id, id);
}

const ServiceTeam *ServiceStore::team(int32_t id) const
{
    return findBy(_teams, &ServiceTeam::id, id);
}

ServiceTeam *ServiceStore::team(int32_t id)
{
    return findBy(_teams, &ServiceTeam::id, id);
}

const TeamMember *ServiceStore::member(const ServiceTeam &team, int32_t user)
{
    return findBy(team.members, &TeamMember::user, user);
}

TeamMember *ServiceStore::member(ServiceTeam &team, int32_t user)
{
    return findBy(team.members, &TeamMember::user, user);
}

const TeamInvite *ServiceStore::invite(const ServiceTeam &team, int32_t user)
{
    return findBy(team.invites, &TeamInvite::user, user);
}

ClusterVector_t ServiceStore::teamsOf(int32_t user) const
{
    ClusterVector_t result;
    for (const ServiceTeam &t : _teams)
        if (member(t, user))
            result.push_back({t.id, t.name.toStdString()});
    return result;
}

ClusterVector_t ServiceStore::invitesOf(int32_t user) const
{
    ClusterVector_t result;
    for (const ServiceTeam &t : _teams)
        if (invite(t, user))
            result.push_back({t.id, t.name.toStdString()});
    return result;
}

bool ServiceStore::answerInvites(int32_t user, bool accept)
{
    bool found = false;
    for (ServiceTeam &t : _teams) {
        const TeamInvite *pending = invite(t, user);
        if (!pending)
            continue;
        found = true;
        // A user who is already a member keeps the present level and radios. A new member starts
        // with no assigned radios.
        if (accept && !member(t, user))
            t.members.push_back({user, pending->level, {}});
        // The pointer becomes an index for erase. pending is not usable afterwards, so its level
        // is read above.
        t.invites.erase(t.invites.begin() + (pending - t.invites.data()));
    }
    return found;
}

Int32List_t ServiceStore::visibleRadios(int32_t user, int32_t teamId) const
{
    const ServiceTeam *t = team(teamId);
    const TeamMember *m = t ? member(*t, user) : nullptr;
    if (!m)
        return {};
    if (m->level > SecurityNormal)
        return t->radios;
    Int32List_t result;
    // Assigned radios that the team does not have are left out: with team radios 1, 2, 3 and
    // assigned 2, 9 the result is 2.
    for (int32_t radio : m->radios)
        if (std::find(t->radios.begin(), t->radios.end(), radio) != t->radios.end())
            result.push_back(radio);
    return result;
}

// One above the highest id: 4 and 9 give 10, and an empty store gives 1, so 0 is not handed out.
int32_t ServiceStore::nextAccountId() const
{
    int32_t highest = 0;
    for (const ServiceAccount &a : _accounts)
        highest = std::max(highest, a.id);
    return highest + 1;
}

} // namespace kv
