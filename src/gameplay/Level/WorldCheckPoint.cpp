/*
 * Saves the state of play to one checkpoint file and puts it back. Saving runs Capture, which
 * fills a record from the world and the linked systems, and writes it out. Loading reads and
 * checks the record, then either takes only its checkpoint index or passes it to Restore.
 * ReloadCheckpoint restarts the level and loads twice: the index before the objects are reloaded,
 * the rest after. Linked systems may be null, and each is tested before use.
 */
#include "Level/WorldCheckPoint.h"

#include "Core/Sys.h"
#include "Data/GameSettings.h"
#include "Level/CheckPointPlayer.h"
#include "Level/LevelCharacter.h"
#include "Level/ObjectiveEngine.h"
#include "Level/ScreenEffects.h"
#include "Level/SunGlow.h"
#include "Level/WorldMusic.h"
#include "Level/WorldQueries.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"
#include "Profiles/PlayerProfileBase.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"

#include "vnwebtools/SafeFile.h"

#include <algorithm>

namespace {

std::string SettingsFolder()
{
    GameSettings const* settings = GameSettings::GetInstance();
    return settings ? settings->GetSaveFolder() : GameSettings::DefaultSaveFolder();
}

std::int32_t Cut(float value)
{
    // Places and angles are far inside the int range; a NaN or a huge value saves as 0.
    if (!(value > -2.0e9f && value < 2.0e9f))
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace

// The folder and file name are joined as they are, with no separator added here. An empty folder
// stands for the settings' save folder, looked up at construction.
WorldCheckPoint::WorldCheckPoint(World& world, std::string folder)
    : m_world(world), m_path((folder.empty() ? SettingsFolder() : folder) + CheckPointRecord::kFileName)
{
}

// Changes nothing in the world. A level-start record holds only progress, weapons, statistics and
// music; the fields after the early return keep the record's defaults.
CheckPointRecord WorldCheckPoint::Capture(bool levelStart, GameObject* at) const
{
    CheckPointRecord r;
    if (GameSettings const* settings = m_links.settings) {
        r.chapter = settings->m_savedLevel;
        r.section = settings->m_savedCheckpoint;
        r.difficulty = settings->m_difficulty;
    }
    if (m_links.profile)
        r.matchCredits = m_links.profile->GetMatchCredits();
    // -1 marks a level start; an index-only load leaves the world's index alone when it finds it.
    r.checkPointIndex = levelStart ? -1 : m_world.GetCheckPointIndex();
    if (CheckPointPlayer const* p = Player()) {
        r.unlockedWeaponCount = p->GetUnlockedWeaponTotal();
        r.currentWeapon = p->GetCurrentWeaponIndex();
        r.grenades[0] = p->GetGrenadeCount(0);
        r.grenades[1] = p->GetGrenadeCount(1);
        int const count = std::clamp(p->GetCarriedWeaponCount(), 0, CheckPointRecord::kMaxWeapons);
        for (int i = 0; i < count; ++i)
            r.weapons.push_back({p->GetLoadedRoundsAt(i), p->GetWeaponUnlockedAt(i)});
        for (int k = 0; k < CheckPointRecord::kAmmoTypes; ++k)
            r.reserveAmmo[k] = p->GetReserveAmmo(k);
        r.meleeAllowed = p->CanUseMelee();
        // Both values are fitted to the weapons actually written. With three weapons the current
        // index lies in -1 to 2; with none it becomes -1.
        r.unlockedWeaponCount = std::clamp(r.unlockedWeaponCount, 0, count);
        r.currentWeapon = std::clamp(r.currentWeapon, -1, count - 1);
    }
    LevelStats const& s = m_world.GetLevelStats();
    // Restore reads these back by position, so the order here and the indexes there must change
    // together.
    std::int32_t const stats[] = {s.kills,    s.flashKills,  s.headShots,   s.shotsFired,
                                  s.shotsHit, s.meleeKills,  s.rocketShots, static_cast<std::int32_t>(s.weaponsUsed),
                                  s.killsWithOneMagazine, s.killCams};
    std::copy(std::begin(stats), std::end(stats), r.stats);
    r.playTime = s.playTime;
    std::copy(std::begin(s.flags), std::end(s.flags), r.statFlags);
    // Slot 4, after the four flags, carries the turret state; Restore splits them the same way.
    r.statFlags[4] = s.turretOverheated;
    r.musicId = m_world.GetMusicState().track;
    r.musicState = m_world.GetMusicState().state;
    if (levelStart)
        return r;

    // The place given by the caller wins over the player's own.
    GameObject const* place = at ? at : m_world.GetPlayer();
    if (place) {
        GameObject::vec3 const p = place->GetPosition();
        GameObject::vec3 const a = place->GetRotation();
        r.position[0] = Cut(p.X);
        r.position[1] = Cut(p.Y);
        r.position[2] = Cut(p.Z);
        // Angles are kept as whole hundredths, and Restore divides by 100: 12.345 is saved as 1234
        // and comes back as 12.34.
        r.rotation[0] = Cut(a.X * 100.0f);
        r.rotation[1] = Cut(a.Y * 100.0f);
        r.rotation[2] = Cut(a.Z * 100.0f);
    }
    if (CheckPointHud const* hud = m_links.hud) {
        r.lookLimits[0] = Cut(hud->GetLookLimitRange(0) * 100.0f);
        r.lookLimits[1] = Cut(hud->GetLookLimitRange(1) * 100.0f);
        r.lookLimits[2] = Cut(hud->GetLookLimitCentre(0) * 100.0f);
        r.lookLimits[3] = Cut(hud->GetLookLimitCentre(1) * 100.0f);
        for (int k = 0; k < CheckPointRecord::kHudElements; ++k)
            r.hudElementStates[k] = hud->GetHudElementState(k);
    }
    r.objectiveId = m_links.objectives ? m_links.objectives->GetCurrentObjectiveId() : 0;
    r.allyHP = m_world.GetAllyState().hp;
    r.allyMaxHP = m_world.GetAllyState().maxHp;
    return r;
}

bool WorldCheckPoint::SaveCheckPointFile(bool levelStart, GameObject* at, bool force)
{
    // Each load starts the cooldown, so a checkpoint touched right after a reload does not save
    // again unless forced.
    if (m_world.GetCheckPointCooldown() > 0 && !force)
        return false;
    // Advanced before Capture, so the record carries the number of the checkpoint being saved.
    if (!levelStart)
        m_world.SetCheckPointIndex(m_world.GetCheckPointIndex() + 1);
    // Also before Capture, which takes the ally's health from the world's ally state.
    if (!levelStart)
        WorldQueries::SaveAllyHP(m_world, nullptr);
    CheckPointRecord const record = Capture(levelStart, at);
    if (!vnwt::WriteFileAtomically(m_path, record.Write())) {
        sys::println("checkpoint: could not save \"%s\"", m_path.c_str());
        return false;
    }
    // The hint and the settings follow only a record that was written; a level start gets neither.
    if (!levelStart) {
        if (m_links.hud)
            m_links.hud->ShowCheckPtHint();
        if (m_links.settings)
            m_links.settings->SaveSettings();
    }
    return true;
}

bool WorldCheckPoint::LoadCheckPointFile(bool indexOnly)
{
    // Set before anything can fail, so the cooldown runs and no old objective stays pending even
    // when there is no usable file.
    m_world.SetCheckPointCooldown(kCooldownUpdates);
    m_world.SetPendingObjectiveId(-1);
    std::string bytes;
    if (!vnwt::ReadWholeFile(m_path, bytes))
        return false;
    CheckPointRecord record;
    std::string why;
    if (!CheckPointRecord::Read(bytes, record, why)) {
        sys::println("checkpoint: \"%s\" is refused (%s); the level starts from its beginning", m_path.c_str(),
                     why.c_str());
        return false;
    }
    // A record for another weapon list would write past the player's weapons.
    CheckPointPlayer const* player = Player();
    // Fewer weapons than carried are accepted, and the surplus ones keep their state. Without a
    // player the check is skipped.
    if (player && static_cast<int>(record.weapons.size()) > player->GetCarriedWeaponCount()) {
        sys::println("checkpoint: \"%s\" holds %d weapons, the player carries %d; the level starts from its beginning",
                     m_path.c_str(), static_cast<int>(record.weapons.size()), player->GetCarriedWeaponCount());
        return false;
    }
    if (indexOnly) {
        if (record.checkPointIndex != -1)
            m_world.SetCheckPointIndex(record.checkPointIndex);
        return true;
    }
    Restore(record);
    return true;
}

// Null both when there is no player and when the player object is not a CheckPointPlayer.
CheckPointPlayer* WorldCheckPoint::Player() const
{
    return dynamic_cast<CheckPointPlayer*>(m_world.GetPlayer());
}

// Returns false only when the objects cannot be reloaded. A missing or refused checkpoint file is
// no failure here: the level then runs from its beginning.
bool WorldCheckPoint::ReloadCheckpoint(WorldDescriptor const& descriptor)
{
    if (m_links.hud)
        m_links.hud->OnRestart();
    LevelStats& stats = m_world.GetLevelStats();
    stats.unhurt = m_chapter != kLowHealthChapter;
    stats.countedScriptKills = 0;
    m_world.SetTime(0);
    m_world.ForgetLastPreparation();
    if (m_links.queries)
        m_links.queries->ResetKillCamParams();
    m_world.SetCutscene(0, nullptr);
    // Opened for the music changes below and set again at the end of the method.
    m_world.GetMusicState().stateLocked = false;
    SoundManager* sound = SoundManager::s_instance;
    if (sound)
        sound->StopAllSounds(-1, true, 0.5f);

    // Gives the world its checkpoint index before ReloadObjects runs. The remaining state has to
    // wait, because Restore writes into the player and the ally.
    LoadCheckPointFile(true);
    if (!m_world.ReloadObjects(descriptor))
        return false;
    // Set before the second load, so that a record's own track can replace the default; without a
    // usable record the default stands.
    m_world.GetMusicState().track = m_world.GetMusicState().defaultTrack;
    m_world.GetMusicState().requestedState = -1;
    LoadCheckPointFile(false);
    // The intro plays again only when no checkpoint has been passed: index 0 or less, and a
    // duration above zero.
    if (m_links.gameplay)
        m_links.gameplay->m_introActive = m_world.GetCheckPointIndex() <= 0 && m_links.gameplay->m_introDuration > 0;
    if (m_links.queries) {
        m_links.queries->CacheAllCharacters();
        m_links.queries->CacheForceActivateRoomObjs();
    }
    m_world.GetScene().SetActiveCamera(true);
    if (sound) {
        sound->StopAllSounds(2, false, 0.5f);
        sound->Stop(kDebriefingLoopSound, 0);
        sound->SetMasterPitch(1.0f);
    }
    // Must come after the second load: Restore looks at this flag and, on a failed mission, keeps
    // the running play time instead of the saved one. Cleared earlier, the time spent on the
    // failed try would be lost.
    m_world.SetMissionFailed(false);
    if (m_links.screenEffects)
        m_links.screenEffects->StopPostEffect();
    m_world.SetSpeedFactorTarget(1.0f);
    m_world.SetSpeedFactor(1.0f);
    // Cleared after the load, since Restore copies the saved flags over it.
    stats.flags[0] = false;
    // Started at once: the controls and the sun wait no warm-up.
    m_world.SetFrameCount(3);
    // Overrides the state that Restore requested from the record, so a reload resumes with ambient
    // music whatever was playing at the save.
    m_world.GetMusicState().requestedState = WorldMusic::kAmbient;
    if (m_links.music)
        m_links.music->StartAmbientMusic();
    // Takes the larger count, so a longer hiding already under way is not cut short.
    m_world.SetHiddenFrames(std::max(m_world.GetHiddenFrames(), m_chapter == kLowHealthChapter ? 320 : 5));
    // A death in thermal vision (the gunship's section) does not leave the view thermal.
    if (!m_world.IsInfraVision())
        if (CustomSceneManager* rooms = m_world.GetRoomScene())
            rooms->EnableThermalVision(false);
    m_world.GetMusicState().stateLocked = true;
    m_world.GetMusicState().requestedState = WorldMusic::kAmbient;
    // With the target at 0 too, the glow stays dark until a new target is set, and then eases in.
    if (m_links.sun)
        m_links.sun->visibility = m_links.sun->target = 0.0f;
    return true;
}

// Changes the character only, not the hp in the world's ally state; callers set that themselves.
// Does nothing when the ally is not a LevelCharacter.
void WorldCheckPoint::SetAllyHealth(int health)
{
    if (LevelCharacter* ally = AsLevelCharacter(m_world.GetAllyState().character))
        ally->SetCurrentHealth(static_cast<float>(health));
}

void WorldCheckPoint::ResetObjectives()
{
    if (m_links.objectives)
        m_links.objectives->ResetToCheckPoint(0);
    if (m_links.hud)
        m_links.hud->InitMissionObjectiveDisplay(0);
}

// Works to three depths. The start of section 0 brings back credits, full ally health and the
// first objective; the start of a later section adds weapons, statistics and music; a true
// checkpoint adds place, HUD, objective and the ally's saved health.
void WorldCheckPoint::Restore(CheckPointRecord const& r)
{
    // Full health first, for the records that return early; a true checkpoint sets the saved value
    // at the end.
    SetAllyHealth(m_world.GetAllyState().maxHp);
    if (m_links.profile)
        m_links.profile->SetMatchCredits(r.matchCredits);
    if (r.IsLevelStart() && m_section == 0) {
        m_world.GetAllyState().hp = m_world.GetAllyState().maxHp;
        ResetObjectives();
        return;
    }
    if (CheckPointPlayer* p = Player()) {
        p->SetUnlockedWeaponTotal(r.unlockedWeaponCount);
        p->SetCurrentWeaponIndex(r.currentWeapon);
        // Nothing to respawn when no weapon is current (-1) or none is unlocked.
        if (r.currentWeapon >= 0 && r.unlockedWeaponCount > 0)
            p->RespawnCurrentWeapon();
        p->SetGrenadeCount(r.grenades[0], 0);
        p->SetGrenadeCount(r.grenades[1], 1);
        // LoadCheckPointFile has already made sure that the record holds no more weapons than the
        // player carries, so the index stays within them.
        for (std::size_t i = 0; i < r.weapons.size(); ++i) {
            p->SetLoadedRoundsAt(static_cast<int>(i), r.weapons[i].ammo);
            p->SetWeaponUnlockedAt(static_cast<int>(i), r.weapons[i].unlocked);
        }
        // Written again so that the record's total stands, whatever the calls since the first one
        // did to it.
        p->SetUnlockedWeaponTotal(r.unlockedWeaponCount);
        for (int k = 0; k < CheckPointRecord::kAmmoTypes; ++k)
            p->SetReserveAmmo(k, r.reserveAmmo[k]);
        p->SetCanUseMelee(r.meleeAllowed);
    }
    LevelStats& s = m_world.GetLevelStats();
    s.kills = r.stats[0];
    s.flashKills = r.stats[1];
    s.headShots = r.stats[2];
    s.shotsFired = r.stats[3];
    s.shotsHit = r.stats[4];
    s.meleeKills = r.stats[5];
    s.rocketShots = r.stats[6];
    s.weaponsUsed = static_cast<std::uint32_t>(r.stats[7]);
    s.killsWithOneMagazine = r.stats[8];
    s.killCams = r.stats[9];
    // After a failure the clock keeps counting through the retry; otherwise the saved time
    // replaces it.
    if (!m_world.IsMissionFailed())
        s.playTime = r.playTime;
    std::copy(r.statFlags, r.statFlags + 4, s.flags);
    s.turretOverheated = r.statFlags[4];
    // Not part of the record, so it starts over from zero.
    s.tankKillsWithAirStrike = 0;
    m_world.GetMusicState().track = r.musicId;
    m_world.GetMusicState().requestedState = r.musicState;
    // A level start has no saved place, so the player stays where the level put them.
    if (r.IsLevelStart()) {
        ResetObjectives();
        return;
    }

    if (GameObject* player = m_world.GetPlayer()) {
        player->SetPosition({static_cast<float>(r.position[0]), static_cast<float>(r.position[1]),
                             static_cast<float>(r.position[2])});
        player->SetRotation({static_cast<float>(r.rotation[0]) / 100.0f, static_cast<float>(r.rotation[1]) / 100.0f,
                             static_cast<float>(r.rotation[2]) / 100.0f});
        // The player stands in the room of its restored place; the camera finds its room again.
        m_world.InitRoom(*player);
        if (m_world.GetRoomScene())
            m_world.GetRoomScene()->ResetCameraRoom();
    }
    if (CheckPointHud* hud = m_links.hud) {
        // Limits are stored in hundredths: 4500 means 45. Both ranges are set before either
        // centre, and a negative range gets its recentring cleared with -1 here before the second
        // loop clears it with the blend time.
        for (int limit = 0; limit < 2; ++limit) {
            float const range = static_cast<float>(r.lookLimits[limit]) * 0.01f;
            hud->SetLookLimitRange(limit, range);
            if (range < 0.0f)
                hud->ClearLookLimitRecentre(limit, -1);
        }
        for (int limit = 0; limit < 2; ++limit) {
            hud->SetLookLimitCentre(limit, static_cast<float>(r.lookLimits[2 + limit]) * 0.01f);
            hud->ClearLookLimitRecentre(limit, kLookLimitBlendMs);
        }
    }
    // Without an objective engine the id is left with the world as pending, instead of being
    // dropped.
    if (m_links.objectives) {
        m_links.objectives->ResetToCheckPoint(r.objectiveId);
        if (m_links.hud)
            m_links.hud->InitMissionObjectiveDisplay(r.objectiveId);
    } else {
        m_world.SetPendingObjectiveId(r.objectiveId);
    }
    // The ally comes back with at least a fixed percentage of the saved maximum, even if nearly
    // dead at the save. If that were 30, a maximum of 200 would give at least 60. The product is
    // taken in 64 bits so a large maximum cannot overflow.
    m_world.GetAllyState().hp = std::max(r.allyHP, static_cast<int>(static_cast<std::int64_t>(r.allyMaxHP) *
                                                            kAllyMinimumPercent / 100));
    m_world.GetAllyState().maxHp = r.allyMaxHP;
    SetAllyHealth(m_world.GetAllyState().hp);
    // Comes last, after the objective display has been set up, so that the saved element states
    // are the ones written last.
    if (CheckPointHud* hud = m_links.hud)
        for (int k = 0; k < CheckPointRecord::kHudElements; ++k)
            hud->SetHudElementState(k, r.hudElementStates[k]);
}
