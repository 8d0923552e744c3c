#pragma once
// Level data as the game reads it: level descriptors, level object records and the object files
// and metatypes resource that hold them (a record count, then per record its size and bytes),
// path-finding grid files, the campaign and kill-chain tables, and a whole generated level laid
// out so that the game's fixed resource ids (kill chains 0, campaign 2, metatypes 13697) land
// where the game looks. All ints 32-bit little-endian; fixed values 16.16; bools one byte;
// strings an int length and the bytes (0 = absent).
#include "vntools/GameData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vntools::gamedata {

// Little-endian bytes in the level data's element encoding.
class LevelWriter {
public:
    LevelWriter& Int(std::int32_t value);
    LevelWriter& Fixed(double value);
    LevelWriter& Bool(bool value);
    LevelWriter& String(std::string const& text);
    LevelWriter& Ints(std::vector<std::int32_t> const& values);  // count, then the ints
    LevelWriter& Fixeds(std::vector<double> const& values);
    LevelWriter& Strings(std::vector<std::string> const& values);
    LevelWriter& Bytes(std::string const& bytes);
    std::string const& Data() const { return m_out; }

private:
    std::string m_out;
};

// The head every record begins with (scale stored x, z, y).
struct ObjectHead {
    std::int32_t type = 0;
    std::int32_t metatype = -1;
    std::string name;
    std::string animPrefix;
    std::string attachNodeName;
    std::vector<std::int32_t> stateMachineIds;
    std::int32_t scriptValue = 0;
    std::string baseAnim;
    std::int32_t damage = 0;
    std::int32_t scriptArg = 0;
    std::int32_t flags = 0;
    std::vector<double> lodDistances;
    std::int32_t targetListWraps = 0;
    std::int32_t sizeHeight = -1, sizeDepth = -1, sizeWidth = -1;
    std::int32_t meshId = -1;
    std::int32_t moduleMask = 0;
    std::string collisionMeshName;
    std::int32_t localObstructor = 0;
    std::int32_t posX = 0, posY = 0, posZ = 0;
    std::int32_t rotX = 0, rotY = 0, rotZ = 0;
    std::int32_t scaleX = 100, scaleZ = 100, scaleY = 100;
    std::vector<std::int32_t> stateMachineIdsMP;
    std::string targetName;
    std::int32_t movementType = 0;
    std::int32_t publicValue = 0;
};

// The fields a type adds after the head, one letter per field in stream order: i int, f fixed,
// b bool, s string, A int[], F fixed[], S string[], L int[][]. Empty for type 0; type 19 and
// unknown codes have none either (the game makes no object of them).
std::string const& BodyLayout(int type);

// A record: the head, then the type's fields generated from their field numbers n (1-based):
// int seed + n, fixed n + 0.5, string "f<n>", int[] {n, n + 1}, fixed[] {n + 0.5, n + 0.25},
// string[] {"a<n>", "b<n>"}, int[][] {{n}, {}}; ints, strings and int, fixed or string arrays
// may be given instead.
struct ObjectRecord {
    ObjectHead head;
    std::int32_t seed = 0;
    std::map<int, std::int32_t> ints;
    std::map<int, std::string> strings;
    std::map<int, std::vector<std::int32_t>> intArrays;
    std::map<int, std::vector<double>> fixedArrays;
    std::map<int, std::vector<std::string>> stringArrays;
};
// The value generated for int field n of the body.
inline std::int32_t GeneratedInt(ObjectRecord const& r, int n)
{
    auto const found = r.ints.find(n);
    return found != r.ints.end() ? found->second : r.seed + n;
}
std::string ObjectRecordBytes(ObjectRecord const& record);
// Record count, then size and bytes per record. An empty metatype slot is EmptyMetatype().
std::string ObjectFile(std::vector<std::string> const& records);
std::string EmptyMetatype();

