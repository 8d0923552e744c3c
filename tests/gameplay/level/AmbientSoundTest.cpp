// Ambient sound objects: their record read from the level data, the listening ring that
// registers them with the sound manager (inclusive outer edge, hole in the middle, silent first
// frames), unregistering when deleted, no reaction to scripts, and the debug rings.
#include "Level/AmbientSound.h"

#include "Sound/SoundManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include "vntools/LevelFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

// Becomes the sound manager that s_instance points to for as long as it lives, and notes calls
// instead of playing anything. The pointers in registered are not owned, so a sound has to be
// removed before it is deleted.
class AmbientList : public SoundManager {
public:
    AmbientList() { s_instance = this; }
    ~AmbientList() override { s_instance = nullptr; }
    void AddAmbientSound(IAmbientSound* s) override { registered.push_back(s); }
    void RemoveAmbientSound(IAmbientSound* s) override
    {
        // Drops the pointer wherever it is listed and leaves the list alone if it is not; removals
        // counts the call either way.
        registered.erase(std::remove(registered.begin(), registered.end(), s), registered.end());
        ++removals;
    }
    void LoadSound(int id, bool) override { loaded.push_back(id); }
    std::vector<IAmbientSound*> registered;
    std::vector<int> loaded;
    int removals = 0;
};

class AmbientSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reads the fixture's field at each call, so a test moves the listener by assigning to it.
        AmbientSound::s_listener = [this] { return listener; };
        // Frame 20 is past the warm-up, so a sound can register at its first update.
        world.SetFrameCount(20);
    }
    void TearDown() override
    {
        // These statics outlive the fixture: s_listener holds this and s_debugLine may refer to a
        // test's local vector, so both would dangle if left set.
        AmbientSound::s_listener = nullptr;
        AmbientSound::s_debugLine = nullptr;
        AmbientSound::s_debugDraw = false;
    }
    // A sound object read from the bytes of the project's level writer.
    std::unique_ptr<AmbientSound> Load(std::vector<int> values)
    {
        gd::ObjectRecord record;
        record.head.type = AmbientSound::kType;
        record.head.name = "radio";
        record.head.meshId = -1;
        // The record's ints count from 1: values[0] becomes ints[1]. In order they are the
        // full-volume radius, inner and outer listening radii, priority, two replay delays and
        // sound id.
        for (std::size_t i = 0; i < values.size(); ++i)
            record.ints[static_cast<int>(i + 1)] = values[i];
        std::string const bytes = gd::ObjectRecordBytes(record);
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        std::unique_ptr<Structs::GameObjectBasic> r = Structs::ReadLevelObjectRecord(in);
        EXPECT_TRUE(r);
        auto sound = std::make_unique<AmbientSound>(AmbientSound::kType, nullptr, &world);
        sound->Load(std::move(r));
        return sound;
    }

    // Declared first, so the manager is in place before the world is built and until after it is
    // destroyed.
    AmbientList sounds;
    WorldScene scene;
    World world{scene};
    GameObject::vec3 listener;
};

TEST_F(AmbientSounds, TheRecordsRadiiBecomeSquaredSoundUnits)
{
    auto sound = Load({500, 100, 2000, 3, 1000, 4000, 77});
    // Radii are divided by 100, then squared: 500 gives 5 and 25, 2000 gives 20 and 400.
    EXPECT_FLOAT_EQ(sound->GetFullVolumeRadiusSq(), 25.0f);
    EXPECT_FLOAT_EQ(sound->m_listenRadiusMinSq, 1.0f);
    EXPECT_FLOAT_EQ(sound->GetListenRadiusMaxSq(), 400.0f);
    EXPECT_EQ(sound->GetAmbientPriority(), 3);
    EXPECT_EQ(sound->GetReplayDelayMin(), 1000);
    EXPECT_EQ(sound->GetReplayDelayMax(), 4000);
    EXPECT_EQ(sound->GetAmbientSoundId(), 77);
    EXPECT_EQ(sounds.loaded, std::vector<int>{77});
}

