/*
 * Serialises level data and generates complete test levels. LevelWriter appends little-endian
 * values to a string, and the functions for records, descriptors, grids and tables are built on
 * it, so their call order is the file layout. GenerateLevel chooses all names first, derives the
 * resource ids from their sorted positions, and only then builds the contents that refer to those
 * ids. WriteLevel passes the result to WriteGameData, which sorts the same names in the same way
 * and so arrives at the same ids.
 */
#include "vntools/LevelFile.h"

#include "World/LevelData/RecordFields.h"

#include "vntools/StateMachineFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vntools::gamedata {

// Shifts an unsigned copy, so negative values go out in two's complement: -1 becomes four 0xFF
// bytes. Like its siblings, it returns the writer so calls can be chained.
LevelWriter& LevelWriter::Int(std::int32_t value)
{
    auto const v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        m_out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return *this;
}

// Stores 16.16 fixed point, rounded to the nearest step: 1.5 becomes 98304. Values must lie within
// -32768 up to just under 32768 to fit.
LevelWriter& LevelWriter::Fixed(double value)
{
    return Int(static_cast<std::int32_t>(std::lround(value * 65536.0)));
}

// Takes a single byte, so fields after it are no longer aligned to four.
LevelWriter& LevelWriter::Bool(bool value)
{
    m_out.push_back(value ? 1 : 0);
    return *this;
}

// The length is in bytes, not characters, and no terminator follows.
LevelWriter& LevelWriter::String(std::string const& text)
{
    Int(static_cast<std::int32_t>(text.size()));
    m_out += text;
    return *this;
}

LevelWriter& LevelWriter::Ints(std::vector<std::int32_t> const& values)
{
    Int(static_cast<std::int32_t>(values.size()));
    for (std::int32_t v : values)
        Int(v);
    return *this;
}

LevelWriter& LevelWriter::Fixeds(std::vector<double> const& values)
{
    Int(static_cast<std::int32_t>(values.size()));
    for (double v : values)
        Fixed(v);
    return *this;
}

LevelWriter& LevelWriter::Strings(std::vector<std::string> const& values)
{
    Int(static_cast<std::int32_t>(values.size()));
    for (std::string const& v : values)
        String(v);
    return *this;
}

// Adds the bytes with no length in front; a caller that needs one writes it first, as ObjectFile
// does.
LevelWriter& LevelWriter::Bytes(std::string const& bytes)
{
    m_out += bytes;
    return *this;
}

namespace {

// In these layouts each letter is one body field, and its place, counted from 1, is the field
// number used as key in a record's maps. Inserting a letter renumbers all the fields after it.
// ObjectRecordBytes holds the meaning of the letters.
std::string const kTriggerZone = "AAiiSiiiiiiiiS";
std::string const kCoverZone = "iiiii";
std::string const kCharacter =
    "iiiiiiiiAiLiiiiiiiiFiiisiiiiiiiiiiiiiiiiiiiiiAisiAiiiiiiAiiiiiAiiiiiiiiiiiiiiiiiiiiiiiiiiisA";
std::string const kWeapon = "iiiiiiiAiiiiiiiisifiiiiiiiiiiiiiiFiiiiiiiiiiiiiiiiiAAAAiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiis";

std::string Ints(int n)
{
    return std::string(static_cast<std::size_t>(n), 'i');
}

} // namespace

// Gives the layout of the fields after the common head. Several types extend another: 9 adds 27
// ints to type 8, 12 adds six to type 11, and 16 to 18 build on the zone layouts. Types not in the
// map, such as 19, get an empty layout, as type 0 does, so their records are just the head. The
// references stay valid because the strings are static.
std::string const& BodyLayout(int type)
{
    static std::map<int, std::string> const layouts = {
        {0, ""},
        {1, kTriggerZone},
        {2, "iAAA"},
        {3, Ints(4)},
        {4, "iAAA"},
        {5, kCoverZone},
        {6, "isiiiiiiAisiiiiiiiiiiiisiAiisi"},
        {7, Ints(1)},
        {8, kCharacter},
        {9, kCharacter + Ints(27)},
        {10, Ints(6)},
        {11, kWeapon},
        {12, kWeapon + Ints(6)},
        {13, Ints(5)},
        {14, Ints(2)},
        {15, Ints(3)},
        {16, kTriggerZone + "iAAi"},
        {17, kCoverZone + "iissi"},
        {18, kCoverZone + "iissi"},
        {20, Ints(7)},
        {21, Ints(10)},
    };
    static std::string const none;
    auto const found = layouts.find(type);
    return found == layouts.end() ? none : found->second;
}

