#include "gameplay/data/SettingsFixture.h"

#include "Data/SavedGame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using gametest::SettingsFixture;

class SaveInterruption : public SettingsFixture {};

TEST_F(SaveInterruption, AWriterKilledAtRandomPointsOfItsSavesAlwaysLeavesASaveThatLoads)
{
    {
        GameSettings first(SaveFolder());
        first.LoadSettings();
        ASSERT_TRUE(first.SaveSettings());
    }
    std::mt19937 random(20261214);
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves for ever, each with another camera speed, until it is killed.
            ::close(ready[0]);
            GameSettings s(SaveFolder());
            for (int i = 0;; ++i) {
                s.SetCameraSpeed(static_cast<float>(i % 100) / 100.0f);
                if (i == 0 && ::write(ready[1], "s", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        char c = 0;
        // Returns at the child's first save, or at once when the child has died.
        ssize_t const got = ::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::usleep(static_cast<unsigned>(random() % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "round " << round << ": the writer did not start";

        GameSettings check(SaveFolder());
        ASSERT_TRUE(check.LoadSettings()) << "round " << round;
        ASSERT_GE(check.m_cameraSpeed, 0);
        ASSERT_LE(check.m_cameraSpeed, 99);
        struct stat info {};
        ASSERT_NE(::stat((SaveFile() + ".damaged").c_str(), &info), 0) << "round " << round;
    }
}

} // namespace
