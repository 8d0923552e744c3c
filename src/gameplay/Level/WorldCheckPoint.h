#pragma once
// A campaign level's checkpoint: saving the player, statistics, music, objective, ally and HUD
// to "CheckPoint.bin" in the save folder, reading them back into a loaded level, and the
// cooldown and index rules around them. The level load writes a level-start record, scripts
// write checkpoints inside the level, the gameplay state writes a level-start record when the
// player moves on to the next section of a chapter.
//
// The loaded rounds of launchers are saved and restored as they are, so a save and a restore
// never change the player's ammunition. A damaged, foreign or inconsistent file is refused with
// a logged line and the level plays from its beginning.
#include "Level/CheckPointRecord.h"

#include <string>

class CheckPointHud;
class CheckPointPlayer;
class GameObject;
class GameSettings;
class Gameplay;
class ObjectiveEngine;
class PlayerProfileBase;
class ScreenEffects;
struct SunGlow;
class World;
class WorldDescriptor;
class WorldMusic;
class WorldQueries;

class WorldCheckPoint {
public:
    static constexpr int kCooldownUpdates = 4;
    // A restored ally has at least this share of its maximum health.
    static constexpr int kAllyMinimumPercent = 30;
    static constexpr int kLookLimitBlendMs = 500;

    // Everything optional: what is missing is neither saved (zeros) nor restored. The player's
    // side is the world's player when it is a CheckPointPlayer.
    struct Links {
        CheckPointHud* hud = nullptr;
        ObjectiveEngine* objectives = nullptr;
        PlayerProfileBase* profile = nullptr;
        GameSettings* settings = nullptr;
        // What a restart in place resets besides the world.
        WorldQueries* queries = nullptr;
        WorldMusic* music = nullptr;
        SunGlow* sun = nullptr;
        ScreenEffects* screenEffects = nullptr;
        Gameplay* gameplay = nullptr;
    };
    // The chapter with the long warm-up and the unhurt trophy.
    static constexpr int kLowHealthChapter = 8;
    static constexpr int kDebriefingLoopSound = 5322;

    // folder ends with a separator; empty takes the settings' save folder.
    WorldCheckPoint(World& world, std::string folder = {});

    std::string const& GetCheckPointFile() const { return m_path; }
    Links m_links;
    // The chapter and section of the level being played (section 0: the first of its chapter).
    int m_chapter = 0;
    int m_section = 0;

    // False when the cooldown holds (and not force) or the file could not be written.
    bool SaveCheckPointFile(bool levelStart, GameObject* at, bool force);
    // False when nothing was restored: no file, another version, or a damaged one.
    bool LoadCheckPointFile(bool indexOnly);
    // The record a save would write now (the ally as last saved by SaveAllyHP).
    CheckPointRecord Capture(bool levelStart, GameObject* at) const;
    // Puts a record read from the file into the level.
    void Restore(CheckPointRecord const& record);
    // Restarts the level from its checkpoint without loading the scene again: the objects are
    // made again from the checkpoint's object file on and the checkpoint is read into them.
    // False when the objects could not be made (the world's LoadError says why).
    bool ReloadCheckpoint(WorldDescriptor const& descriptor);

private:
    CheckPointPlayer* Player() const;
    void ResetObjectives();
    void SetAllyHealth(int health);

    World& m_world;
    std::string m_path;
};