// Writes the common head, then one value per letter of the type's layout. Fields without an entry
// in the record's maps get values derived from their number, so a reader that slips by one field
// shows up as a wrong value.
std::string ObjectRecordBytes(ObjectRecord const& r)
{
    ObjectHead const& h = r.head;
    LevelWriter w;
    w.Int(h.type).Int(h.metatype).String(h.name).String(h.animPrefix).String(h.attachNodeName);
    w.Ints(h.stateMachineIds).Int(h.scriptValue).String(h.baseAnim).Int(h.damage).Int(h.scriptArg).Int(h.flags);
    w.Fixeds(h.lodDistances).Int(h.targetListWraps).Int(h.sizeHeight).Int(h.sizeDepth).Int(h.sizeWidth);
    w.Int(h.meshId).Int(h.moduleMask).String(h.collisionMeshName).Int(h.localObstructor);
    w.Int(h.posX).Int(h.posY).Int(h.posZ).Int(h.rotX).Int(h.rotY).Int(h.rotZ);
    // The order here is X, Z, Y, unlike position and rotation above.
    w.Int(h.scaleX).Int(h.scaleZ).Int(h.scaleY);
    w.Ints(h.stateMachineIdsMP).String(h.targetName).Int(h.movementType).Int(h.publicValue);
    std::string const& layout = BodyLayout(h.type);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Field numbers start at 1, string positions at 0.
        int const n = static_cast<int>(i) + 1;
        auto const text = r.strings.find(n);
        switch (layout[i]) {
        case 'i': w.Int(GeneratedInt(r, n)); break;
        // Cannot be overridden through the maps: field 18 is 18.5 in any record whose layout has
        // an 'f' there.
        case 'f': w.Fixed(n + 0.5); break;
        case 'b': w.Bool(true); break;
        // Without an entry, string field 2 becomes "f2".
        case 's': w.String(text != r.strings.end() ? text->second : "f" + std::to_string(n)); break;
        case 'A': {
            auto const given = r.intArrays.find(n);
            // Without an entry, field 9 holds {9, 10}.
            w.Ints(given != r.intArrays.end() ? given->second : std::vector<std::int32_t>{n, n + 1});
            break;
        }
        case 'F': {
            auto const given = r.fixedArrays.find(n);
            w.Fixeds(given != r.fixedArrays.end() ? given->second : std::vector<double>{n + 0.5, n + 0.25});
            break;
        }
        case 'S': {
            auto const given = r.stringArrays.find(n);
            w.Strings(given != r.stringArrays.end() ? given->second
                                                    : std::vector<std::string>{"a" + std::to_string(n), "b" + std::to_string(n)});
            break;
        }
        // A list of two int lists, the second one empty. For field 11 the ints are 2, 1, 11, 0:
        // the outer count, the first list's count and value, and the second list's count.
        case 'L': w.Int(2).Ints({n}).Ints({}); break;
        default: break;
        }
    }
    return w.Data();
}

// Puts the byte size before each record, so a reader can step over one without parsing it.
std::string ObjectFile(std::vector<std::string> const& records)
{
    LevelWriter w;
    w.Int(static_cast<std::int32_t>(records.size()));
    for (std::string const& record : records)
        w.Int(static_cast<std::int32_t>(record.size())).Bytes(record);
    return w.Data();
}

// Just -1 in the place where a full record has its type, four bytes in all.
std::string EmptyMetatype()
{
    return LevelWriter().Int(-1).Data();
}

