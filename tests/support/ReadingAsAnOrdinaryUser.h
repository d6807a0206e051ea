#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace velmo::test
{
// While it lives, the calling thread meets file permissions as the ordinary user "nobody" does: the tests run as root,
// whom no permission stops. Only the file system's checks change (its file-system user and group), and only on this
// thread; run without root, the thread is an ordinary user already and nothing changes.
//     chmod a folder to 0311, then inside the scope: opendir fails as it does for a musician.
// Give a folder the same group and other bits: root's supplementary groups still count.
class ReadingAsAnOrdinaryUser
{
public:
    ReadingAsAnOrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        previousGroup = (gid_t)::setfsgid (kNobody);
        previousUser = (uid_t)::setfsuid (kNobody);
        switched = true;
    }

    ~ReadingAsAnOrdinaryUser()
    {
        if (!switched)
            return;
        ::setfsuid (previousUser);
        ::setfsgid (previousGroup);
    }

    // Whether this thread now meets permissions as an ordinary user.
    bool inEffect() const { return ::geteuid() != 0 || ::setfsuid ((uid_t) -1) == (int) kNobody; }
    // False only when root cannot take the ordinary user's part (a system without the capability to).
    static bool available() { return ReadingAsAnOrdinaryUser().inEffect(); }

    ReadingAsAnOrdinaryUser (const ReadingAsAnOrdinaryUser&) = delete;
    ReadingAsAnOrdinaryUser& operator= (const ReadingAsAnOrdinaryUser&) = delete;

private:
    static constexpr unsigned kNobody = 65534;
    uid_t previousUser = 0;
    gid_t previousGroup = 0;
    bool switched = false;
};
} // namespace velmo::test
