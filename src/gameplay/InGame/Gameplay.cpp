#include "InGame/Gameplay.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Core/Sys.h"
#include "Effects/PostEffects.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Sound/SoundManager.h"
#include "Data/DataStream.h"
#include "Data/GameSettings.h"
#include "Level/LevelCharacter.h"
#include "Level/ObjectiveEngine.h"
#include "Level/ScreenEffects.h"
#include "Level/WorldMusic.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Net/Comms.h"
#include "Natives/NativeTable.h"
#include "Weapons/Weapon.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "InGame/GameWorldScene.h"
#include "World/LevelData/LevelFile.h"
#include "World/LevelData/LoadArena.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/GameplayHud.h"
#include "InGame/GameplayMatchRole.h"
#include "World/Objects/IterationCondition.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelResource.h"
#include "World/LevelData/WorldDescriptor.h"
#include "vecta/Library.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kKillChainThresholds[Gameplay::kKillChainMinimum] = {3, 5, 7, 10, 13, 20};
constexpr int kHudElements = 13;

} // namespace

Gameplay* Gameplay::s_instance = nullptr;

namespace {

// A resume of all sounds wakes the ambient music too; a one-shot piece plays alone.
void KeepOneShotMusicAlone()
{
    World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    WorldMusic* music = world ? world->GetMusic() : nullptr;
    if (music && music->IsOneShotPlaying())
        music->PauseAmbientMusic();
}

} // namespace

Gameplay::Gameplay(StateAutomat& machine, Structs::GameState const& record, std::unique_ptr<WorldScene> scene,
                   WorldSettings const& settings)
    : GameplayState(machine, record), m_settings(settings), m_scene(scene ? std::move(scene) : std::make_unique<WorldScene>()),
      m_screenEffects(std::make_unique<ScreenEffects>(PostEffects::s_instance))
{
    if (Application::s_instance) {
        DeviceProfile const& profile = Application::s_instance->GetDeviceProfile();
        m_screenEffects->m_options = {profile.motionBlur, profile.sprintEffect, profile.lowHealthEffect};
    }
    s_instance = this;
    SoundManager::s_afterResumeAll = KeepOneShotMusicAlone;
    ReadCampaign();
    ReadKillChains();
}

Gameplay::~Gameplay()
{
    DestroyWorldSynchronizer();
    m_objectiveEngine.reset();
    m_world.reset();
    m_worldDescriptor.reset();
    m_hud.reset();
    if (s_instance == this) {
        s_instance = nullptr;
        SoundManager::s_afterResumeAll = nullptr;
    }
}

GameplayState* Gameplay::CreateState(StateAutomat& machine, Structs::GameState const& record)
{
    // The game's scene layer once the device made the scene manager; the stand-in before.
    std::unique_ptr<WorldScene> scene;
    if (CustomSceneManager* manager = CustomSceneManager::Get())
        scene = std::make_unique<GameWorldScene>(*manager);
    return new Gameplay(machine, record, std::move(scene), ProgramSettings());
}

WorldSettings Gameplay::ProgramSettings()
{
    WorldSettings settings;
    Application const* app = Application::s_instance;
    if (!app)
        return settings;
    DeviceProfile const& profile = app->GetDeviceProfile();
    settings.nullDriver = app->IsNullDriver();
    settings.weather = profile.weatherBoxes;
    settings.highDetail = profile.highDetail;
    settings.shadows = profile.shadows;
    settings.curtains = profile.curtains;
    settings.stepSounds = profile.footstepSounds;
    settings.effects = profile.surfaceMaterials;
    settings.postEffects = profile.postEffects;
    settings.lodFactor = profile.campaignCameraValue;
    settings.lodFactorMP = profile.multiplayerCameraValue;
    return settings;
}

void Gameplay::ReadCampaign()
{
    LevelFile file(kCampaignResource, "campaign table");
    if (!file.Valid()) {
        sys::println("Gameplay: %s", file.Error().c_str());
        return;
    }
    LevelDataReader in = file.Reader();
    std::vector<Chapter> chapters(static_cast<std::size_t>(in.Count(16)));
    for (Chapter& chapter : chapters) {
        chapter.briefingId = in.Int();
        chapter.debriefingId = in.Int();
        chapter.name = in.String();
        chapter.worldIds = in.IntArray();
    }
    if (in.Failed()) {
        sys::println("Gameplay: campaign table %s: damaged", level::ResourceName(kCampaignResource).c_str());
        return;
    }
    m_chapters = std::move(chapters);
}