// Writes the descriptor field by field. Colours, fog and similar fixed groups go out without a
// count; the lists whose length varies from level to level have one in front.
std::string LevelDescriptorBytes(LevelDescriptor const& d)
{
    LevelWriter w;
    for (std::int32_t v : d.ambient)
        w.Int(v);
    w.Int(d.dialogSoundBank).Int(d.teamBarks0).Int(d.teamBarks1).Int(d.briefingBackground);
    for (std::int32_t v : d.curtainColorA)
        w.Int(v);
    for (std::int32_t v : d.curtainColorB)
        w.Int(v);
    w.Int(d.infraVision).Ints(d.failTextIds);
    for (std::int32_t v : d.fog)
        w.Int(v);
    for (std::int32_t v : d.unused1)
        w.Int(v);
    w.Int(d.jumpDownHeight).Int(d.briefingSound).Int(d.engagementText).Int(d.titleText);
    w.Int(d.objectivesText).Int(d.situationText);
    w.Fixed(d.lightmapFactorZ).Fixed(d.lightmapFactorY).Fixed(d.lightmapFactorX);
    w.Int(d.locationCharacterText).Int(d.locationTimeText).Int(d.locationInfoTime);
    w.Int(d.locationPositionText).Int(d.locationTitleText);
    w.Int(d.fallTestHeight1).Int(d.fallTestHeight2).Int(d.music).Ints(d.missionObjectives);
    w.Int(d.roomBrightness).Int(d.stepHeight).Int(d.unused2[0]).Int(d.unused2[1]);
    w.Int(d.skyBox).Int(d.skyBoxAngle).Int(d.skyHeight).Int(d.extraHeight);
    w.Int(d.sunFactorZ).Int(d.sunFactorY).Int(d.sunFactorX).Int(d.sunGlow).Int(d.sunGlowAngle);
    w.Int(d.longDistanceClip).Int(d.weatherBox).Int(d.weatherBoxAngle);
    w.Ints(d.objectFiles).Ints(d.highDetailObjectFiles);
    w.Int(static_cast<std::int32_t>(d.objectPools.size()));
    for (auto const& [count, metatype] : d.objectPools)
        w.Int(count).Int(metatype);
    w.Ints(d.checkPointObjectFiles).Ints(d.models);
    w.Int(static_cast<std::int32_t>(d.sharedObjects.size()));
    // The flag is one byte and the rest are ints, so an entry takes 13 bytes.
    for (LevelDescriptor::Shared const& s : d.sharedObjects)
        w.Bool(s.flag).Int(s.count).Int(s.renderFlags).Int(s.model);
    w.Int(d.pooledMetatype).Int(d.multiplayer).Int(d.playerMetatypeMP).Int(d.objectives);
    w.Ints(d.floors).Strings(d.names);
    return w.Data();
}

// Writes each grid as seven ints and its tiles. The tiles have no count, so a reader must work it
// out from columns and rows, and g.tiles has to hold exactly columns * rows entries.
std::string GridFile(std::vector<GridRecord> const& grids)
{
    LevelWriter w;
    w.Int(static_cast<std::int32_t>(grids.size()));
    for (GridRecord const& g : grids) {
        w.Int(0).Int(g.columns).Int(g.rows).Int(g.tileSize).Int(g.originX).Int(g.baseY).Int(g.originZ);
        for (std::uint32_t tile : g.tiles)
            w.Int(static_cast<std::int32_t>(tile));
    }
    return w.Data();
}

std::string CampaignTable(std::vector<CampaignChapter> const& chapters)
{
    LevelWriter w;
    w.Int(static_cast<std::int32_t>(chapters.size()));
    for (CampaignChapter const& c : chapters)
        w.Int(c.briefingId).Int(c.debriefingId).String(c.name).Ints(c.worldIds);
    return w.Data();
}

std::string KillChainTable(std::vector<std::pair<std::int32_t, std::int32_t>> const& chains)
{
    LevelWriter w;
    w.Int(static_cast<std::int32_t>(chains.size()));
    for (auto const& [kills, value] : chains)
        w.Int(kills).Int(value);
    return w.Data();
}

namespace {

// Positions that three names must have in the sorted table. GenerateLevel pads the table to reach
// them and checks them at the end.
constexpr int kKillChainId = 0;
constexpr int kCampaignId = 2;
constexpr int kMetatypesId = 13697;
// The record flag that gives an object's model animators.
constexpr std::int32_t kAnimatorsFlag = 0x80000;
// Object types in the order the generated files cycle through them; 19 makes no object.
constexpr int kFileTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 8};

// All generated resources sit directly in "data", so their short names alone decide the order.
Resource InData(std::string const& fileName)
{
    return {"data/" + fileName, ShortName(fileName)};
}

ObjectRecord Plain(std::int32_t type, std::int32_t metatype, std::string const& name)
{
    ObjectRecord r;
    r.head.type = type;
    r.head.metatype = metatype;
    r.head.name = name;
    return r;
}

