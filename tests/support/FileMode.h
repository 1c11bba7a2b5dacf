#pragma once

#include <QString>

namespace kv::test {

// Sets a file's or folder's mode and, with givenAway, hands it to the
// account "nobody", as a careless administrator or another user would.
// Giving away needs root: the suites skip those cases otherwise.
class FileMode
{
public:
    enum Result
    {
        Done,
        Failed,
        NotPossible, // not root, no "nobody" account, or Windows (no such modes)
    };

    static Result set(const QString &path, int mode, bool givenAway = false);
    static constexpr const char *SKIP_REASON = "only root can give a file to another user";
};

} // namespace kv::test