void Gameplay::ReadKillChains()
{
    LevelFile file(kKillChainResource, "kill-chain table");
    std::vector<KillChain> chains;
    if (file.Valid()) {
        LevelDataReader in = file.Reader();
        chains.resize(static_cast<std::size_t>(in.Count(8)));
        for (KillChain& chain : chains) {
            chain.kills = in.Int();
            chain.value = in.Int();
        }
        if (in.Failed())
            chains.clear();
    }
    // The first six thresholds are fixed whatever the table holds; a short or unreadable table
    // still gets them.
    if (chains.size() < kKillChainMinimum) {
        sys::println("Gameplay: kill-chain table %s holds %zu records; %d are needed",
                     level::ResourceName(kKillChainResource).c_str(), chains.size(), kKillChainMinimum);
        chains.resize(kKillChainMinimum);
    }
    for (int i = 0; i < kKillChainMinimum; ++i)
        chains[static_cast<std::size_t>(i)].kills = kKillChainThresholds[i];
    m_killChains = std::move(chains);
}

void Gameplay::SetPostEffects(PostEffects* stack)
{
    ScreenEffects::Options const options = m_screenEffects->m_options;
    m_screenEffects = std::make_unique<ScreenEffects>(stack);
    m_screenEffects->m_options = options;
}

void Gameplay::UpdateScreenEffects(int step)
{
    ScreenEffects::Inputs in;
    in.hasWorld = m_world != nullptr;
    if (m_world) {
        in.speedFactor = m_world->GetSpeedFactor();
        if (LevelCharacter const* player = AsLevelCharacter(m_world->GetPlayer())) {
            in.health = player->GetCurrentHealth();
            in.maxHealth = player->GetFullHealth();
            in.sprintMs = player->GetSprintTime();
        }
        // The view's pitch and yaw this step and the step before: a fast turn blurs.
        if (CustomSceneManager const* scene = m_world->GetRoomScene()) {
            lumora::core::vector3df const d = scene->GetCameraDirection();
            float const angles[2] = {std::atan2(-d.Y, std::sqrt(d.X * d.X + d.Z * d.Z)), std::atan2(d.X, d.Z)};
            if (!m_hasViewAngles)
                std::copy(std::begin(angles), std::end(angles), m_viewAngles);
            in.previousAngleA = m_viewAngles[0];
            in.previousAngleB = m_viewAngles[1];
            in.angleA = angles[0];
            in.angleB = angles[1];
            std::copy(std::begin(angles), std::end(angles), m_viewAngles);
            m_hasViewAngles = true;
        }
    }
    m_screenEffects->UpdatePostEffect(step, in);
}

namespace {
Gameplay::HudMaker gHudMaker = nullptr;
} // namespace

void Gameplay::SetHudMaker(HudMaker maker)
{
    gHudMaker = maker;
}

std::unique_ptr<GameplayHud> Gameplay::CreateHud()
{
    return gHudMaker ? gHudMaker() : std::make_unique<GameplayHud>();
}

// ---- which world ----

void Gameplay::SetWorldToLoad(int worldId, bool fromCheckpoint)
{
    m_worldToLoad = worldId;
    m_loadFromCheckpoint = fromCheckpoint;
}

void Gameplay::SetWorldToLoad(char const* name, bool fromCheckpoint)
{
    SetWorldToLoad(level::IdOf(name ? name : ""), fromCheckpoint);
}

void Gameplay::SetWorldToLoadWithChapterSection(int chapter, int section, bool fromCheckpoint)
{
    if (chapter < 0 || chapter >= static_cast<int>(m_chapters.size()))
        return;
    std::vector<std::int32_t> const& ids = m_chapters[static_cast<std::size_t>(chapter)].worldIds;
    if (section < 0 || section >= static_cast<int>(ids.size()))
        return;
    SetWorldToLoad(ids[static_cast<std::size_t>(section)], fromCheckpoint);
}

bool Gameplay::GetIndexesForWorld(int worldId, int& chapter, int& section) const
{
    for (std::size_t c = 0; c < m_chapters.size(); ++c) {
        std::vector<std::int32_t> const& ids = m_chapters[c].worldIds;
        for (std::size_t s = 0; s < ids.size(); ++s) {
            if (ids[s] == worldId) {
                chapter = static_cast<int>(c);
                section = static_cast<int>(s);
                return true;
            }
        }
    }
    chapter = section = -1;
    return false;
}

