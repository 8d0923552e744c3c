// vngamedata: writes the game's data.
//
//   vngamedata FOLDER            the start-up data (resource table, string tables and the
//                                application's state machine) into FOLDER, the program's data
//                                folder
//   vngamedata compress IN OUT   IN as a compressed data file
//   vngamedata name DVDNAME      the soft hashed and compressed names of a data file
//   vngamedata level FOLDER      a generated level (descriptor, scene files, grids, object files,
//                                metatypes, campaign and kill-chain tables) into FOLDER
//   vngamedata seeds DIR         seed corpora of the fuzz targets res_table, string_tables,
//                                compressed_data, state_machine, level_descriptor,
//                                level_objects, save_game, game_param, collision_map,
//                                object_states, anim_events, room_map, room_descriptors,
//                                character_record, weapon_record, character_sync, hud_layout, checkpoint,
//                                objectives, grid_file and custom_hud,
//                                one sub-folder each
#include "World/LevelData/RecordFields.h"
#include "vntools/AnimEventsFile.h"
#include "vntools/CheckPointFile.h"
#include "vntools/CustomHudFile.h"
#include "vntools/FileIo.h"
#include "vntools/GameData.h"
#include "vntools/HudLayoutFile.h"
#include "vntools/LevelFile.h"
#include "vntools/ObjectivesFile.h"
#include "vntools/RoomFile.h"
#include "vntools/SaveGameFile.h"
#include "vntools/StateMachineFile.h"
#include "vntools/WeaponRecordFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

// The error code overload keeps a failed folder creation from throwing. The code itself is not
// looked at: the result of the write is what reports a failure.
bool Seed(std::filesystem::path const& dir, char const* name, std::string const& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return vntools::WriteWholeFile((dir / name).string(), bytes);
}

