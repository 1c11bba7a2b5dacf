/*
 * Turns a JSON seed into a filled store plus a list of demo logins, or into one error message that
 * names the place of the problem. One error string is shared by all the readers, and its being
 * empty is what lets the work go on. Users are read before teams because members and invites must
 * name known accounts, and role texts are made last, when the teams are complete. A failed read
 * returns nothing, so a partly filled store does not get out.
 */
#include "SeedReader.h"

#include "LoginCrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace kv {

namespace {

// Reads the fields of one seed object, keeping the first problem found.
class SeedObject
{
public:
    // A value that is not an object is held as an empty one, so later reads still work; their
    // complaints are ignored because the first one is kept. The error is held by reference and
    // must outlive this object.
    SeedObject(const QJsonValue &value, const QString &where, QString &error)
        : _object(value.toObject()), _where(where), _error(error)
    {
        if (!value.isObject())
            fail(QStringLiteral("is not an object"));
    }

    int32_t integer(const char *key)
    {
        const QJsonValue v = _object.value(QLatin1String(key));
        // A missing or non-numeric value gives 0 here and fails on the type check. A fraction
        // fails on the round trip: 2.5 becomes 2, which differs.
        const double d = v.toDouble();
        if (!v.isDouble() || d != double(int32_t(d)))
            fail(QStringLiteral("needs the integer \"%1\"").arg(QLatin1String(key)));
        return int32_t(d);
    }
    QString text(const char *key)
    {
        const QJsonValue v = _object.value(QLatin1String(key));
        if (!v.isString())
            fail(QStringLiteral("needs the string \"%1\"").arg(QLatin1String(key)));
        return v.toString();
    }
    // Optional: a missing key, or a value that is not a boolean, reads as false without an error.
    bool flag(const char *key) { return _object.value(QLatin1String(key)).toBool(false); }
    QJsonArray array(const char *key)
    {
        const QJsonValue v = _object.value(QLatin1String(key));
        // A missing array counts as empty, but an explicit null is refused.
        if (!v.isUndefined() && !v.isArray())
            fail(QStringLiteral("needs \"%1\" as an array").arg(QLatin1String(key)));
        return v.toArray();
    }
    Int32List_t integers(const char *key)
    {
        Int32List_t result;
        for (const QJsonValue &v : array(key)) {
            if (!v.isDouble() || v.toDouble() != double(int32_t(v.toDouble())))
                fail(QStringLiteral("needs integers in \"%1\"").arg(QLatin1String(key)));
            result.push_back(int32_t(v.toDouble()));
        }
        return result;
    }
    void fail(const QString &what)
    {
        // Later problems are often consequences of the first, so only the first is kept.
        if (_error.isEmpty())
            _error = _where + QLatin1Char(' ') + what;
    }

private:
    QJsonObject _object;
    QString _where;
    QString &_error;
};

// Joins all that applies to the account with commas, for example "service administrator, invited
// to X". A level without a name is shown as its number, such as "level 9".
QString roleOf(const ServiceStore &store, const ServiceAccount &account)
{
    QStringList roles;
    if (account.serviceAdmin)
        roles << QStringLiteral("service administrator");
    for (const ServiceTeam &team : store.teams()) {
        if (const TeamMember *m = ServiceStore::member(team, account.id)) {
            const char *name = securityLevelName(m->level);
            roles << QStringLiteral("%1 in %2")
                         .arg(name ? QString::fromLatin1(name)
                                   : QStringLiteral("level %1").arg(m->level),
                              team.name);
        }
        if (ServiceStore::invite(team, account.id))
            roles << QStringLiteral("invited to %1").arg(team.name);
    }
    if (account.mustChangePassword)
        roles << QStringLiteral("must change password");
    return roles.isEmpty() ? QStringLiteral("no team") : roles.join(QStringLiteral(", "));
}

void readUsers(const QJsonArray &users, Seed &seed, QString &error)
{
    std::set<int32_t> ids;
    for (int i = 0; i < users.size() && error.isEmpty(); ++i) {
        SeedObject u(users[i], QStringLiteral("users[%1]").arg(i), error);
        ServiceAccount account;
        account.id = u.integer("id");
        account.name = u.text("name");
        // Lower-casing comes before the uniqueness check and the key derivation, so addresses
        // differing only in case count as duplicates and the key belongs to the stored form.
        account.email = u.text("email").toLower();
        const QString password = u.text("password");
        account.mustChangePassword = u.flag("mustChangePassword");
        account.serviceAdmin = u.flag("serviceAdmin");
        // Unreadable fields come back as 0 or empty, so stop before the checks below judge them.
        if (!error.isEmpty())
            return;
        // insert reports false in second when the id was already there, so one call both checks
        // and records it.
        if (account.id <= 0 || !ids.insert(account.id).second)
            return u.fail(QStringLiteral("has an id that is not positive or not unique"));
        if (account.email.isEmpty() || seed.store.findEmail(account.email))
            return u.fail(QStringLiteral("has an e-mail address that is empty or not unique"));
        const std::optional<QByteArray> key = passwordKey(account.email, password);
        if (!key)
            return u.fail(QStringLiteral("password key could not be derived"));
        account.key = *key;
        // The role stays empty until readSeed fills it. The address is copied here, before the
        // account is moved away.
        seed.logins.push_back({account.email, password, {}});
        seed.store.addAccount(std::move(account));
    }
}

void readTeams(const QJsonArray &teams, Seed &seed, QString &error)
{
    for (int i = 0; i < teams.size() && error.isEmpty(); ++i) {
        const QString where = QStringLiteral("teams[%1]").arg(i);
        SeedObject t(teams[i], where, error);
        ServiceTeam team;
        team.id = t.integer("id");
        team.name = t.text("name");
        team.radios = t.integers("radios");
        team.maxConnections = t.integer("maxConnections");
        const QJsonArray members = t.array("members");
        const QJsonArray invites = t.array("invites");
        if (!error.isEmpty())
            return;
        if (seed.store.team(team.id))
            return t.fail(QStringLiteral("has an id that is not unique"));
        for (int m = 0; m < members.size() && error.isEmpty(); ++m) {
            SeedObject o(members[m], QStringLiteral("%1.members[%2]").arg(where).arg(m), error);
            // Braced initialisers are evaluated left to right, so with several bad fields the user
            // is the one reported.
            TeamMember member{o.integer("user"), o.integer("level"), o.integers("radios")};
            // The team is not in the store yet, so duplicates are looked for in the local one
            // being built.
            if (error.isEmpty() &&
                (!seed.store.account(member.user) || ServiceStore::member(team, member.user)))
                o.fail(QStringLiteral("names an unknown user or one already in the team"));
            team.members.push_back(std::move(member));
        }
        // Invites come after the members so that someone who is already a member can be refused,
        // as can a second invite for the same user.
        for (int n = 0; n < invites.size() && error.isEmpty(); ++n) {
            SeedObject o(invites[n], QStringLiteral("%1.invites[%2]").arg(where).arg(n), error);
            const TeamInvite invite{o.integer("user"), o.integer("level")};
            if (error.isEmpty() &&
                (!seed.store.account(invite.user) || ServiceStore::member(team, invite.user) ||
                 ServiceStore::invite(team, invite.user)))
                o.fail(QStringLiteral("names an unknown user or one already in the team"));
            team.invites.push_back(invite);
        }
        // Reached even when a member or invite failed; readSeed then discards the whole seed.
        seed.store.addTeam(std::move(team));
    }
}

} // namespace

std::optional<Seed> readSeed(const QByteArray &json, QString &error)
{
    // Text left over from an earlier call would otherwise look like a failure of this one.
    error.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not valid JSON at offset %1: %2")
                    .arg(parseError.offset)
                    .arg(parseError.errorString());
        return std::nullopt;
    }
    SeedObject root(document.object(), QStringLiteral("the seed"), error);
    // For a top-level array, object() returns an empty object, which the constructor accepts, so
    // the document itself has to be tested.
    if (!document.isObject())
        root.fail(QStringLiteral("is not an object"));
    const QJsonArray users = root.array("users");
    const QJsonArray teams = root.array("teams");
    Seed seed;
    if (error.isEmpty())
        readUsers(users, seed, error);
    if (error.isEmpty())
        readTeams(teams, seed, error);
    if (!error.isEmpty())
        return std::nullopt;
    // Each login was stored along with its account, so the lookup by e-mail finds one.
    for (DemoLogin &login : seed.logins)
        login.role = roleOf(seed.store, *seed.store.findEmail(login.email));
    return seed;
}

} // namespace kv