TEST_F(AmbientSounds, TheListenerRegistersTheSoundInsideTheRingAndOnItsOuterEdge)
{
    auto sound = Load({500, 100, 2000, 0, -1, -1, 77});
    sound->SetPosition({0, 0, 0});
    struct Step {
        float x;  // listener, sound units (the squared distance is cut to an integer)
        bool registered;
    };
    // One sound takes all the steps in order. 20 gives 400, the edge itself; 20.02 gives 400.8,
    // cut to 400; 21 gives 441, outside; 0.5 is cut to 0, in the hole below 1. Staying inside from
    // 20 to 20.02 must not list the sound twice.
    for (Step s : {Step{30.0f, false}, Step{20.0f, true}, Step{20.02f, true}, Step{21.0f, false}, Step{0.5f, false},
                   Step{1.0f, true}, Step{5.0f, true}}) {
        listener = {s.x, 0, 0};
        sound->Update(33);
        EXPECT_EQ(sound->IsRegistered(), s.registered) << s.x;
        EXPECT_EQ(sounds.registered.size(), s.registered ? 1u : 0u) << s.x;
    }
    sound.reset();
    EXPECT_TRUE(sounds.registered.empty()) << "a deleted sound leaves the sound manager's list";
}

TEST_F(AmbientSounds, ASoundStaysSilentForTheFirstFramesAndWithoutAnOuterRing)
{
    // An inner radius of 0 leaves no hole, and the listener does not move, so only the frame count
    // differs between the two updates.
    auto sound = Load({500, 0, 2000, 0, -1, -1, 77});
    world.SetFrameCount(AmbientSound::kWarmUpFrames - 1);
    sound->Update(33);
    EXPECT_FALSE(sound->IsRegistered());
    world.SetFrameCount(AmbientSound::kWarmUpFrames);
    sound->Update(33);
    EXPECT_TRUE(sound->IsRegistered());

    // Never given a record, it has no outer radius and stays unregistered although the warm-up is
    // over.
    auto ringless = std::make_unique<AmbientSound>(AmbientSound::kType, nullptr, &world);
    ringless->Update(33);
    EXPECT_FALSE(ringless->IsRegistered());
    EXPECT_EQ(ringless->ProcessScriptInstruction(1, 2), 0);
}

TEST_F(AmbientSounds, TheManagerMakesAmbientSoundObjectsForTheirType)
{
    GameObjectManager& objects = world.CreateGameObjectManager();
    gd::ObjectRecord record;
    record.head.type = AmbientSound::kType;
    record.head.meshId = -1;
    std::string const bytes = gd::ObjectRecordBytes(record);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    GameObject* object = objects.LoadGameObject(in, nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<AmbientSound*>(object), nullptr);
    delete object;
}

TEST_F(AmbientSounds, TheDebugRingsAreDrawnInWorldUnits)
{
    auto sound = Load({100, 0, 200, 0, -1, -1, 77});
    sound->SetPosition({1000, 50, 0});
    std::vector<std::pair<GameObject::vec3, GameObject::vec3>> lines;
    AmbientSound::s_debugLine = [&](GameObject::vec3 const& a, GameObject::vec3 const& b, lumora::video::SColor) {
        lines.push_back({a, b});
    };
    AmbientSound::s_debugDraw = true;
    // The sound's X of 1000 is 10 in sound units, so this listener is about 90 away, far outside
    // the ring: the rings are drawn for an unregistered sound too.
    listener = {100, 0, 0};
    sound->Update(33);
    // One vertical line, 20 segments of the outer ring (radius 2), 10 of the inner (radius 1).
    ASSERT_EQ(lines.size(), 1u + 20u + 10u);
    EXPECT_EQ(lines[0].first.Y, 30.0f);
    EXPECT_EQ(lines[0].second.Y, 70.0f);
    EXPECT_NEAR(lines[1].first.Z, 200.0f, 1e-3f);
    EXPECT_NEAR(lines[20].second.Z, 200.0f, 1e-3f) << "the ring closes";
}

} // namespace