// Each result is folded into ok with &=, which does not short-circuit, so one failed write does
// not stop the later seeds. The result is true when every write succeeded.
bool WriteSeeds(std::filesystem::path const& root)
{
    bool ok = true;
    std::vector<gd::Resource> resources;
    for (gd::File const& f : gd::DefaultGameData())
        resources.push_back(f.resource);
    // The added names share beginnings, as run_1 and run_2 do, and wall_a is a complete prefix of
    // wall_ab, so ordering and lookup have to compare whole names.
    resources.push_back({"data/anims/run_1.adn", "run_1"});
    resources.push_back({"data/anims/run_2.adn", "run_2"});
    resources.push_back({"data/anims/sub/jump.adn", "jump"});
    resources.push_back({"data/walls/wall_a.lsdb", "wall_a"});
    resources.push_back({"data/walls/wall_ab.lsdb", "wall_ab"});
    std::filesystem::path const table = root / "res_table";
    // The same entries go out twice, here through SortedForTable and below in the order they were
    // appended, so the two seeds can differ in order but not in content.
    ok &= Seed(table, "startup.array", gd::ResTable(gd::SortedForTable(resources)));
    ok &= Seed(table, "empty.array", gd::ResTable({}));
    ok &= Seed(table, "unsorted.array", gd::ResTable(resources));

    std::filesystem::path const strings = root / "string_tables";
    for (char const* code : {"en", "fr", "de"})
        ok &= Seed(strings, (std::string("text_") + code + ".lang").c_str(), gd::StringTables(gd::DefaultStringTables(code)));
    ok &= Seed(strings, "empty.lang", gd::StringTables({}));
    // The literal is split because a hex escape takes in every hex digit after it: joined up, \x26
    // and the letter b would become one escape. The explicit length 8 keeps the zero byte from
    // ending the string early.
    ok &= Seed(strings, "wide.lang",
               gd::StringTables({{"wide", {{"smile", std::string("\xFF\xFE" "A\x00" "\x3A\x26" "b\x02", 8)}}}}));

    std::filesystem::path const collision = root / "collision_map";
    // The length has to be passed, since the first byte is zero and a plain C string would come
    // out empty.
    ok &= Seed(collision, "two_by_two.col", gd::CollisionMap(2, 2, std::string("\x00\x01\x02\x06", 4)));
    ok &= Seed(collision, "row.col", gd::CollisionMap(8, 1, std::string("\x00\x01\x02\x03\x04\x05\x06\x7F", 8)));
    // The header asks for 4 x 4 = 16 cells but only 5 are supplied.
    ok &= Seed(collision, "truncated.col", gd::CollisionMap(4, 4, std::string(5, '\x01')));
    ok &= Seed(collision, "empty.col", gd::CollisionMap(0, 0, ""));

    std::filesystem::path const roomMaps = root / "room_map";
    gd::RoomMapFile stacked;
    // The first list holds two entries, room 1 at 300 and room 0 at 0; the other lists hold one
    // each.
    stacked.lists = {{{1, 300}, {0, 0}}, {{0, 0}}, {{2, 0}}};
    stacked.width = 4;
    stacked.height = 3;
    // Rows of four. With width 4 and height 3, RoomMapBytes cuts them into the quadrants 0 0, then
    // 1 255, then 1 1 255 255, then 2 2 2 2. Each has a used cell, so none is shortened to a
    // single zero byte.
    stacked.cells = {0, 0, 1, 255, 1, 1, 2, 2, 255, 255, 2, 2};
    stacked.masks = {-1, 3, 0};
    ok &= Seed(roomMaps, "stacked.room", gd::RoomMapBytes(stacked));
    gd::RoomMapFile empty;
    ok &= Seed(roomMaps, "empty.room", gd::RoomMapBytes(empty));
    std::string const truncated = gd::RoomMapBytes(stacked);
    // Half of a valid map, so the reader meets the end of the data while the counts still promise
    // more.
    ok &= Seed(roomMaps, "truncated.room", truncated.substr(0, truncated.size() / 2));

    std::filesystem::path const roomDescriptors = root / "room_descriptors";
    gd::RoomDescriptorRecord hall;
    // The fill has to come first, as the next lines replace two of the words.
    hall.words.fill(0x0BADF00D);
    hall.words[21] = -1;
    hall.words[19] = 1;
    hall.name = "room_hall";
    gd::RoomDescriptorRecord cellar;
    // Gives every word its own value, 0 up to 210, so a reader that takes a word from the wrong
    // position gets a visibly different number.
    for (int k = 0; k < 22; ++k)
        cellar.words[static_cast<std::size_t>(k)] = k * 10;
    cellar.name = "room_cellar";
    ok &= Seed(roomDescriptors, "two.wmap", gd::RoomDescriptorBytes({hall, cellar}));
    ok &= Seed(roomDescriptors, "none.wmap", gd::RoomDescriptorBytes({}));

    std::filesystem::path const packed = root / "compressed_data";
    // Compresses the same bytes that text_en.lang holds in plain form.
    ok &= Seed(packed, "text_en.obfs", gd::Compress(gd::StringTables(gd::DefaultStringTables("en"))));
    ok &= Seed(packed, "empty.obfs", gd::Compress(""));
    // A run of 3000 equal bytes followed by four different ones, so both long repeats and plain
    // bytes pass through the compressor.
    ok &= Seed(packed, "repeats.obfs", gd::Compress(std::string(3000, 'x') + "tail"));

    namespace sm = gd::sm;
    std::filesystem::path const machines = root / "state_machine";
    // Operators stand before their operands and the last token is the target state. The second
    // state's tokens read as (300 and not 301) or (20 xor 25), with -1 as target in place of a
    // state index.
    ok &= Seed(machines, "timed.sm",
               gd::StateMachineFile({{1, -1, "wait", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(500), 1}}},
                                     {2, -1, "", {{sm::Or, sm::And, 300, sm::Not, 301, sm::Xor, 20, 25, -1}}}}));
    // The second value of these states runs through -2, -3 and -4, where the other machines use
    // -1.
    ok &= Seed(machines, "chained.sm",
               gd::StateMachineFile({{1, -2, "", {{sm::SubEnded, 1}}}, {2, -3, "", {{-1, 2}}}, {3, -4, "", {{sm::Never, 0}}}}));

    std::filesystem::path const objectStates = root / "object_states";
    // ObjectStateBytes picks the number of extra animations by state type, so these field sets are
    // sized for the types they are paired with below: three names for 15, five for 14 and one for
    // 20.
    gd::ObjectStateFields walk;
    walk.anim = "walk";
    walk.secondaryAnim = "crouch_walk";
    walk.stateTarget = "door_*";
    walk.instruction = 159;
    walk.extraAnims = {"walk_back", "walk_left", "walk_right"};
    // Stored only for the types with three extra animations, such as the 15 used with this set.
    walk.blendMixes = 1;
    gd::ObjectStateFields idle;
    idle.anim = "idle";
    idle.instruction = 52;
    idle.extraAnims = {"calm", "crouch_alt", "alt", "calm_stop", "stop"};
    gd::ObjectStateFields fire;
    fire.extraAnims = {"fire"};
    // The idle set is used twice: type 9 stores none of its extra animations, type 14 stores all
    // five. Type 19 has neither transitions nor fields filled in.
    ok &= Seed(objectStates, "kinds.sm",
               gd::StateMachineFile({gd::ObjectState(9, {{46, 1}}, idle), gd::ObjectState(15, {{-1, 2}}, walk),
                                     gd::ObjectState(14, {{sm::Or, 45, 28, 3}}, idle),
                                     gd::ObjectState(20, {{sm::Never, 0}}, fire), gd::ObjectState(19, {}, {})}));

    // The events of "run" go through the kinds in order, with ScriptEvent standing between 8 and
    // 10, and their first numbers rise by 10. Names and values are filled in just for some kinds,
    // so empty and filled lists both occur.
    std::filesystem::path const animEvents = root / "anim_events";
    ok &= Seed(animEvents, "every_event.dope",
               gd::AnimEventsFile({{"run",
                                    {{0, 0, {}, {101, 1, 1, 0, 0, 1}},
                                     {10, 1, {}, {}},
                                     {20, 2, {"left", "right"}, {}},
                                     {30, 3, {}, {200, 201, 1}},
                                     {40, 4, {}, {}},
                                     {50, 5, {}, {}},
                                     {60, 6, {}, {}},
                                     {70, 7, {}, {}},
                                     {80, 8, {}, {}},
                                     gd::ScriptEvent(90, "lamp", 52, 0),
                                     {100, 10, {"qte_dummy"}, {50, 50, 2, 1}}}},
                                   {"idle", {gd::ScriptEvent(500, "", 125, 0)}}}));
    // Zero bytes, not a file with a zero count: AnimEventsFile is not called here.
    ok &= Seed(animEvents, "empty.dope", "");

    // Default settings, the same call the level command makes, so these seeds match a level
    // written by this tool.
    gd::GeneratedLevel const level = gd::GenerateLevel({});
    std::filesystem::path const descriptors = root / "level_descriptor";
    std::filesystem::path const objects = root / "level_objects";
    // Only the descriptor and the .obj files are taken from the generated level; its other files
    // are passed over. Object seeds keep their short names, while the descriptor gets a fixed one.
    for (gd::File const& f : level.files) {
        if (f.resource.shortName == level.descriptorName)
            ok &= Seed(descriptors, "generated.lvl", f.bytes);
        if (f.resource.dvdName.ends_with(".obj"))
            ok &= Seed(objects, f.resource.shortName.c_str(), f.bytes);
    }
    ok &= Seed(descriptors, "empty.lvl", gd::LevelDescriptorBytes({}));

    // Path-finding grids: two floors joined by a marked tile and by heights, one with costs,
    // obstruction counts and a jumpable ledge; and none.
    std::filesystem::path const gridFiles = root / "grid_file";
    gd::GridRecord ground;
    ground.columns = 6;
    ground.rows = 4;
    // The tile count has to equal columns times rows, here 6 x 4 = 24.
    ground.tiles.assign(24, 1u);
    ground.tiles[2] = 0;
    // Tiles are packed bit fields. 15 << 2 fills bits 2 to 5, 0xFFF << 9 fills bits 9 to 20, and
    // the value shifted by 21 starts right above, so the parts can be combined with | without
    // overlapping.
    ground.tiles[3] = 1u | (15u << 2);
    ground.tiles[7] = 1u | 2u | (50u << 9);
    ground.tiles[9] = 1u | (120u << 21);
    ground.tiles[10] = 1u | (1u << 6);
    ground.tiles[11] = 1u | (0xFFFu << 9);
    // Copied after ground is complete, so the size carries over; the tiles are replaced below and
    // the origin is shifted.
    gd::GridRecord upper = ground;
    upper.originX = 150;
    upper.baseY = 40;
    upper.originZ = -100;
    upper.tiles.assign(24, 1u | (10u << 9));
    // Must follow the assign, which would overwrite it. It sets the same bits 2 to 5 as tile 3 of
    // the ground floor.
    upper.tiles[4] = 1u | (15u << 2);
    ok &= Seed(gridFiles, "two_floors.pf", gd::GridFile({ground, upper}));
    gd::GridRecord one;
    one.tiles = {1u};
    ok &= Seed(gridFiles, "one_tile.pf", gd::GridFile({one}));
    ok &= Seed(gridFiles, "truncated.pf", gd::GridFile({gd::GridRecord{}}));
    ok &= Seed(gridFiles, "empty.pf", gd::GridFile({}));
    std::vector<std::string> everyType;
    // Runs from 0 to 21 inclusive, so a record's position in everyType equals its type; the
    // duplicate added further down depends on that.
    for (int type = 0; type <= 21; ++type) {
        gd::ObjectRecord record;
        record.head.type = type;
        record.head.name = std::string("t").append(std::to_string(type));
        record.head.lodDistances = {1.5};
        record.seed = type * 100;
        everyType.push_back(gd::ObjectRecordBytes(record));
    }
    // Single character records: a player with lists of every length the game reads, and a
    // soldier whose lists are empty.
    std::filesystem::path const characters = root / "character_record";
    gd::ObjectRecord player;
    player.head.type = 8;
    player.head.name = "player";
    // Shifts bind tighter than |, so this sets bits 0 and 7, giving 129.
    player.ints[CharacterField::characterFlags] = 1 | 1 << 7;
    ok &= Seed(characters, "player.rec", gd::ObjectRecordBytes(player));
    gd::ObjectRecord soldier;
    soldier.head.type = 8;
    soldier.head.name = "soldier";
    // A negative seed, to cover the sign of that field.
    soldier.seed = -60;
    ok &= Seed(characters, "soldier.rec", gd::ObjectRecordBytes(soldier));
    // Single weapon records: a rifle and a shotgun that load, and one whose cone table is short.
    std::filesystem::path const weapons = root / "weapon_record";
    ok &= Seed(weapons, "rifle.rec", gd::ObjectRecordBytes(gd::WeaponRecord("m4", 2, 3)));
    gd::ObjectRecord shotgun = gd::WeaponRecord("spas", 3, 7);
    // Replaces the single pellet that WeaponRecord sets. The two reload fields below are not set
    // there at all.
    shotgun.ints[WeaponField::pellets] = 6;
    shotgun.ints[WeaponField::reloadKind] = 2;
    shotgun.ints[WeaponField::reloadTime] = 2000;
    ok &= Seed(weapons, "shotgun.rec", gd::ObjectRecordBytes(shotgun));
    gd::ObjectRecord shortTable = gd::WeaponRecord("short", 1, 1);
    // Three entries, where WeaponRecord fills its cone tables with nine.
    shortTable.intArrays[WeaponField::coneTableStandHip] = {1, 2, 3};
    ok &= Seed(weapons, "short_table.rec", gd::ObjectRecordBytes(shortTable));
    // Character match states after one setup byte (bit 0 a client, bit 1 a remote copy, bit 2
    // the percent-health character, bits 3-4 the weapon count): a full state and every bit set.
    std::filesystem::path const syncStates = root / "character_sync";
    // The setup byte 0x13 has bits 0, 1 and 4 set: a client, a remote copy, and a weapon count of
    // 2 in bits 3-4. Ten bytes of state follow.
    ok &= Seed(syncStates, "client_copy.bin", std::string("\x13\xd2\x04\xc9\xfd\x96\x4c\x29\x7d\x3f\x85", 11));
    ok &= Seed(syncStates, "all_ones.bin", std::string(11, '\xff'));
    // A second box of the trigger zone "t1".
    everyType.push_back(everyType[1]);
    ok &= Seed(objects, "every_type.obj", gd::ObjectFile(everyType));

    std::filesystem::path const saves = root / "save_game";
    gd::SaveGameValues save;
    save.multiplayerName = "Kestrel";
    save.deviceText = "20:26:12:14:17:18";
    // Sets bits 0, 3 and 31. The top bit checks that the value survives as an unsigned pattern,
    // which I32 allows by taking 64 bits.
    save.trophyBits = 0x80000009u;
    save.bestTimes[7] = 321;
    ok &= Seed(saves, "defaults_68.bin", gd::SaveGameFile(gd::SaveGameValues{}, 68));
    // Written under two version numbers from the same values, so any difference between the two
    // files comes from the version alone.
    ok &= Seed(saves, "played_68.bin", gd::SaveGameFile(save, 68));
    ok &= Seed(saves, "played_66.bin", gd::SaveGameFile(save, 66));
    save.allTrophies.assign(48, false);
    // Only the last flag is set, so a reader has to reach the final bit of the final byte to find
    // it.
    save.allTrophies[47] = true;
    save.profile = std::string("\x0a\x01\x02\x03", 4);
    ok &= Seed(saves, "trophies_68.bin", gd::SaveGameFile(save, 68));

    // A movement stick with its base and tip, a look pad with its finger, a reticle, a slider and
    // a clickable target under one container.
    std::filesystem::path const hud = root / "hud_layout";
    // The tree is built from the leaves up, because push_back stores a copy: a control must be
    // complete before it is added to its parent, and later changes to the local variable would not
    // reach the layout.
    gd::HudLayoutControl layout;
    layout.name = "root";
    layout.autoTouchMapping = false;
    gd::HudLayoutControl stick;
    stick.type = 5;
    stick.name = "Move";
    gd::HudLayoutControl base;
    base.type = 6;
    base.name = "Base";
    base.x = 150;
    base.y = 450;
    base.boxWidth = base.boxHeight = 200;
    base.zoneKind = 1;
    // Names the child control added below; the look pad does the same with "Finger".
    base.typeText = "Tip";
    base.typeInts = {-1, 10, 100, 0, 0, 64, 100, 0, 0, 65};
    gd::HudLayoutControl tip;
    tip.type = 7;
    tip.name = "Tip";
    tip.followTouch = true;
    tip.returnHomeOnRelease = true;
    tip.boxWidth = tip.boxHeight = 60;
    // These six lists describe one interaction between Base and Tip and are kept at the same
    // length, one entry each.
    tip.firstControlNames = {"Base"};
    tip.secondControlNames = {"Tip"};
    tip.interactionDistances = {80};
    tip.interactionSpeeds = {0};
    tip.interactionExtras = {0};
    tip.interactionKinds = {0};
    base.children.push_back(tip);
    stick.children.push_back(base);
    gd::HudLayoutControl pad;
    pad.type = 8;
    pad.name = "Look";
    pad.x = 700;
    pad.y = 300;
    pad.boxWidth = pad.boxHeight = 400;
    pad.typeText = "Finger";
    pad.typeInts = {3, 0, 150, 50, 0, 0, 50};
    pad.scriptIds = {1, 0};
    pad.scriptParams = {26, 5};
    gd::HudLayoutControl finger;
    finger.name = "Finger";
    finger.boxWidth = finger.boxHeight = 80;
    pad.children.push_back(finger);
    gd::HudLayoutControl reticle;
    reticle.type = 10;
    reticle.name = "Reticle";
    reticle.x = 480;
    reticle.y = 320;
    reticle.typeInts = {150};
    gd::HudLayoutControl slider;
    slider.type = 11;
    slider.name = "Swap";
    slider.x = 480;
    slider.y = 560;
    slider.boxWidth = 200;
    slider.boxHeight = 60;
    slider.typeInts = {20, 100, 68};
    gd::HudLayoutControl use;
    use.type = 9;
    use.name = "Use";
    use.activeAtStart = false;
    // Copies the finished controls into the root. Their order here is the order of the children.
    layout.children = {stick, pad, reticle, slider, use};
    std::string const controls = gd::HudLayoutFile(layout);
    ok &= Seed(hud, "controls.hud", controls);
    // Cutting at half the length can end the data inside a control, not just between two.
    ok &= Seed(hud, "truncated.hud", controls.substr(0, controls.size() / 2));
    // A second layout whose root is itself a type 2 control without children.
    gd::HudLayoutControl icons;
    icons.type = 2;
    icons.name = "Icons";
    icons.clipPath = "icons";
    icons.typeInts = {3, 4};
    ok &= Seed(hud, "icons.hud", gd::HudLayoutFile(icons));

    // Match parameters as another machine sends them: map index, mode, score and time limits,
    // rank, auto lock, regeneration, private host, player count, maximum players, auto balance,
    // military support; and the packed single number.
    std::filesystem::path const params = root / "game_param";
    // In the order given above: map index 2, mode 1, score limit 100, time limit 10, regeneration
    // on, at most 12 players and military support on, with zeros elsewhere.
    ok &= Seed(params, "team_deathmatch.txt", "2|1|100|10|0|0|1|0|0|12|0|1");
    // Several numbers are the largest for their bit width: 511 for nine bits, 31 for five, 255 for
    // eight and 15 for four.
    ok &= Seed(params, "widest.txt", "6|8|511|31|255|1|1|1|15|15|1|1");
    // Places 2 at bit 0, 100 at bit 4, 10 at bit 12 and single bits at 20 and 24. None of them
    // overlap, so the text is the plain sum, 17868354.
    ok &= Seed(params, "packed.txt", std::to_string(2 | 100 << 4 | 10 << 12 | 1 << 20 | 1 << 24));

    std::filesystem::path const checkpoints = root / "checkpoint";
    gd::CheckPointValues start;
    start.weapons = {{30, 1}, {1, 1}};
    // Matches the two weapons listed above, and currentWeapon 0 refers to the first of them.
    start.unlockedWeaponCount = 2;
    start.currentWeapon = 0;
    start.reserveAmmo[1] = 90;
    ok &= Seed(checkpoints, "level_start.bin", gd::CheckPointFile(start));
    // Starts from a copy, so the weapons and reserve ammunition stay the same and only the fields
    // set below differ from the first seed.
    gd::CheckPointValues inside = start;
    inside.checkPointIndex = 2;
    inside.position[0] = 1200;
    inside.objectiveId = 1;
    inside.allyHP = 40;
    inside.allyMaxHP = 200;
    inside.hudElementStates[3] = 1;
    ok &= Seed(checkpoints, "inside_level.bin", gd::CheckPointFile(inside));

    // Custom HUD files of layout 2001 (two and three controls) and a layout list.
    std::filesystem::path const customHud = root / "custom_hud";
    ok &= Seed(customHud, "two.bin", gd::CustomHudFile(2001, {{900, 20, 1}, {800, 500, 1.5f}}));
    ok &= Seed(customHud, "three.bin", gd::CustomHudFile(2001, {{900, 20, 1}, {800, 500, 0.5f}, {850, 400, 2}}));
    ok &= Seed(customHud, "layouts.bin", gd::HudLayoutListFile({2001, 2002, 2003}, {2011, 2012, 2013}));

    std::filesystem::path const objectives = root / "objectives";
    gd::ObjectiveNode leaf;
    leaf.targetName = "boss";
    leaf.hiddenObjectNames = {"marker"};
    gd::ObjectiveNode list;
    // Kind 1 is what makes ObjectivesFile write the two child lists: a count of 2 with both
    // leaves, then a count of 1 with the restriction.
    list.kind = 1;
    list.subObjectives = {leaf, leaf};
    list.restrictions = {leaf};
    ok &= Seed(objectives, "list.obj", gd::ObjectivesFile(list));
    // The same node that served as a child is now the root, which ObjectivesFile writes in the
    // same form.
    ok &= Seed(objectives, "leaf.obj", gd::ObjectivesFile(leaf));
    return ok;
}

} // namespace