bool Gameplay::GetIndexesForWorld(char const* name, int& chapter, int& section) const
{
    return GetIndexesForWorld(level::IdOf(name ? name : ""), chapter, section);
}

int Gameplay::GetBriefingId(int chapter) const
{
    if (chapter < 0 || chapter >= static_cast<int>(m_chapters.size()))
        return -1;
    return m_chapters[static_cast<std::size_t>(chapter)].briefingId;
}

namespace {

int DescriptorText(int worldId, int Structs::WorldDescriptor::*field)
{
    WorldDescriptor descriptor(worldId);
    return descriptor.Valid() ? descriptor.*field : -1;
}

} // namespace

int Gameplay::GetNameOfChapter(int chapter) const
{
    return GetNameOfSection(chapter, 0);
}

int Gameplay::GetSubNameOfChapter(int chapter) const
{
    if (chapter < 0 || chapter >= static_cast<int>(m_chapters.size()) || m_chapters[static_cast<std::size_t>(chapter)].worldIds.empty())
        return -1;
    return DescriptorText(m_chapters[static_cast<std::size_t>(chapter)].worldIds.front(),
                          &Structs::WorldDescriptor::engagementText);
}

int Gameplay::GetNameOfSection(int chapter, int section) const
{
    if (chapter < 0 || chapter >= static_cast<int>(m_chapters.size()))
        return -1;
    std::vector<std::int32_t> const& ids = m_chapters[static_cast<std::size_t>(chapter)].worldIds;
    if (section < 0 || section >= static_cast<int>(ids.size()))
        return -1;
    return DescriptorText(ids[static_cast<std::size_t>(section)], &Structs::WorldDescriptor::titleText);
}

void Gameplay::QuitToMenu()
{
    m_quitResult = kToMenu;
    m_pendingErrorCode = 0;
}

void Gameplay::RestartWorld()
{
    // The screens the restart was asked from (the pause menu, its confirmation) go at once: a
    // match plays on under them, a mission's next load would show them over its loading screen.
    if (MenuManager* menus = MenuManager::s_instance)
        menus->PopAllMenuAtOnce(MenuManager::kCurrentMovie);
    if (m_world && m_world->IsMultiplayer()) {
        if (m_hud) {
            m_hud->ClearMatchMessages();
            m_hud->StopTimer();
        }
        m_world->StartMP();
        m_endOfMatchTimer = 0;
        return;
    }
    if (m_hud) {
        m_hud->HideCheckPtHint();
        m_hud->ClearAttachedWeapon();
    }
    m_quitResult = kRestart;
    int chapter = -1, section = -1;
    if (GetIndexesForWorld(m_worldToLoad, chapter, section))
        SetWorldToLoadWithChapterSection(chapter, 0, false);
    else
        m_loadFromCheckpoint = false;
}

void Gameplay::ChangeWorld(int worldId, bool keepProgress)
{
    int chapter = -1, section = -1;
    GetIndexesForWorld(m_worldToLoad, chapter, section);
    int const chapterCount = static_cast<int>(m_chapters.size());
    if (worldId == 0) {
        bool valid = chapter >= 0 && chapter < chapterCount;
        if (valid) {
            ++section;
            bool const sameChapter = section < static_cast<int>(m_chapters[static_cast<std::size_t>(chapter)].worldIds.size());
            keepProgress = sameChapter;
            if (!sameChapter) {
                if (m_hud)
                    m_hud->ResetHudNewWord();
                ++chapter;
                section = 0;
            }
            // Advancing into the last chapter of the table ends the campaign.
            valid = chapter < chapterCount - 1 || (sameChapter && chapter < chapterCount);
            if (valid) {
                std::vector<std::int32_t> const& ids = m_chapters[static_cast<std::size_t>(chapter)].worldIds;
                worldId = section < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(section)] : 0;
                valid = worldId != 0;
            }
        }
        if (!valid) {
            if (GameSettings* settings = GameSettings::GetInstance())
                settings->UpdateSavedContext(-1, -1);
            m_quitResult = kCampaignEnd;
            return;
        }
    }
    if (keepProgress) {
        // The next section starts from the player's kit of this one.
        if (GameSettings* settings = GameSettings::GetInstance())
            settings->UpdateSavedContext(chapter, section);
        if (m_world)
            m_world->SaveCheckPoint(true, nullptr);
        m_quitResult = kNextSection;
    } else {
        m_quitResult = kOtherWorld;
        if (m_hud)
            for (int element = 0; element < kHudElements; ++element)
                m_hud->ActivateElement(element);
    }
    if (m_hud)
        m_hud->ClearAttachedWeapon();
    SetWorldToLoad(worldId, keepProgress);
}

