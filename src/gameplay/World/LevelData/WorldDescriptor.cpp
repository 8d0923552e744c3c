/*
 * Fills a level's descriptor field by field from a binary resource and counts the descriptors
 * alive. The constructor that takes a resource id opens the file and hands a reader over it to
 * Read. Nothing is checked between fields: the reader remembers a failure, and one test at the end
 * accepts or refuses the whole record.
 */
#include "World/LevelData/WorldDescriptor.h"

#include "Data/DataStream.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelFile.h"

#include <string>

namespace {

// Raised by both constructors and lowered by the destructor; copying is deleted, so no descriptor
// appears uncounted.
int s_liveDescriptors = 0;

} // namespace

namespace Structs {

bool WorldDescriptor::Read(DataStream& stream)
{
    LevelDataReader in(stream);
    return Read(in);
}

// The order of the calls is the format: fields carry no tag or offset, so one call moved or
// dropped shifts all that follow.
bool WorldDescriptor::Read(LevelDataReader& in)
{
    ambientAlpha = in.Int();
    ambientBlue = in.Int();
    ambientGreen = in.Int();
    ambientRed = in.Int();
    dialogSoundBank = in.Int();
    teamBarks0 = in.Int();
    teamBarks1 = in.Int();
    briefingBackground = in.Int();
    in.Ints(curtainColorA, 4);
    in.Ints(curtainColorB, 4);
    infraVision = in.Int();
    failTextIds = in.IntArray();
    fogAlpha = in.Int();
    fogBlue = in.Int();
    fogDensity = in.Int();
    fogEnd = in.Int();
    fogGreen = in.Int();
    fogRed = in.Int();
    fogStart = in.Int();
    in.Ints(unused1, 6);
    jumpDownHeight = in.Int();
    briefingSound = in.Int();
    engagementText = in.Int();
    titleText = in.Int();
    objectivesText = in.Int();
    situationText = in.Int();
    lightmapFactorZ = in.Fixed();
    lightmapFactorY = in.Fixed();
    lightmapFactorX = in.Fixed();
    locationCharacterText = in.Int();
    locationTimeText = in.Int();
    locationInfoTime = in.Int();
    locationPositionText = in.Int();
    locationTitleText = in.Int();
    fallTestHeight1 = in.Int();
    fallTestHeight2 = in.Int();
    music = in.Int();
    missionObjectives = in.IntArray();
    roomBrightness = in.Int();
    stepHeight = in.Int();
    in.Ints(unused2, 2);
    skyBox = in.Int();
    skyBoxAngle = in.Int();
    skyHeight = in.Int();
    extraHeight = in.Int();
    sunFactorZ = in.Int();
    sunFactorY = in.Int();
    sunFactorX = in.Int();
    sunGlow = in.Int();
    sunGlowAngle = in.Int();
    longDistanceClip = in.Int();
    weatherBox = in.Int();
    weatherBoxAngle = in.Int();
    objectFiles = in.IntArray();
    highDetailObjectFiles = in.IntArray();
    // A pool is two ints, 8 bytes: a count of 1000 with 4000 bytes left is refused before resize
    // allocates for it.
    objectPools.resize(static_cast<std::size_t>(in.Count(8)));
    for (Pool& pool : objectPools) {
        pool.poolCount = in.Int();
        pool.poolMetatype = in.Int();
    }
    checkPointObjectFiles = in.IntArray();
    models = in.IntArray();
    // One flag byte and three ints make 13 packed bytes; sizeof(Shared) is larger through padding
    // and must not be used here.
    sharedObjects.resize(static_cast<std::size_t>(in.Count(13)));
    for (Shared& shared : sharedObjects) {
        shared.sharedFlag = in.Bool();
        shared.sharedCount = in.Int();
        shared.sharedRenderFlags = in.Int();
        shared.sharedModel = in.Int();
    }
    pooledMetatype = in.Int();
    multiplayer = in.Int();
    playerMetatypeMP = in.Int();
    objectives = in.Int();
    floors = in.IntArray();
    names = in.StringArray();
    return !in.Failed();
}

} // namespace Structs

WorldDescriptor::WorldDescriptor()
{
    ++s_liveDescriptors;
}

WorldDescriptor::WorldDescriptor(int resId) : m_resId(resId)
{
    // Counted before the early returns, since an invalid descriptor is destroyed and counted down
    // too.
    ++s_liveDescriptors;
    LevelFile file(resId, "level descriptor");
    if (!file.Valid()) {
        m_error = file.Error();
        return;
    }
    LevelDataReader in = file.Reader();
    if (!Read(in)) {
        m_error = "level descriptor " + file.Name() + ": damaged";
        return;
    }
    m_valid = true;
}

WorldDescriptor::~WorldDescriptor()
{
    --s_liveDescriptors;
}

int WorldDescriptor::LiveCount()
{
    return s_liveDescriptors;
}