// The number of arguments and the first word choose the command. Exit status 0 means success, 1
// that the work failed and 2 that the command line did not match a known form.
int main(int argc, char** argv)
{
    // A single argument is taken as the folder, whatever its text, so "seeds" alone names a folder
    // and does not start the seeds command. Only --help falls through to the usage text.
    if (argc == 2 && std::strcmp(argv[1], "--help") != 0) {
        std::string error;
        if (!gd::WriteProgramData(argv[1], &error)) {
            std::fprintf(stderr, "vngamedata: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "compress") == 0) {
        std::string in;
        if (!vntools::ReadWholeFile(argv[2], in)) {
            std::fprintf(stderr, "vngamedata: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string const out = gd::Compress(in);
        // An empty result counts as a failure and is tested first, so the output file is not
        // touched in that case.
        if (out.empty() || !vntools::WriteWholeFile(argv[3], out)) {
            std::fprintf(stderr, "vngamedata: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "seeds") == 0) {
        // WriteSeeds goes on after a failure, so the folder may hold many of the seeds even when
        // this reports an error.
        if (!WriteSeeds(argv[2])) {
            std::fprintf(stderr, "vngamedata: cannot write the seeds into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "level") == 0) {
        std::string error;
        if (!gd::WriteLevel(argv[2], gd::GenerateLevel({}), &error)) {
            std::fprintf(stderr, "vngamedata: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "name") == 0) {
        // Prints the soft hashed name on the first line and the compressed one on the second. The
        // temporary strings live until printf returns, so their c_str pointers stay valid.
        std::printf("%s\n%s\n", gd::StoredName(argv[2], gd::Storage::SoftHashed).c_str(),
                    gd::StoredName(argv[2], gd::Storage::Compressed).c_str());
        return 0;
    }
    // Reached with no arguments, with --help, or with a command that has the wrong number of
    // arguments; each of these ends with status 2.
    std::fprintf(stderr, "usage: vngamedata FOLDER\n"
                         "       vngamedata compress IN OUT\n"
                         "       vngamedata name DVDNAME\n"
                         "       vngamedata level FOLDER\n"
                         "       vngamedata seeds DIR\n");
    return 2;
}
