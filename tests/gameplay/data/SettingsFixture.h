#pragma once
// A save folder and a data folder holding the trophy resource (resource 3), with a sound
// manager that records the volumes it is given, for tests of the settings and the saved game.
#include "Data/GameSettings.h"
#include "Sound/SoundManager.h"

#include "gameplay/data/GameDataFolder.h"
#include "support/TempDir.h"
#include "vntools/SaveGameFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gametest {

class RecordingSound : public SoundManager {
public:
    RecordingSound() { s_instance = this; }
    struct Volume {
        int mask;
        float gain;
        bool immediate;
    };
    void SetVolume(int mask, float gain, bool immediate) override { volumes.push_back({mask, gain, immediate}); }
    std::vector<Volume> volumes;
};

class SettingsFixture : public testing::Test {
protected:
    static constexpr int kTrophies = 48;

    void SetUp() override
    {
        namespace gd = vntools::gamedata;
        std::vector<gd::TrophyRecord> trophies(kTrophies);
        for (int i = 0; i < kTrophies; ++i)
            trophies[std::size_t(i)].values[1] = i * 10;
        // Short names sort within the folder, so the trophy table is resource 3.
        ASSERT_TRUE(mData.WriteGameData({{{"data/a0.bin", "a0"}, "0"},
                                         {{"data/a1.bin", "a1"}, "1"},
                                         {{"data/a2.bin", "a2"}, "2"},
                                         {{"data/trophies.bin", "trophies"}, gd::TrophyResource(trophies)}}));
        ASSERT_TRUE(FileManager::Init());
        ASSERT_EQ(FileManager::s_mgr->_GetId("trophies"), 3);
    }

    std::string SaveFolder() const { return mSaves.Path() + "/"; }
    std::string SaveFile() const { return SaveFolder() + "SaveGame.bin"; }
    void WriteSave(std::string const& bytes) const { mSaves.Write("SaveGame.bin", bytes); }

    GameDataFolder mData;
    vntest::TempDir mSaves;
    RecordingSound mSound;
};

} // namespace gametest
