#pragma once
// A level's description (a campaign mission section or a multiplayer map), read once from its
// resource and never changed: scene databases, object files, pools, sky, weather, sun, fog and
// lighting, music and sounds, briefing texts, movement thresholds and the multiplayer flag.
// Colours are stored alpha first; lightmap and sun factors third component first.
#include <cstdint>
#include <string>
#include <vector>

class DataStream;
class LevelDataReader;

namespace Structs {

struct WorldDescriptor {
    struct Pool {
        std::int32_t poolCount = 0;
        std::int32_t poolMetatype = -1;
    };
    struct Shared {
        bool sharedFlag = false;  // one byte in the resource: a record is 13 bytes
        std::int32_t sharedCount = 0;
        std::int32_t sharedRenderFlags = 0;
        std::int32_t sharedModel = -1;
    };

    // Every field in resource order; false when the stream is damaged or short.
    bool Read(DataStream& stream);
    bool Read(LevelDataReader& in);

    std::int32_t ambientAlpha = 0, ambientBlue = 0, ambientGreen = 0, ambientRed = 0;
    std::int32_t dialogSoundBank = -1;
    std::int32_t teamBarks0 = 0, teamBarks1 = 0;
    std::int32_t briefingBackground = -1;
    std::int32_t curtainColorA[4] = {};
    std::int32_t curtainColorB[4] = {};
    std::int32_t infraVision = 0;
    std::vector<std::int32_t> failTextIds;
    std::int32_t fogAlpha = 0, fogBlue = 0, fogDensity = 0, fogEnd = 0, fogGreen = 0, fogRed = 0, fogStart = 0;
    std::int32_t unused1[6] = {};
    std::int32_t jumpDownHeight = 0;
    std::int32_t briefingSound = -1;
    std::int32_t engagementText = -1, titleText = -1, objectivesText = -1, situationText = -1;
    float lightmapFactorZ = 0, lightmapFactorY = 0, lightmapFactorX = 0;
    std::int32_t locationCharacterText = -1, locationTimeText = -1, locationInfoTime = 0;
    std::int32_t locationPositionText = -1, locationTitleText = -1;
    std::int32_t fallTestHeight1 = 0, fallTestHeight2 = 0;
    std::int32_t music = -1;
    std::vector<std::int32_t> missionObjectives;
    std::int32_t roomBrightness = 0;
    std::int32_t stepHeight = 0;
    std::int32_t unused2[2] = {};
    std::int32_t skyBox = -1, skyBoxAngle = 0, skyHeight = 0;
    std::int32_t extraHeight = 0;
    std::int32_t sunFactorZ = 0, sunFactorY = 0, sunFactorX = 0;
    std::int32_t sunGlow = -1, sunGlowAngle = 0;
    std::int32_t longDistanceClip = 0;
    std::int32_t weatherBox = -1, weatherBoxAngle = 0;
    std::vector<std::int32_t> objectFiles;
    std::vector<std::int32_t> highDetailObjectFiles;
    std::vector<Pool> objectPools;
    std::vector<std::int32_t> checkPointObjectFiles;
    std::vector<std::int32_t> models;
    std::vector<Shared> sharedObjects;
    std::int32_t pooledMetatype = -1;
    std::int32_t multiplayer = 0;
    std::int32_t playerMetatypeMP = -1;
    std::int32_t objectives = 0;
    std::vector<std::int32_t> floors;
    std::vector<std::string> names;
};

} // namespace Structs

class WorldDescriptor : public Structs::WorldDescriptor {
public:
    // An unread descriptor: every field at its default.
    WorldDescriptor();
    // The descriptor of the level resource resId; Valid() tells whether it read whole.
    explicit WorldDescriptor(int resId);
    ~WorldDescriptor();
    WorldDescriptor(WorldDescriptor const&) = delete;
    WorldDescriptor& operator=(WorldDescriptor const&) = delete;

    bool Valid() const { return m_valid; }
    int ResId() const { return m_resId; }
    // Why the read failed, naming the resource; empty when it did not.
    std::string const& Error() const { return m_error; }

    // Descriptors alive now (tests check that a level leaves none behind).
    static int LiveCount();

private:
    int m_resId = -1;
    bool m_valid = false;
    std::string m_error;
};
