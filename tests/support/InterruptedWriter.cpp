/*
 * Runs rounds in which a forked child writes without end and the parent kills it after a random
 * delay, then checks what it left. A pipe carries one byte from child to parent once the first
 * write has succeeded, so the delay starts from there. The child is reaped before the check, so
 * nothing is still writing while the check looks.
 */
#include "support/InterruptedWriter.h"

#include "support/Process.h"

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace vntest {

::testing::AssertionResult KillWriterAtRandomPoints(int rounds, unsigned seed, std::function<bool(int i)> const& write,
                                                    std::function<::testing::AssertionResult(int round)> const& check)
{
    // The same seed repeats the same delays, each from 0 to 3999 microseconds.
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        if (::pipe(ready) != 0)
            return ::testing::AssertionFailure() << "no pipe";
        // Taken before the fork, so that the child gets the parent's id and not its own.
        pid_t const self = ::getpid();
        pid_t const child = ::fork();
        if (child < 0)
            return ::testing::AssertionFailure() << "no child process";
        if (child == 0) {
            // It writes until killed: a test killed first must not leave it writing.
            EndWithTestProcess(self, SIGKILL);
            ::close(ready[0]);
            for (int i = 0;; ++i) {
                if (!write(i))
                    ::_exit(2);
                if (i == 0 && ::write(ready[1], "s", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        // The parent's own write end is closed by now; otherwise the read would not end when the
        // child dies.
        char c = 0;
        // Returns at the child's first save, or at once when the child has died.
        ssize_t const got = ::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::usleep(static_cast<unsigned>(random() % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        if (::waitpid(child, &status, 0) != child)
            return ::testing::AssertionFailure() << "round " << round << ": the writer was not reaped";
        // Looked at only after waitpid, so that a failed start leaves no zombie behind.
        if (got != 1)
            return ::testing::AssertionFailure() << "round " << round << ": the writer did not start";
        ::testing::AssertionResult const result = check(round);
        if (!result)
            return ::testing::AssertionFailure() << "round " << round << ": " << result.message();
    }
    return ::testing::AssertionSuccess();
}

} // namespace vntest
