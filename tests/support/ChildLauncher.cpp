// Started by the test support (posix_spawn, which copies nothing of the large test process) in
// place of each program it runs: it does what a forked child did between fork and exec, then
// becomes the program.
//   vntest_child <test pid> <signal> <user id or -1> <program> [arguments...]
// Exit status 125: the test process is gone; 126: root could not be dropped; 127: no exec.
#include <cstdlib>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 5)
        return 127;
    auto const testPid = static_cast<pid_t>(std::atol(argv[1]));
    int const signal = std::atoi(argv[2]);
    long const user = std::atol(argv[3]);
    if (user >= 0 && geteuid() == 0) {
        auto const id = static_cast<uid_t>(user);
        if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0)
            _exit(126);
    }
    // After the change of user, which clears it; the signal survives the exec below.
    if (prctl(PR_SET_PDEATHSIG, signal) != 0 || getppid() != testPid)
        _exit(125);
    execv(argv[4], argv + 4);
    _exit(127);
}
