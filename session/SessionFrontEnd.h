#pragma once

#include "Records.h"

#include <QString>

namespace kv {

// Why the service, or the front-end, ended a step of the session.
struct SessionRefusal
{
    enum Kind
    {
        LoginRefused, // the user name or password was refused
        OutOfDate,    // the service refused this client's protocol version
        NoTeam,       // the account belongs to no team
        NoTeamChosen, // the front-end chose none of the account's teams
        TeamNotFound,
        TeamNotYours,
        TeamFull,
    };

    Kind kind;
    // Refused at a rejoin after a drop, not at the first join.
    bool rejoin = false;
    // No further attempt follows: a fresh login is needed.
    bool final = true;
    // Refusals of this kind in a row, this one included (1: the first).
    int streak = 1;
};

// The decisions the session leaves to whoever shows it: a window asks the
// user, the headless relay follows its options. Refusals are steps of the
// session's state (Session::stateChanged, refusalOf()). Called on the session's
// thread; none of them holds the session up, the answers come back as calls.
class SessionFrontEnd
{
public:
    virtual ~SessionFrontEnd() = default;

    // The team to join out of the account's teams (never empty): answer with
    // Session::chooseTeam(), now or later.
    virtual void teamChoiceNeeded(const ClusterVector_t &teams) = 0;
    // The service demands a new password before it goes on; old is the one it
    // names as current (empty when the user asked for the change). Answer
    // with Session::changePassword(), or end the session.
    virtual void passwordChangeDemanded(const QString &old) = 0;
};

} // namespace kv