struct LevelDescriptor {
    std::int32_t ambient[4] = {255, 10, 20, 30};  // alpha, blue, green, red as stored
    std::int32_t dialogSoundBank = -1;
    std::int32_t teamBarks0 = 0, teamBarks1 = 0;
    std::int32_t briefingBackground = -1;
    std::int32_t curtainColorA[4] = {};
    std::int32_t curtainColorB[4] = {};
    std::int32_t infraVision = 0;
    std::vector<std::int32_t> failTextIds;
    std::int32_t fog[7] = {255, 40, 50, 9000, 60, 70, 100};  // alpha, blue, density, end, green, red, start
    std::int32_t unused1[6] = {};
    std::int32_t jumpDownHeight = 150;
    std::int32_t briefingSound = -1;
    std::int32_t engagementText = -1, titleText = -1, objectivesText = -1, situationText = -1;
    double lightmapFactorZ = 1, lightmapFactorY = 1, lightmapFactorX = 1;
    std::int32_t locationCharacterText = -1, locationTimeText = -1, locationInfoTime = 0;
    std::int32_t locationPositionText = -1, locationTitleText = -1;
    std::int32_t fallTestHeight1 = 300, fallTestHeight2 = 600;
    std::int32_t music = -1;
    std::vector<std::int32_t> missionObjectives;
    std::int32_t roomBrightness = 25;
    std::int32_t stepHeight = 40;
    std::int32_t unused2[2] = {};
    std::int32_t skyBox = -1, skyBoxAngle = 0, skyHeight = 0;
    std::int32_t extraHeight = 0;
    std::int32_t sunFactorZ = 0, sunFactorY = 0, sunFactorX = 0;
    std::int32_t sunGlow = -1, sunGlowAngle = 0;
    std::int32_t longDistanceClip = 0;
    std::int32_t weatherBox = -1, weatherBoxAngle = 0;
    std::vector<std::int32_t> objectFiles;
    std::vector<std::int32_t> highDetailObjectFiles;
    std::vector<std::pair<std::int32_t, std::int32_t>> objectPools;  // count, metatype
    std::vector<std::int32_t> checkPointObjectFiles;
    std::vector<std::int32_t> models;
    struct Shared {
        bool flag = false;
        std::int32_t count = 0;
        std::int32_t renderFlags = 0;
        std::int32_t model = -1;
    };
    std::vector<Shared> sharedObjects;
    std::int32_t pooledMetatype = -1;
    std::int32_t multiplayer = 0;
    std::int32_t playerMetatypeMP = -1;
    std::int32_t objectives = 0;
    std::vector<std::int32_t> floors;
    std::vector<std::string> names;
};
std::string LevelDescriptorBytes(LevelDescriptor const& d);

struct GridRecord {
    std::int32_t columns = 1, rows = 1, tileSize = 100;
    std::int32_t originX = 0, baseY = 0, originZ = 0;
    std::vector<std::uint32_t> tiles;  // columns x rows, row-major
};
std::string GridFile(std::vector<GridRecord> const& grids);

struct CampaignChapter {
    std::int32_t briefingId = -1;
    std::int32_t debriefingId = -1;
    std::string name;
    std::vector<std::int32_t> worldIds;
};
std::string CampaignTable(std::vector<CampaignChapter> const& chapters);
std::string KillChainTable(std::vector<std::pair<std::int32_t, std::int32_t>> const& chains);

struct LevelOptions {
    std::string name = "m1";  // begins with a letter after "c" so the level's files sort after the metatypes
    bool multiplayer = false;
    int objectFiles = 2;
    int objectsPerFile = 12;
    int floors = 1;
    int grids = 1;
    int gridSize = 32;
    int sharedCount = 2;
    // The chapter index at which the campaign holds the level (3 chapters of 2 sections).
    int chapter = 0;
    int locationInfoTime = 0;
    // Plain objects (type 0) run the machine "<name>_plain.sm": at start they activate
    // themselves; 100 ms later they set their script value to 7.
    bool objectMachines = false;
    // A match level's descriptor pools one player model for each of the first this many slots.
    int pooledSlotModels = 0;
    // The first object file adds a prop with a model of its own, animators and the base
    // animation "idle" under the prefix "<name>prop_" (its file "<name>prop_idle.lsdb" is listed
    // without bytes: a model that loads animations finds it by id).
    bool animatedProp = false;
};
struct GeneratedLevel {
    std::vector<File> files;
    // Names the table lists without files, so that the fixed ids land where the game looks.
    std::vector<Resource> tableOnly;
    std::string descriptorName;  // short name of the descriptor ("<name>_lvl")
    std::map<std::string, int> ids;  // short name -> resource id
    LevelDescriptor descriptor;
    int objectCount = 0;  // objects the level's object files make (merged boxes and skipped records excluded)
};
// The metatypes' fixed ids used by the generated level.
enum : std::int32_t { kReserveMetatype = 1631, kStartPointMetatype = 1630, kPooledMetatype = 75, kPoolMetatype = 76,
                      kPlayerMetatypeMP = 100, kSlaveMetatypeMP = 200, kMetatypeCount = 1700 };
GeneratedLevel GenerateLevel(LevelOptions const& options);
// The level's files and table into folder.
bool WriteLevel(std::string const& folder, GeneratedLevel const& level, std::string* error = nullptr);

} // namespace vntools::gamedata
