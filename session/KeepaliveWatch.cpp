#include "KeepaliveWatch.h"

namespace kv {

KeepaliveWatch::Action KeepaliveWatch::tick()
{
    ++_missed;
    return _missed > KEEPALIVE_LIMIT ? Action::GiveUp : Action::Send;
}

} // namespace kv