// Makes a type 8 record; the main character gets faction 0, others faction 1.
ObjectRecord Character(std::string const& name, std::int32_t metatype, bool mainCharacter)
{
    ObjectRecord r;
    r.head.type = 8;
    r.head.metatype = metatype;
    r.head.name = name;
    r.ints[CharacterField::characterFlags] = mainCharacter ? 1 : 0;  // bit 0 marks the player
    r.ints[CharacterField::faction] = mainCharacter ? 0 : 1;
    return r;
}

// Activates the object (instruction 52) at once, sets its script value to 7 (instruction 315)
// 100 ms later.
std::string PlainObjectMachine()
{
    ObjectStateFields activate;
    activate.instruction = 52;
    ObjectStateFields value;
    value.instruction = 315;
    value.instructionArg = 7;
    // The condition is in prefix form, operator first, and ends with the target: once TimeMs
    // reaches 100, go to state 1. That state has no transitions, so the machine stays there.
    return StateMachineFile({ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(100), 1}}, activate),
                             ObjectState(9, {}, value)});
}

} // namespace

// Builds a level in memory from the options. The steps depend on each other: names, then ids, then
// object files, metatypes and descriptor, which store ids, and last the list of files. Calling it
// twice with the same options gives the same level.
GeneratedLevel GenerateLevel(LevelOptions const& o)
{
    GeneratedLevel level;
    std::string const& n = o.name;
    // Names first: ids are positions in the sorted table.
    std::vector<Resource> files = {InData("aa.killchains"), InData("ac.campaign"), InData("c.metatypes")};
    level.tableOnly.push_back(InData("ab.pad"));
    // "aa", "ab" and "ac" take positions 0 to 2. The 13694 names starting with "b" then fill 3 to
    // 13696, which leaves 13697 for "c.metatypes". The five-digit numbers keep the names unique.
    for (int i = 0; i < kMetatypesId - 3; ++i) {
        char pad[32];
        std::snprintf(pad, sizeof pad, "b%05d.pad", i);
        level.tableOnly.push_back(InData(pad));
    }
    std::vector<std::string> const sceneNames = {n + ".lsdb",        n + ".room",         n + "_light.lsdb",
                                                 n + "_dynamic.lsdb", n + ".wmap",         n + ".sh",
                                                 n + "_shared.lsdb",  n + "floor.lsdb",    n + "_sky.lsdb",
                                                 n + "_sun.lsdb",     n + "_weather.lsdb"};
    for (std::string const& name : sceneNames)
        files.push_back(InData(name));
    files.push_back(InData(n + "floor.pf"));
    std::vector<std::string> objectNames;
    for (int f = 0; f < o.objectFiles; ++f)
        objectNames.push_back(n + "_objects" + std::to_string(f) + ".obj");
    // Added last, so that objectNames[f] stays the name of object file f.
    objectNames.push_back(n + "_hd.obj");
    for (std::string const& name : objectNames)
        files.push_back(InData(name));
    files.push_back(InData(n + ".lvl"));
    level.descriptorName = ShortName(n + ".lvl");
    if (o.objectMachines)
        files.push_back(InData(n + "_plain.sm"));
    // Needed for its place in the table only; no file is written for it.
    if (o.animatedProp)
        level.tableOnly.push_back(InData(n + "prop_idle.lsdb"));

    std::vector<Resource> all = files;
    all.insert(all.end(), level.tableOnly.begin(), level.tableOnly.end());
    // Has to include the table-only names and use the same sort as WriteGameData, or the ids
    // stored in the files would point at other resources.
    all = SortedForTable(all);
    for (std::size_t i = 0; i < all.size(); ++i)
        level.ids[all[i].shortName] = static_cast<int>(i);
    // Throws for a name that was not added above, so each file that is referred to must be
    // registered before the sort.
    auto const id = [&level](std::string const& fileName) { return level.ids.at(ShortName(fileName)); };

    // Object files.
    std::vector<std::string> objectFiles;
    for (int f = 0; f < o.objectFiles; ++f) {
        std::vector<std::string> records;
        // The player goes into the first file only, so a level has one whatever the number of
        // files. With no object files there is none.
        if (f == 0) {
            records.push_back(ObjectRecordBytes(Character("player", 1, true)));
            ++level.objectCount;
            if (o.animatedProp) {
                ObjectRecord prop = Plain(0, 5, "animated_prop");
                // Prefix and base animation together spell the name of the table-only "prop_idle"
                // entry above.
                prop.head.animPrefix = n + "prop_";
                prop.head.baseAnim = "idle";
                prop.head.meshId = id(n + "_dynamic.lsdb");
                prop.head.flags = kAnimatorsFlag;
                records.push_back(ObjectRecordBytes(prop));
                ++level.objectCount;
            }
        }
        std::string firstZone;
        for (int i = 0; i < o.objectsPerFile; ++i) {
            // Each file starts one type further along than the one before: file 0 begins with type
            // 0, file 1 with type 1. It takes 22 objects for a file to contain every type.
            int const type = kFileTypes[static_cast<std::size_t>(i + f) % std::size(kFileTypes)];
            ObjectRecord r;
            r.head.type = type;
            r.head.metatype = type * 10;
            r.head.name = "obj" + std::to_string(f) + "_" + std::to_string(i) + "_t" + std::to_string(type);
            r.head.posX = i * 100;
            r.head.posZ = f * 100;
            r.seed = 1000 * type;
            // Character returns a fresh record, so only the name carries over; metatype 80 keeps
            // to type * 10.
            if (type == 8)
                r = Character(r.head.name, 80, false);
            if (type == 15) {
                // Replaces the type * 10 value, since start points share one fixed metatype; teams
                // alternate between 0 and 1 with the object's index.
                r.head.metatype = kStartPointMetatype;
                r.ints[3] = i % 2;  // team
            }
            if (type == 1 && firstZone.empty())
                firstZone = r.head.name;
            if (type == 0 && o.objectMachines)
                r.head.stateMachineIds = {id(n + "_plain.sm")};
            records.push_back(ObjectRecordBytes(r));
            // The type 19 record is still written to the file, but objectCount is the number of
            // objects a load should yield.
            if (type != 19)
                ++level.objectCount;
        }
        if (!firstZone.empty()) {
            // A second box of the file's first zone: merged, no object of its own.
            ObjectRecord box;
            // Type, metatype (1 * 10) and name repeat those of the zone.
            box.head.type = 1;
            box.head.metatype = 10;
            box.head.name = firstZone;
            box.head.scaleX = 200;
            records.push_back(ObjectRecordBytes(box));
        }
        objectFiles.push_back(ObjectFile(records));
    }
    // Kept out of objectCount, as it belongs to the separate high-detail file.
    std::string const highDetail = ObjectFile({ObjectRecordBytes(Plain(0, 5, "hd_prop"))});

    // Metatypes: a slot per id, most of them empty.
    std::vector<std::string> metatypes(kMetatypeCount, EmptyMetatype());
    // Uses at both as the slot and as the record's metatype, so the two cannot disagree; the
    // number passed to Character or Plain is overwritten. It must be below kMetatypeCount.
    auto const metatype = [&metatypes](ObjectRecord r, std::int32_t at) {
        r.head.metatype = at;
        metatypes[static_cast<std::size_t>(at)] = ObjectRecordBytes(r);
    };
    metatype(Character("reserve", 0, false), kReserveMetatype);
    metatype(Character("playerMP", 0, true), kPlayerMetatypeMP);
    metatype(Character(n + "SlaveMP00", 0, false), kSlaveMetatypeMP);
    // A match level has a player model for each of the twelve slots, in slot order.
    if (o.multiplayer)
        for (int slot = 1; slot < 12; ++slot)
            metatype(Character(n + "SlaveMP" + (slot < 10 ? "0" : "") + std::to_string(slot), 0, false), kSlaveMetatypeMP + slot);
    metatype(Plain(13, 0, "grenade"), kPooledMetatype);
    metatype(Plain(14, 0, "rocket"), kPoolMetatype);

    LevelDescriptor& d = level.descriptor;
    d.models = {id(n + ".lsdb")};
    d.floors = {id(n + "floor.lsdb")};
    for (int f = 0; f < o.objectFiles; ++f)
        d.objectFiles.push_back(id(objectNames[static_cast<std::size_t>(f)]));
    d.highDetailObjectFiles = {id(n + "_hd.obj")};
    // Loading from a checkpoint uses the same object files as a normal start.
    d.checkPointObjectFiles = d.objectFiles;
    // Pairs of count and metatype: three objects of kPoolMetatype. A match level adds one per slot
    // model, at most 12 because there are only that many slot metatypes.
    d.objectPools = {{3, kPoolMetatype}};
    if (o.multiplayer)
        for (int slot = 0; slot < std::min(o.pooledSlotModels, 12); ++slot)
            d.objectPools.push_back({1, kSlaveMetatypeMP + slot});
    d.sharedObjects = {{true, o.sharedCount, 0, id(n + "_shared.lsdb")}};
    d.pooledMetatype = kPooledMetatype;
    d.multiplayer = o.multiplayer ? 1 : 0;
    d.playerMetatypeMP = kPlayerMetatypeMP;
    d.skyBox = id(n + "_sky.lsdb");
    d.sunGlow = id(n + "_sun.lsdb");
    d.weatherBox = id(n + "_weather.lsdb");
    d.titleText = 0x50001;
    d.engagementText = 0x50002;
    d.failTextIds = {0x50010, 0x50011};
    d.missionObjectives = {0x50020};
    d.locationInfoTime = o.locationInfoTime;
    d.names = {"generated"};

    std::vector<GridRecord> grids(static_cast<std::size_t>(o.grids));
    for (GridRecord& g : grids) {
        // The grids are square, which gives the gridSize * gridSize tiles that GridFile expects.
        g.columns = g.rows = o.gridSize;
        g.tiles.resize(static_cast<std::size_t>(o.gridSize) * static_cast<std::size_t>(o.gridSize));
        // Bit 0 is set in every tile, and the index modulo 64 goes into the bits from 9 up. Tile
        // 65 has 65 % 64 = 1, so its value is 1 + 512 = 513.
        for (std::size_t t = 0; t < g.tiles.size(); ++t)
            g.tiles[t] = 1u | (static_cast<std::uint32_t>(t % 64) << 9);
    }

    std::vector<CampaignChapter> chapters(3);
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        chapters[c].name = "Chapter " + std::to_string(c);
        // Other sections name table entries that are not levels.
        chapters[c].worldIds = {static_cast<std::int32_t>(10 + 2 * c), static_cast<std::int32_t>(11 + 2 * c)};
    }
    // Makes the generated level the first section of the chosen chapter; o.chapter must be 0, 1 or
    // 2.
    chapters[static_cast<std::size_t>(o.chapter)].worldIds[0] = id(n + ".lvl");

    // Pairs each name with its contents by short name. Plain storage means the files keep their
    // own names on disk. Names not matched in the chain get a short text that differs from file to
    // file.
    for (Resource const& r : files) {
        File file{r, {}, Storage::Plain};
        std::string const& s = r.shortName;
        if (s == ShortName("aa.killchains"))
            file.bytes = KillChainTable({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}});
        else if (s == ShortName("ac.campaign"))
            file.bytes = CampaignTable(chapters);
        else if (s == ShortName("c.metatypes"))
            file.bytes = ObjectFile(metatypes);
        else if (s == ShortName(n + "floor.pf"))
            file.bytes = GridFile(grids);
        else if (s == ShortName(n + "_hd.obj"))
            file.bytes = highDetail;
        else if (s == level.descriptorName)
            file.bytes = LevelDescriptorBytes(d);
        else if (s == ShortName(n + "_plain.sm"))
            file.bytes = PlainObjectMachine();
        else
            file.bytes = "scene database " + s;
        // Object files match nothing in the chain and come here with the placeholder text, which
        // is replaced by their real bytes.
        for (int f = 0; f < o.objectFiles; ++f)
            if (s == ShortName(objectNames[static_cast<std::size_t>(f)]))
                file.bytes = objectFiles[static_cast<std::size_t>(f)];
        level.files.push_back(std::move(file));
    }
    // A level name that sorts before "c_metatypes" would push the metatypes off their position;
    // this is where that is noticed.
    if (level.ids.at(ShortName("aa.killchains")) != kKillChainId || level.ids.at(ShortName("ac.campaign")) != kCampaignId ||
        level.ids.at(ShortName("c.metatypes")) != kMetatypesId)
        level.files.clear();  // the fixed ids did not land: WriteLevel refuses
    return level;
}

// Writes a generated level to folder. An empty file list is how GenerateLevel signals that the
// fixed ids were missed, so nothing is written then.
bool WriteLevel(std::string const& folder, GeneratedLevel const& level, std::string* error)
{
    if (level.files.empty()) {
        if (error)
            *error = "the generated level has no files";
        return false;
    }
    // The table-only names must go along, because without them every id stored in the files would
    // be off.
    return WriteGameData(folder, level.files, error, level.tableOnly);
}

} // namespace vntools::gamedata
