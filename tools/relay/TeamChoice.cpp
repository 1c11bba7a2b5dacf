/*
 * Picks the team to join from the list the service offers. An empty result comes with a reason for
 * the user, which includes the available teams when there are some. Names are decoded from UTF-8
 * before they are compared or shown.
 */
#include "TeamChoice.h"

#include <QStringList>

namespace kv {

namespace {

QString teamName(const cluster_t &team)
{
    return QString::fromUtf8(team.name.data(), static_cast<qsizetype>(team.name.size()));
}

} // namespace

QString teamListText(const ClusterVector_t &teams)
{
    QStringList names;
    for (const cluster_t &team : teams)
        names << QStringLiteral("%1 (%2)").arg(teamName(team)).arg(team.id);
    return names.join(QStringLiteral(", "));
}

std::optional<cluster_t> chooseTeam(const ClusterVector_t &teams, const QString &wanted,
                                    QString &reason)
{
    if (teams.empty()) {
        reason = QStringLiteral("the service offered no team");
        return std::nullopt;
    }
    if (wanted.isEmpty()) {
        // Without a wanted team, a single offer is unambiguous; with two or more, the user has to
        // name one.
        if (teams.size() == 1)
            return teams.front();
        reason = QStringLiteral("the account has several teams, choose one with --team: %1")
                     .arg(teamListText(teams));
        return std::nullopt;
    }
    // An id takes precedence over a team whose name happens to be that number.
    bool numeric = false;
    // With "7" wanted, a team with id 7 wins even if an earlier one is named "7". If no id
    // matches, the search goes on by name.
    const int32_t id = wanted.toInt(&numeric);
    if (numeric) {
        for (const cluster_t &team : teams)
            if (team.id == id)
                return team;
    }
    // The match is exact and case-sensitive; of two teams with the same name, the first in the
    // list is taken.
    for (const cluster_t &team : teams)
        if (teamName(team) == wanted)
            return team;
    reason = QStringLiteral("unknown team \"%1\"; the account's teams: %2")
                 .arg(wanted, teamListText(teams));
    return std::nullopt;
}

} // namespace kv