// ---- briefing background ----

Gameplay::BriefingCrop Gameplay::ComputeBriefingCrop(int textureWidth, int textureHeight, int targetWidth,
                                                     int targetHeight)
{
    BriefingCrop crop;
    if (textureWidth <= 0 || textureHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return crop;
    int const height = static_cast<int>(std::int64_t{textureWidth} * targetHeight / targetWidth);
    crop.top = (textureHeight - height) / 2;
    crop.right = textureWidth;
    crop.bottom = crop.top + height;
    // A target taller than the picture would read rows above and below it: the whole height is
    // drawn instead.
    crop.top = std::max(crop.top, 0);
    crop.bottom = std::min(crop.bottom, textureHeight);
    crop.nearest = textureWidth == targetWidth;
    return crop;
}

// ---- loading ----

void Gameplay::FailLoad(std::string const& reason)
{
    sys::println("Gameplay: level %s not loaded: %s", level::ResourceName(m_worldToLoad).c_str(), reason.c_str());
    m_loadFailed = true;
    m_loadError = reason;
    m_quitResult = kToMenu;
    // Nothing is left to load: back in the menus the same level would be loaded again at once.
    m_worldToLoad = -1;
    m_needsToReloadWorld = false;
    UnloadWorld();
}

void Gameplay::StartLoadWorld()
{
    m_loadStep = 0;
    // A load begun from the menus: the quit that led there is spent. Left standing, it made
    // the loading state unload the new level as it handed over, and play showed nothing.
    if (m_quitResult == kToMenu || m_quitResult == kCampaignEnd)
        m_quitResult = -1;
}

void Gameplay::MakeWorld()
{
    if (m_hud && m_world)
        m_hud->WorldUnloaded();
    m_world = std::make_unique<World>(*m_scene, m_settings, this);
    // The arms keep nothing that follows the camera; a weapon seen through the arms' weapon
    // camera points it where the eye looks.
    World* world = m_world.get();
    m_world->SetUpdateAfterProcessedCamera([world] {
        Character* player = Character::Cast(world->GetPlayer());
        if (auto* weapon = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr)
            weapon->UpdateAfterProcessedCamera();
    });
}

bool Gameplay::RunWorldLoad()
{
    int const result = m_world->Load(*m_worldDescriptor, m_loadFromCheckpoint);
    if (result == World::kLoadFailed) {
        m_failedWorldStage = m_world->LoadStep();
        FailLoad(m_world->LoadError());
        return true;
    }
    return result == 1;
}

bool Gameplay::LoadWorld()
{
    level::LoadArenaScope arena;
    if (m_loadFailed && m_loadStep == 0) {
        m_loadFailed = false;
        m_loadError.clear();
        m_failedWorldStage = 0;
    }
    if (m_loadFailed)
        return true;
    int const previous = m_loadStep;
    int label = 0;
    for (int stage : kLoadStages) {
        if (stage > m_loadStep) {
            label = stage;
            break;
        }
    }
    if (label == 0)
        return true;
    m_loadStep = label;
    bool const multiplayer = m_worldDescriptor && m_worldDescriptor->multiplayer != 0;
    switch (label) {
    case kStagePrepare: {
        m_errorBoxShown = false;
        m_pendingErrorCode = 0;
        m_briefingMusicStarted = false;
        GameObject::s_loadedObjectsCount = 0;
        // A network match plays the level its settings name.
        if (m_matchLink && m_matchSettings.HasSettings() && m_matchSettings.Settings().GetWorldId() >= 0) {
            m_worldToLoad = m_matchSettings.Settings().GetWorldId();
            m_loadFromCheckpoint = false;
            // A joined player's loading screen and lobby read the match's settings from the
            // settings record: the host's, as his message gave them, not the player's own.
            if (!m_matchLink->m_host)
                if (GameSettings* saved = GameSettings::GetInstance())
                    saved->GetMatchSettings() = m_matchSettings.Settings();
        }
        m_worldDescriptor = std::make_unique<WorldDescriptor>(m_worldToLoad);
        if (!m_worldDescriptor->Valid()) {
            FailLoad(m_worldDescriptor->Error());
            return true;
        }
        m_briefingSoundId = m_worldDescriptor->briefingSound;
        // A match level opened without a link is hosted on the local network: the settings name
        // the level, and the application's new link is handed to this state.
        if (m_worldDescriptor->multiplayer && !m_matchLink && Application::s_instance) {
            // After the start: the new host link takes the menus' settings, this level named.
            Application::s_instance->StartNetCommunication(Application::kConnectionLocal, true, nullptr, 0);
            m_matchSettings.Settings().SetWorldId(m_worldToLoad);
        }
        // The load may take longer than the link's silence limit: its peers' clocks start now.
        if (m_matchLink)
            m_matchLink->ResetAllConnectionTime();
        SetBriefingBackground(m_worldDescriptor->briefingBackground);
        if (m_hud)
            m_hud->StopLoading();
        else
            m_hud = CreateHud();
        bool const mp = m_worldDescriptor->multiplayer != 0;
        // The level's movies call the natives of its kind of play.
        RegisterNatives(mp ? kNativeSetMultiplayer : kNativeSetSinglePlayer);
        m_hud->QuickLoadBeforeWorld(mp);
        m_hud->SetMissionObjectives(m_worldDescriptor->missionObjectives);
        if (!mp) {
            // A box or the pause menu's background left up would cover the loading screen.
            m_hud->HideScreen("menu_ConfirmBox");
            m_hud->HideScreen("menu_Background");
            // The campaign goes on from this world: its checkpoints name it, and Continue
            // offers them.
            int chapter = -1, section = -1;
            if (GameSettings* settings = GameSettings::GetInstance(); settings && GetIndexesForWorld(m_worldToLoad, chapter, section))
                settings->UpdateSavedContext(chapter, section);
            SetLocationInfos();
        } else {
            m_hud->HideScreensBut("menu_LOADING");
        }
        if (m_quitResult == kNextSection) {
            PushLoadingSectionScreen();
        } else {
            PushLoadingScreen();
            if (!mp)
                m_hud->HideScreen("menu_DEBRIEFING");
        }
        m_introDuration = m_worldDescriptor->locationInfoTime;
        if (Application::s_instance)
            Application::s_instance->ResetTiming();
        break;
    }
    case kStageBeforeWorld: {
        if (!multiplayer)
            m_hud->ShowCheckpointNoFadeIn();
        m_hud->LoadBeforeWorld(multiplayer);
        m_hudDisplayMode = 0;
        int chapter = -1, section = -1;
        if (!multiplayer && GetIndexesForWorld(m_worldToLoad, chapter, section) && chapter == kReloadChapter)
            m_needsToReloadWorld = true;
        break;
    }
    case kStageMakeWorld:
        MakeWorld();
        break;
    case kStageLoadWorld:
        if (!RunWorldLoad())
            m_loadStep = previous;
        if (m_loadFailed)
            return true;
        break;
    case kStageDropWorldForReload:
        if (m_needsToReloadWorld) {
            m_hud->WorldUnloaded();
            m_world.reset();
        }
        break;
    case kStageRemakeWorld:
        if (m_needsToReloadWorld)
            MakeWorld();
        break;
    case kStageReloadWorld:
        if (m_needsToReloadWorld && !RunWorldLoad())
            m_loadStep = previous;
        if (m_loadFailed)
            return true;
        break;
    case kStageAfterWorld:
        m_needsToReloadWorld = false;
        m_hud->LoadAfterWorld(*m_world);
        break;
    case kStageObjectives:
        m_loadFromCheckpoint = false;
        m_objectiveEngine = std::make_unique<ObjectiveEngine>(*m_world);
        // The game's HUD shows the objectives as they change.
        m_objectiveEngine->m_hud = dynamic_cast<ObjectiveHud*>(m_hud.get());
        m_hud->ClearMissionObjectiveDisplay();
        // A level whose objectives do not load is played without them (the engine logged why).
        if (m_worldDescriptor->objectives > 0 && m_objectiveEngine->LoadObjectives(m_worldDescriptor->objectives) &&
            m_world->GetPendingObjectiveId() >= 0) {
            // A continued level's checklist shows the objectives done before its checkpoint.
            int const objective = m_world->GetPendingObjectiveId();
            m_objectiveEngine->ResetToCheckPoint(objective);
            m_hud->InitMissionObjectiveDisplay(objective);
            m_hud->UpdateObjectiveIndicator();
        }
        if (m_quitResult == kNextSection) {
            // The player is saved where the section starts. The record keeps the section's own
            // index: a save counts on by one, and a record one past it would make a continue load
            // the objects of the section's first checkpoint, the player's among those left out.
            int const sectionIndex = m_world->GetCheckPointIndex();
            m_world->SetCheckPointIndex(m_world->GetCheckPointIndex() - 1);
            m_world->SaveCheckPoint(false, nullptr, true);
            m_world->SetCheckPointIndex(sectionIndex);
        }
        break;
    case kStageModeNatives:
        if (multiplayer)
            CreateWorldSynchronizer();
        m_worldDescriptor.reset();
        break;
    case kStageDualScreen:
        break;
    case kStageClientSpawns:
        if (m_isMatchClient || (m_worldSynchronizer && m_worldSynchronizer->IsClient())) {
            // The host owns the spawn points: a client takes them out of play and out of the list.
            GameObjectManager& objects = *m_world->GetGameObjectManager();
            IterationConditionType spawnPoints(GameObject::kTypeSpawnPoint);
            for (GameObject* point = objects.Head(); point;) {
                GameObject* next = point->m_next;
                if (spawnPoints.IsRespected(*point)) {
                    point->Unspawn(false);
                    objects.Remove(point);
                    m_world->AdoptRemovedObject(point);
                }
                point = next;
            }
            if (m_matchWorld)
                m_matchWorld->CacheObjects();
        }
        break;
    case kStagePostEffects:
        // Play starts without the effects of the last level or of the menus.
        if (PostEffects* stack = PostEffects::s_instance) {
            stack->DesactivateAllEffects();
            if (!m_screenEffects->Stack())
                m_screenEffects->SetStack(stack);
            if (m_screenEffects->Current() != ScreenEffects::kNone)
                m_screenEffects->StopPostEffect();
        }
        return true;
    default:
        break;
    }
    return false;
}

void Gameplay::StartAmbientMusic()
{
    if (WorldMusic* music = m_world ? m_world->GetMusic() : nullptr)
        music->StartAmbientMusic();
}

bool Gameplay::TakesBackgroundPause() const
{
    if (!m_world || !m_world->IsReallyStarted() || m_paused || m_world->GetCutsceneId() > 0)
        return false;
    if (m_hud && m_hud->IsInCutscene())
        return false;
    Character const* player = Character::Cast(m_world->GetPlayer());
    return !(m_worldSynchronizer && player && player->IsDead());
}

bool Gameplay::IsMultiplayerLevel() const
{
    return (m_worldDescriptor && m_worldDescriptor->multiplayer != 0) || (m_world && m_world->IsMultiplayer());
}

void Gameplay::PushLoadingScreen()
{
    // The loading screen fills the glyph textures with its own texts.
    vecta::clearGlyphTextureCaches(nullptr);
    if (!m_hud || !m_worldDescriptor)
        return;
    WorldDescriptor const& d = *m_worldDescriptor;
    GameplayHud::LoadingTexts texts = m_hud->m_loadingTexts;
    texts.title = d.titleText;
    texts.objectives = d.objectivesText;
    texts.situation = d.situationText;
    texts.engagement = d.engagementText;
    m_hud->SetInInGameMenu(true);
    m_hud->PushLoadingScreen(texts, d.multiplayer != 0);
    FadeOutSounds();
}

void Gameplay::PushLoadingSectionScreen()
{
    if (m_hud)
        m_hud->PushLoadingSectionScreen();
    FadeOutSounds();
}

void Gameplay::FadeOutSounds()
{
    if (SoundManager* sound = SoundManager::s_instance)
        sound->StopAllSounds(-1, true, 0.5f);
}

void Gameplay::SetLocationInfos()
{
    if (!m_hud || !m_worldDescriptor)
        return;
    WorldDescriptor const& d = *m_worldDescriptor;
    GameplayHud::LoadingTexts texts = m_hud->m_loadingTexts;
    texts.locationTitle = d.locationTitleText;
    texts.locationPosition = d.locationPositionText;
    texts.locationCharacter = d.locationCharacterText;
    texts.locationTime = d.locationTimeText;
    m_hud->SetLocationInfos(texts);
    m_introDuration = d.locationInfoTime;
}

bool Gameplay::ReloadCheckpoint()
{
    m_reloadCheckpointRequested = false;
    if (!m_world)
        return false;
    // The screens the reload was asked from go before the checkpoint screen comes: at once, as
    // no menu update runs until the reload is over.
    if (MenuManager* menus = MenuManager::s_instance)
        menus->PopAllMenuAtOnce(MenuManager::kCurrentMovie);
    Application::LoadingRefreshCallback();
    if (m_hud)
        m_hud->StartReloadCheckpoint();
    WorldDescriptor descriptor(m_worldToLoad);
    m_reloadingCheckpoint = true;
    bool const restarted = descriptor.Valid() && m_world->ReloadCheckpoint(descriptor);
    m_reloadingCheckpoint = false;
    if (!restarted) {
        if (m_hud)
            m_hud->EndReloadCheckpoint();
        FailLoad(descriptor.Valid() ? m_world->LoadError() : descriptor.Error());
        return false;
    }
    if (m_objectiveEngine)
        m_objectiveEngine->ReInit();
    m_screenEffects->StopPostEffect();
    if (m_hud) {
        m_hud->LoadAfterWorld(*m_world);
        m_hud->UnPause(true);
        m_hud->EndReloadCheckpoint();
        m_hud->UpdateObjectiveIndicator();
    }
    return true;
}

// The HUD's loading screen offers the start; its button sends the start command.
void Gameplay::AllowStartNextLevel()
{
    if (m_hud)
        m_hud->AllowStartNextLevel();
}

void Gameplay::HideLoading()
{
    if (!m_hud)
        return;
    m_hud->HideLoading();
    // A match goes from its loading screen to its lobby.
    if (IsMultiplayerLevel() && m_world) {
        m_hud->HideScreen("menu_LOADING");
        ShowMatchLobbyMP();
    }
}

void Gameplay::UnloadWorld()
{
    FadeOutSounds();
    // A load left part-way goes too: nothing of the level outlives it.
    DestroyWorldSynchronizer();
    if (m_hud)
        m_hud->WorldUnloaded();
    m_objectiveEngine.reset();
    m_worldDescriptor.reset();
    m_world.reset();
    m_hasViewAngles = false;
    if (m_quitResult != kOtherWorld && m_quitResult != kNextSection && m_quitResult != kRestart) {
        m_hud.reset();
        // Back in the menus nothing is left to load: the level just left would be loaded again
        // at once.
        if (m_quitResult == kToMenu || m_quitResult == kCampaignEnd)
            m_worldToLoad = -1;
    }
}

// ---- the level frame ----

void Gameplay::FocusGain()
{
    GameplayState::FocusGain();
    m_paused = false;
    m_hasFocus = true;
    if (!m_world)
        LoadWorld();
    // A level that failed to load is left for the menus at once (entering play cleared the
    // quit result its failure set).
    if (!m_world && m_loadFailed)
        m_quitResult = kToMenu;
    StopBriefing();
    if (m_world && m_world->LoadStep() == World::kLoadStages[std::size(World::kLoadStages) - 1]) {
        m_world->Start();
        // Leaving a mission's loading screen put the HUD's screen up: the first frame's display
        // mode (none while the intro shows) decides again what is shown.
        if (!m_world->IsMultiplayer())
            m_hudDisplayMode = -1;
    }
    m_armoryIdleTimer = -1;
    m_lobbySecondsShown = -1;
    m_touchResetFrames = 2;
    m_endOfMatchTimer = 0;
}

void Gameplay::FocusLost()
{
    m_hasFocus = false;
    if (m_hud)
        m_hud->UnPause(true);
    UnloadWorld();
}

void Gameplay::Update(int dt)
{
    if (!m_world || !m_hud)
        return;
    if (m_reloadHudData) {
        m_hud->ReloadHudData();
        m_reloadHudData = false;
    }
    UpdateIntroScreen(dt);
    // In a match the host's messages come first, and nothing pauses the world.
    if (m_worldSynchronizer)
        m_worldSynchronizer->Update(dt);
    bool const paused = m_world->IsMultiplayer() ? false : m_paused;
    bool const pauseRequested = Application::s_instance && Application::s_instance->IsPauseRequested();
    if (m_reloadCheckpointRequested && !ReloadCheckpoint())
        return;
    if (WorldMusic* music = m_world->GetMusic())
        music->m_paused = paused || pauseRequested;
    if (paused || pauseRequested) {
        m_hud->Update(dt);
        m_world->UpdateAmbientMusic();
    } else {
        for (int pass = 0;; ++pass) {
            int const step = m_world->IsSkippingCutscene() ? kSkipStepMs : dt;
            m_world->Update(step);
            m_hud->Update(step);
            UpdateScreenEffects(step);
            if (!m_world->IsSkippingCutscene())
                break;
            if (pass + 1 >= kMaxSkipPasses) {
                sys::println("Gameplay: cutscene skip still running after %d steps; stopped", kMaxSkipPasses);
                m_world->SetSkippingCutscene(false);
                break;
            }
            PrepareRender();
            Application::LoadingRefreshCallback();
        }
    }
    if (m_touchResetFrames > 0)
        --m_touchResetFrames;
    UpdateMultiplayer(dt);
}

void Gameplay::PrepareRender()
{
    if (m_world)
        m_world->PrepareRender();
}

void Gameplay::Draw3D(int)
{
    if (!ShowsScene())
        return;
    PostEffects* stack = PostEffects::s_instance;
    // A partial-scene effect needs the scene drawn through the stack even with no full-scene
    // effect: the null effect carries it for this frame.
    bool const carrier = stack && !stack->HasNonPartialSceneEffect() && stack->HasPartialSceneEffect();
    if (carrier)
        stack->ActivateEffect(PostEffects::Null, 0);
    if (stack)
        stack->PreDraw(false);
    if (!m_scene->Draw()) {
        CustomSceneManager* scene = m_world->GetRoomScene() ? m_world->GetRoomScene() : CustomSceneManager::Get();
        if (scene && scene->getActiveCamera())
            scene->drawAll();
    }
    if (stack)
        stack->PostDraw(false);
    if (carrier)
        stack->DesactivateEffect(PostEffects::Null);
}

bool Gameplay::ShowsScene() const
{
    if (!m_hud)
        return false;
    // Paused, the scene shows only in a match, and there only below the in-game menu.
    if (m_paused && !m_hud->IsCustomMode() && !(IsMultiplayerLevel() && m_hud->IsInGameMenuOnTop()))
        return false;
    if (!m_world || m_world->IsSkippingCutscene())
        return false;
    return true;
}

// The mission-start intro shows for its time (not counted while paused), then the HUD starts
// afresh.
void Gameplay::UpdateIntroScreen(int dt)
{
    if (!m_introActive || !m_hud->HasIntroScreen())
        return;
    if (!m_hud->IsIntroScreenVisible()) {
        m_hud->ShowIntroScreen(true);
        m_introElapsed = 0;
        return;
    }
    if (!m_paused)
        m_introElapsed += dt;
    if (m_introElapsed >= m_introDuration) {
        m_hud->ShowIntroScreen(false);
        m_introActive = false;
        m_hud->ResetHud();
    }
}

bool Gameplay::IsShowingIntroScreen() const
{
    return m_hud && m_hud->IsIntroScreenVisible();
}

void Gameplay::Draw2D(int)
{
    DrawHud();
}

bool Gameplay::DrawHud()
{
    if (!m_hud)
        return false;
    bool const hidden = (m_paused || m_hud->IsInInGameMenu()) && !m_hud->IsCustomMode();
    // A player lying dead keeps only the always-visible screen (an object without health lives).
    GameObject* player = m_world ? m_world->GetPlayer() : nullptr;
    Character const* character = Character::Cast(player);
    bool const playerAlive = player && (!character || character->IsAlive());
    bool const multiplayer = m_world && m_world->IsMultiplayer();
    int mode = 0;
    if (!IsShowingIntroScreen() && !m_hud->IsInCutscene() && playerAlive && !hidden)
        mode = 2;
    else if (multiplayer || (!IsShowingIntroScreen() && !hidden))
        mode = 1;
    if (mode != m_hudDisplayMode) {
        m_hud->ShowHudScreens(mode == 2, mode != 0);
        if (multiplayer)
            m_hud->UpdateTargetObjectiveMP();
    }
    m_hudDisplayMode = mode;
    if (mode != 0)
        m_hud->Render();
    return true;
}

bool Gameplay::ShouldRender()
{
    // The loading screen stays up over a scene that is still settling.
    return !(m_world && m_world->GetHiddenFrames() > 0);
}
