/*
 * Checks that a save survives its writer being killed. KillWriterAtRandomPoints gets two steps
 * that share one folder: the first changes the camera speed, the second opens the folder with a
 * fresh settings object and judges what it finds.
 */
#include "gameplay/data/SettingsFixture.h"

#include "Data/SavedGame.h"
#include "support/InterruptedWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

using gametest::SettingsFixture;

class SaveInterruption : public SettingsFixture {};

TEST_F(SaveInterruption, AWriterKilledAtRandomPointsOfItsSavesAlwaysLeavesASaveThatLoads)
{
    {
        // Without this complete save, a kill before the writer's first one could leave nothing to
        // load.
        GameSettings first(SaveFolder());
        first.LoadSettings();
        ASSERT_TRUE(first.SaveSettings());
    }
    // The writer saves again and again, each time another camera speed; whatever the kill
    // leaves must load.
    std::unique_ptr<GameSettings> writer;
    auto const save = [this, &writer](int i) {
        if (!writer)
            writer = std::make_unique<GameSettings>(SaveFolder());
        // The argument becomes a fraction from 0.00 to 0.99: 137 gives 0.37.
        writer->SetCameraSpeed(static_cast<float>(i % 100) / 100.0f);
        return true;
    };
    auto const load = [this](int) -> ::testing::AssertionResult {
        GameSettings check(SaveFolder());
        if (!check.LoadSettings())
            return ::testing::AssertionFailure() << "the save does not load";
        if (check.m_cameraSpeed < 0 || check.m_cameraSpeed > 99)
            return ::testing::AssertionFailure() << "camera speed " << check.m_cameraSpeed;
        struct stat info {};
        // stat gives 0 when the file exists, so a set-aside copy fails the check even though the
        // load succeeded.
        if (::stat((SaveFile() + ".damaged").c_str(), &info) == 0)
            return ::testing::AssertionFailure() << "a save was set aside as damaged";
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(vntest::KillWriterAtRandomPoints(200, 20261214, save, load));
}

} // namespace
