#pragma once
// A writer killed at random points of its saves: a child process saves for ever (write(i) for
// i = 0, 1, ...), the parent kills it a random moment after its first save and looks at what
// is left (check(round)), round after round. Each round is bounded: the parent waits for the
// first save or the child's death, then at most a few milliseconds.
#include <gtest/gtest.h>

#include <functional>

namespace vntest {

// write answers false to end the child (a failed save); check's failure ends the rounds.
::testing::AssertionResult KillWriterAtRandomPoints(int rounds, unsigned seed, std::function<bool(int i)> const& write,
                                                    std::function<::testing::AssertionResult(int round)> const& check);

} // namespace vntest
