#pragma once

#include "Records.h"

#include <QString>

namespace kv {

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
