// The Hud around a level load and once a frame: the staged load, the per-frame update, the
// control update that turns touches into the attached character's movement and actions, and
// the aiming and shots of the player.
#include "Hud/Hud.h"

#include "App/Application.h"
#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Hud/Aim/HudCamera.h"
#include "Hud/Aim/HudCharacterJudge.h"
#include "Hud/Aim/HudSway.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Aim/ReticleTargetter.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Controls/ProgressBarSWF.h"
#include "Hud/Input/Thumbstick.h"
#include "Hud/Input/TouchScreenBase.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Hud/Layout/HudLogicalBox.h"
#include "Hud/Overlays/MenuAmmos.h"
#include "Hud/Overlays/MenuDialog.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Hud/Overlays/MenuTrophy.h"
#include "Hud/Widgets/HudPickupNotice.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Menus/SavedTextBuffer.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Sound/SoundManager.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Vehicles/Turret.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"
#include "InGame/Gameplay.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/World.h"
#include "vecta/Library.h"
#include "vecta/display/Root.h"
#include "vecta/render/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A stick is touched through its base, tip or pad, not the container itself.
bool Touched(HUDControl const* c)
{
    if (!c)
        return false;
    if (c->HasTouch())
        return true;
    for (int i = 0; i < c->GetChildCount(); ++i)
        if (Touched(c->GetChild(i)))
            return true;
    return false;
}

constexpr int kDrawMaskHud = 0x1000;
constexpr int kHudMovie = 11219;
constexpr int kInGameMovieMultiplayer = 11220;
constexpr int kInGameMovieSinglePlayer = 11221;
constexpr char const* kLoadingScreen = "menu_LOADING";

vecta::RuzoDA* LoadedMovie(MenuManager* menus, int id)
{
    vecta::RuzoDA* movie = menus && id >= 0 ? menus->GetRoot(id) : nullptr;
    return movie && movie->getRoot() ? movie : nullptr;
}

// The reticle's cone follows the weapon the attached character holds.
class CharacterReticleWeapon : public ReticleWeapon {
public:
    explicit CharacterReticleWeapon(Hud const& hud) : m_hud(hud) {}
    int GetConeRadius() const override
    {
        Character const* c = m_hud.GetAttachedCharacter();
        auto const* weapon = c ? dynamic_cast<Weapon const*>(c->GetCurrentWeapon()) : nullptr;
        return weapon ? static_cast<int>(weapon->GetConeRadius()) : 0;
    }

private:
    Hud const& m_hud;
};

} // namespace

// ---- level load ----

void Hud::QuickLoadBeforeWorld(bool multiplayer)
{
    m_matchSpawnSeen = false;
    m_hasIntroScreen = false;
    m_elements.Clear();
    m_autoAim.ClearScreenTargets();
    // The tags' characters and marked objects belong to the world that goes.
    if (MenuDisplayName* names = GetNameTags()) {
        names->Clear();
        names->ClearGenericTags();
    }
    m_matchMarkers = {};
    m_qte.End();
    m_qteObject = nullptr;
    m_qteDummy = -1;
    if (m_engine && !multiplayer) {
        // A reload of a single-player level keeps its movies.
        if (m_menus && m_inGameMenuMovieId >= 0)
            m_menus->SetTopMenu(m_inGameMenuMovieId);
        return;
    }
    m_multiplayer = multiplayer;
    if (!m_menus)
        return;
    m_inGameMenuMovieId = m_menus->LoadSWF(multiplayer ? kInGameMovieMultiplayer : kInGameMovieSinglePlayer, true, true, true);
    m_menus->Update(0);
    // The loading screen shows while the level loads; its button offers the start.
    if (MenuBase* loading = m_inGameMenuMovieId >= 0 ? m_menus->GetMenuByName(kLoadingScreen, m_inGameMenuMovieId) : nullptr)
        m_menus->PushMenu(loading, m_inGameMenuMovieId);
    RegisterOverlays();
    SetInInGameMenu(true);
    if (m_inGameMenuMovieId >= 0)
        m_menus->SetTopMenu(m_inGameMenuMovieId);
}

void Hud::HideLoading()
{
    if (!m_menus || m_inGameMenuMovieId < 0)
        return;
    // The load's own screen goes: the loading screen, or a next section's checkpoint screen,
    // which would otherwise stand over the whole section.
    MenuBase* top = m_menus->GetMenuStackTop(m_inGameMenuMovieId);
    if (top && (top == m_menus->GetMenuByName(kLoadingScreen, m_inGameMenuMovieId) ||
                top == m_menus->GetMenuByName("menu_checkpoint", m_inGameMenuMovieId)))
        m_menus->PopMenu(m_inGameMenuMovieId);
}

void Hud::PushMissionEndScreen(char const* screen, std::map<std::string, std::string> const& labels)
{
    GameplayHud::PushMissionEndScreen(screen, labels);
    if (!m_menus || m_inGameMenuMovieId < 0 || !screen)
        return;
    MenuBase* menu = m_menus->GetMenuByName(screen, m_inGameMenuMovieId);
    if (!menu)
        return;
    // Each statistic's clip shows its text in its "lbl"; the difficulty's icon is a frame.
    vecta::CharacterHandle const clip = menu->getCharacter();
    for (auto const& [name, text] : labels) {
        if (name == "difficulty_icon") {
            vecta::CharacterHandle icon = menu->getOwner()->find(name.c_str(), clip);
            if (icon.isValid())
                icon.gotoAndStop(std::atoi(text.c_str()));
        } else {
            m_menus->SetText((name + ".lbl").c_str(), text.c_str(), clip, false, m_inGameMenuMovieId);
        }
    }
    SetInInGameMenu(true);
    m_menus->PushMenu(menu, m_inGameMenuMovieId);
}

void Hud::LoadBeforeWorld(bool multiplayer)
{
    (void)multiplayer;
    m_radar.Clear();
    SetControlForWarmUp(false);
    if (!m_menus)
        return;
    m_hudMovieId = m_menus->LoadSWF(kHudMovie, false, true, false);
    // The HUD's textures are made while the level loads, not in its first frame of play.
    m_menus->ForceTexturesToVRAM(m_hudMovieId);
    if (m_hudMovieId >= 0)
        m_menus->SetTouchEventEnable(false, m_hudMovieId);
    // The controls' clips are the HUD screen's; the screen waits hidden for the level to start.
    if (vecta::RuzoDA* movie = LoadedMovie(m_menus, m_hudMovieId)) {
        vecta::CharacterHandle screen = movie->find(kHudScreen, movie->getRootHandle());
        if (screen.isValid() && !m_movieClips) {
            m_movieClips = std::make_unique<HudClipSourceVecta>(*movie, screen);
            if (!m_clipSource)
                m_clipSource = m_movieClips.get();
        }
        ShowHudScreen(false);
    }
    RegisterOverlays();
    m_menus->Update(0);
}

void Hud::RegisterOverlays()
{
    if (!m_menus)
        return;
    // A movie without an overlay's clip keeps none (the manager owns what it registered).
    auto overlay = [this](MenuBase* screen) {
        m_menus->RegisterMenu(screen, MenuManager::kAllMovies);
        if (screen->IsRegistered())
            return true;
        delete screen;
        return false;
    };
    if (!GetTrophyOverlay())
        overlay(new MenuTrophy);
    if (GameSettings* settings = GameSettings::GetInstance()) {
        settings->m_trophyNotice = [this](int picture, int textId) { ShowTrophy(picture, textId); };
        m_trophySettings = settings;
    }
    if (!GetAmmoOverlay()) {
        auto* ammos = new MenuAmmos;
        if (overlay(ammos))
            ammos->Init();
    }
    if (!GetNameTags())
        overlay(new MenuDisplayName);
    if (m_multiplayer && !GetMultiMessage())
        overlay(new MenuMultiMessage);
    if (!m_multiplayer && !GetDialogOverlay())
        overlay(new MenuDialog([this] { return IsInCutscene(); }));
    // The single-player bar, over the in-game movie's progress screen, waits hidden.
    MenuBase* progress = m_multiplayer ? nullptr : m_menus->GetMenuByName(kProgressScreen, MenuManager::kAllMovies);
    if (progress && !m_progressBar && progress->getOwner()) {
        vecta::RuzoDA& movie = *progress->getOwner();
        vecta::CharacterHandle const bar = movie.find("topHealthBar", progress->getCharacter());
        m_progressBar = std::make_unique<ProgressBarSWF>(bar, movie.find("Text", bar), m_progressClock);
        for (char const* label : {"Text.lbl", "Text.lbl_shadow"})
            if (vecta::CharacterHandle text = movie.find(label, bar); text.isValid())
                text.setVisible(true);
        for (char const* hidden : {"topProgressBar", "RankPop"})
            if (vecta::CharacterHandle clip = movie.find(hidden, progress->getCharacter()); clip.isValid())
                clip.setVisible(false);
        progress->SetVisible(false);
    }
    if (!m_multiplayer && !GetHintOverlay()) {
        MenuHUD::Hooks hooks;
        hooks.inCutscene = [this] { return IsInCutscene(); };
        hooks.skipButton = [this](bool on) {
            if (HUDControl* skip = m_engine ? m_engine->FindControlByName("skip_hints") : nullptr) {
                if (on)
                    skip->Activate();
                else
                    skip->DeActivate();
                skip->SetVisible(on);
            }
        };
        overlay(new MenuHUD(std::move(hooks)));
    }
}

void Hud::ShowHudScreen(bool show)
{
    vecta::RuzoDA* movie = LoadedMovie(m_menus, m_hudMovieId);
    if (!movie)
        return;
    vecta::CharacterHandle screen = movie->find(kHudScreen, movie->getRootHandle());
    if (screen.isValid())
        screen.setVisible(show);
}

void Hud::PreloadGameplayGlyphs()
{
    if (!m_menus || m_menus->GetEnvironment().IsNullDriver())
        return;
    // Every overlay of play preloads its glyphs; the armory and the lobby only lend their glyph
    // fields' texts for the time of the preload and get them back.
    std::vector<MenuBase*> preloaded;
    auto add = [](std::vector<MenuBase*>& to, MenuBase* screen) {
        if (screen)
            to.push_back(screen);
    };
    add(preloaded, GetHintOverlay());
    add(preloaded, GetNameTags());
    add(preloaded, m_menus->GetMenuByName(kHudScreen, MenuManager::kAllMovies));
    if (m_multiplayer) {
        add(preloaded, GetMultiMessage());
        add(preloaded, GetDeathScreen());
    } else {
        add(preloaded, GetDialogOverlay());
    }
    std::vector<MenuBase*> saved = preloaded;
    if (m_multiplayer)
        for (char const* name : {"menu_weaponsSelector", "menu_matchLobby"})
            add(saved, m_menus->GetMenuByName(name, MenuManager::kAllMovies));
    SavedTextBuffer buffer;
    for (MenuBase* screen : saved)
        screen->InitDynamicText(buffer, true);
    // The ammunition count shows its heading and every digit for the preload.
    vecta::RuzoDA* movie = LoadedMovie(m_menus, m_hudMovieId);
    vecta::CharacterHandle ammo = movie ? movie->find("text_ammo", movie->getRootHandle()) : vecta::CharacterHandle();
    std::string ammoText;
    if (ammo.isValid()) {
        ammoText = ammo.getText().c_str();
        StringMgr const* strings = StringMgr::Get();
        char const* heading = strings ? strings->GetString(4) : nullptr;
        ammo.setText((std::string(heading ? heading : "") + "1234567890+").c_str());
    }
    // Only the gameplay texts fill the glyph textures: what the menus before play left goes.
    vecta::clearGlyphTextureCaches(nullptr);
    for (MenuBase* screen : preloaded)
        screen->PreloadGlyphs();
    if (ammo.isValid())
        movie->preloadGlyphs(ammo);
    buffer.Rewind();
    for (MenuBase* screen : saved)
        screen->InitDynamicText(buffer, false);
    if (ammo.isValid())
        ammo.setText(ammoText.c_str());
    // The preloaded glyphs are written: their textures are released for the movies to draw with.
    for (int id : {m_hudMovieId, m_inGameMenuMovieId})
        if (vecta::RuzoDA* drawn = LoadedMovie(m_menus, id); drawn && drawn->getPlayerObject())
            vecta::TextureCache::unlockAll(drawn->getPlayerObject()->getContext());
}

void Hud::SetInInGameMenu(bool on)
{
    GameplayHud::SetInInGameMenu(on);
    ShowHudScreen(!on);
}

void Hud::LoadAfterWorld(World& world)
{
    GameplayHud::LoadAfterWorld(world);
    m_cameraSpeedFactor = 0.13f;
    GameSettings const* settings = GameSettings::GetInstance();
    int const scheme = settings ? settings->m_controlScheme : 0;
    bool const leftHanded = settings && settings->m_leftHanded;
    int const index = m_layouts.IndexOf(scheme, leftHanded);
    if (index >= 0)
        m_currentLayout = index;
    if (m_engine)
        m_engine->InitAll();
    else if (m_layouts.GetCount() > 0) {
        SetEngine(std::make_unique<HUDEngine>(*this));
        // Without its controls the level cannot be played: the engine has said which file is
        // damaged, and the program stops with status 1, as start-up does on damaged data.
        if (!m_engine->Push(CurrentResource(), 0))
            if (Application* app = Application::s_instance) {
                app->SetExitCode(1);
                app->Stop();
            }
    }
    DamageDirectionRemoveAll();
    // The last level's grenades and enemies are gone with it.
    m_grenades.Prune([](GameObject const*) { return false; });
    m_meleeCandidate = nullptr;
    m_meleeTarget = nullptr;
    m_lockTarget = {};
    m_targetUnderReticle = nullptr;
    InitHUDControls();
    // The last level's blood and flash do not carry over.
    ClearDamage();
    ClearEvents();
    m_fireNow = m_fireLastFrame = m_shotRequested = false;
    m_trigger.Reset();
    GetTargetView().SetWorld(&world);
    AttachCharacter(Character::Cast(world.GetPlayer()));
    ActivateJoystick(true);
    ReInitDisplayNames();
    if (m_menus && m_inGameMenuMovieId >= 0)
        m_menus->SetTopMenu(m_inGameMenuMovieId);
    RefreshFlashLogicalBondingBox();
}

void Hud::WorldUnloaded()
{
    GameplayHud::WorldUnloaded();
    // The objectives, the player, the targets, the attackers its damage marks point to and
    // its grenades all belonged to the world that went; the HUD draws on while the next loads.
    m_damageDirections.ForgetSources();
    m_grenades.Prune([](GameObject const*) { return false; });
    m_objectives = nullptr;
    m_character = nullptr;
    m_meleeCandidate = nullptr;
    m_meleeTarget = nullptr;
    m_lockTarget = {};
    m_targetUnderReticle = nullptr;
    GetTargetView().SetWorld(nullptr);
}

void Hud::ResetHud()
{
    m_alertState = 0;
    m_warningTimer = -1;
    if (m_engine) {
        if (HUDControl* alert = m_engine->FindControlByName("alertMessage")) {
            alert->SetAnim(0, 0);
            alert->SetVisible(false);
        }
        for (char const* name : {"DraggableQTE", "ClickableQTE"})
            if (HUDControl* qte = m_engine->FindControlByName(name))
                qte->DeActivate();
        if (HUDControl* perk = m_engine->FindControlByName("perk"))
            perk->SetVisible(false);
    }
    if (!m_multiplayer) {
        m_timer.Stop();
        if (HUDControl* timer = m_engine ? m_engine->FindControlByName("Timer") : nullptr)
            timer->SetVisible(false);
    }
    m_radar.Clear();
    m_invertMoveX = m_invertMoveZ = false;
}

void Hud::StartReloadCheckpoint()
{
    m_reloadCheckpointScreen = m_menus ? m_menus->GetMenuByName("menu_checkpoint", MenuManager::kAllMovies) : nullptr;
    if (m_reloadCheckpointScreen)
        m_menus->PushMenu(m_reloadCheckpointScreen, MenuManager::kAllMovies);
    m_radar.Clear();
    if (MenuDialog* dialog = GetDialogOverlay())
        dialog->Suppress();
    // What a hint told of the world as he left it does not hold where the checkpoint stands
    // him; the level's objects, restarted, tell him again.
    if (MenuHUD* hints = GetHintOverlay())
        hints->DropHint();
    StopProgressBar();
    if (TouchScreenBase* tracker = m_engine ? m_engine->GetTracker() : nullptr)
        tracker->Reset();
    ClearEvents();
    m_autoAim.ClearLock();
    ClearLockTarget();
}

void Hud::EndReloadCheckpoint()
{
    // Only the checkpoint screen goes: without one (or once the unpause took the menus off)
    // the menu on top is not this reload's.
    int const movie = m_reloadCheckpointScreen ? m_menus->GetRootMenuIdByChildName("menu_checkpoint") : -1;
    if (movie >= 0 && m_menus->GetMenuStackTop(movie) == m_reloadCheckpointScreen)
        m_menus->PopMenu(movie);
    m_reloadCheckpointScreen = nullptr;
    if (TouchScreenBase* tracker = m_engine ? m_engine->GetTracker() : nullptr)
        tracker->Reset();
    ClearEvents();
    RefreshFlashLogicalBondingBox();
}

bool Hud::MeasureFlashLogicalBox(float box[4]) const
{
    // Measured in the movie the controls' clips live in: the in-game menu movie is fitted to the
    // screen differently (letterboxed), and its origin would draw every clip away from the place
    // its touches hit. Without a HUD movie, the in-game movie's box still bounds dragging.
    vecta::RuzoDA* movie = LoadedMovie(m_menus, m_hudMovieId);
    if (!movie)
        movie = LoadedMovie(m_menus, m_inGameMenuMovieId);
    if (!movie)
        return false;
    vecta::Root const& root = *movie->getRoot();
    int x = 0, y = 0, w = 0, h = 0;
    root.getDisplayBounds(&x, &y, &w, &h);
    // Not drawn yet: no bounds to measure against.
    if (w <= 0 || h <= 0)
        return false;
    vecta::Point topLeft(0.0f, 0.0f);
    vecta::Point bottomRight(static_cast<float>(m_viewportWidth), static_cast<float>(m_viewportHeight));
    root.screenToLogical(topLeft);
    root.screenToLogical(bottomRight);
    box[0] = topLeft.x;
    box[1] = topLeft.y;
    box[2] = bottomRight.x;
    box[3] = bottomRight.y;
    return true;
}

void Hud::UpdateFlashLogicalBondingBox()
{
    if (!HudLogicalBox::ShouldMeasure(m_screenChangeCountdown, m_flashLogicalBox[2] - m_flashLogicalBox[0]))
        return;
    float box[4] = {0, 0, 0, 0};
    if (MeasureFlashLogicalBox(box) && !std::equal(box, box + 4, m_flashLogicalBox)) {
        m_displayScaledFactorX = m_scaleFactorX * m_displayScaleX;
        m_displayScaledFactorY = m_scaleFactorY * m_displayScaleY;
        if (HUDControl* root = m_engine ? m_engine->GetRoot() : nullptr)
            root->ResizeHUD(HudLogicalBox::ResizeFactors(m_displayScaleX, m_displayScaleY,
                                                         static_cast<float>(m_referenceWidth),
                                                         static_cast<float>(m_referenceHeight),
                                                         static_cast<float>(m_viewportWidth),
                                                         static_cast<float>(m_viewportHeight)),
                            true);
        std::copy(box, box + 4, m_flashLogicalBox);
    }
    if (m_screenChangeCountdown > 0)
        --m_screenChangeCountdown;
}

void Hud::RefreshFlashLogicalBondingBox()
{
    std::fill(m_flashLogicalBox, m_flashLogicalBox + 4, 0.0f);
    UpdateFlashLogicalBondingBox();
}

bool Hud::HasFragGrenadeInProximity() const
{
    for (int i = 0; i < HudGrenadeSlots::kSlots; ++i)
        if (GameObject const* g = m_grenades.GetSlot(i); g && g->m_metatype != GrenadeMetatype::kFlash)
            return true;
    return false;
}

bool Hud::HasFlashGrenadeInProximity() const
{
    for (int i = 0; i < HudGrenadeSlots::kSlots; ++i)
        if (GameObject const* g = m_grenades.GetSlot(i); g && g->m_metatype == GrenadeMetatype::kFlash)
            return true;
    return false;
}

bool Hud::IsInCutscene() const
{
    return m_character && m_character->IsInCutscene();
}

GameObject* Hud::ObjectiveBarTarget() const
{
    ObjectiveEngine* objectives = GetObjectives();
    Objective* objective = objectives ? objectives->GetObjective(-1) : nullptr;
    if (!objective)
        return nullptr;
    return objective->GetTarget() ? objective->GetTarget() : objective->GetHealthTarget();
}

void Hud::ShowAmmos(int kind, int amount)
{
    Character* c = m_character;
    // The character keeps no grenade maximum yet: a grenade pickup is never "full".
    HudPickupNotice::Notice const n = HudPickupNotice::Of(
        kind, amount, [c](int type) { return c && CharacterInventory(*c).IsFullOfAmmo(type); }, nullptr);
    if (!n.shown)
        return;
    if (MenuAmmos* ammos = GetAmmoOverlay())
        ammos->StartAmmoDisplay(n.kind, n.amount);
    else
        m_ammoNotices.Start(n.kind, n.amount, true);
}

void Hud::ShowTrophy(int picture, int textId)
{
    if (MenuTrophy* trophies = GetTrophyOverlay())
        trophies->StartTrophyDisplay(picture, textId);
}

MenuTrophy* Hud::GetTrophyOverlay() const
{
    return m_menus ? dynamic_cast<MenuTrophy*>(m_menus->GetMenuByName("ACHIEVEMENTS", MenuManager::kAllMovies)) : nullptr;
}

MenuDialog* Hud::GetDialogOverlay() const
{
    return m_menus ? dynamic_cast<MenuDialog*>(m_menus->GetMenuByName("DIALOG", MenuManager::kAllMovies)) : nullptr;
}

MenuHUD* Hud::GetHintOverlay() const
{
    return m_menus ? dynamic_cast<MenuHUD*>(m_menus->GetMenuByName("HUD", MenuManager::kAllMovies)) : nullptr;
}

void Hud::ShowHint(int stringId)
{
    if (MenuHUD* hints = GetHintOverlay())
        hints->ShowHint(stringId);
}

void Hud::HideHint()
{
    if (MenuHUD* hints = GetHintOverlay())
        hints->HideHint();
}

void Hud::ShowCheckPtHint()
{
    if (MenuHUD* hints = GetHintOverlay())
        hints->ShowCheckPtHint();
}

void Hud::HideCheckPtHint()
{
    if (MenuHUD* hints = GetHintOverlay())
        hints->HideCheckPtHint();
}

void Hud::StartProgressBar(int durationMs)
{
    if (!m_progressBar)
        return;
    ShowProgressBar(true);
    m_progressBar->Start(static_cast<std::uint32_t>(std::max(0, durationMs)), 0, false);
}

void Hud::SetProgressBarInfo(int textId)
{
    MenuBase* screen = m_menus ? m_menus->GetMenuByName(kProgressScreen, MenuManager::kAllMovies) : nullptr;
    vecta::RuzoDA* movie = screen ? screen->getOwner() : nullptr;
    if (!movie)
        return;
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings && textId >= 0 ? strings->GetString(textId) : nullptr;
    vecta::String const caption = MenuManager::FormatUnicodeText(text ? text : "");
    for (char const* label : {"topHealthBar.Text.lbl", "topHealthBar.Text.lbl_shadow"})
        if (vecta::CharacterHandle field = movie->find(label, screen->getCharacter()); field.isValid())
            field.setHtml(caption.c_str());
}

void Hud::ShowProgressBar(bool show)
{
    MenuBase* screen = m_menus ? m_menus->GetMenuByName(kProgressScreen, MenuManager::kAllMovies) : nullptr;
    if (screen)
        screen->SetVisible(show);
    if (m_progressBar) {
        if (show)
            m_progressBar->Show(ProgressBar::kBoth);
        else
            m_progressBar->Hide(ProgressBar::kBoth);
    }
    if (vecta::RuzoDA* movie = screen ? screen->getOwner() : nullptr)
        if (vecta::CharacterHandle shadow = movie->find("topHealthBar.lbl_shadow", screen->getCharacter()); shadow.isValid())
            shadow.setVisible(show);
}

void Hud::StopProgressBar()
{
    if (m_multiplayer)
        return;
    ShowProgressBar(false);
    if (m_progressBar)
        m_progressBar->Stop();
}

void Hud::PauseProgressBar(bool pause)
{
    if (m_progressBar && m_progressBar->IsVisible(ProgressBar::kBar))
        m_progressBar->Pause(pause);
}

float Hud::GetProgressBar() const
{
    return m_progressBar ? m_progressBar->GetPercent() : 0.0f;
}

void Hud::SetDialogFace(int face)
{
    if (MenuDialog* dialog = GetDialogOverlay())
        dialog->SetDialogFace(face);
}

void Hud::StartDialog(int textId)
{
    // A hint on screen keeps the radio quiet.
    MenuHUD const* hints = GetHintOverlay();
    if (hints && hints->GetPanel().GetState() == HudHintPanel::kShown)
        return;
    if (MenuDialog* dialog = GetDialogOverlay())
        dialog->StartDialog(textId);
}

void Hud::StopDialog()
{
    if (MenuDialog* dialog = GetDialogOverlay())
        dialog->StopDialog();
}

MenuAmmos* Hud::GetAmmoOverlay() const
{
    return m_menus ? dynamic_cast<MenuAmmos*>(m_menus->GetMenuByName("AMMO", MenuManager::kAllMovies)) : nullptr;
}

void Hud::RequestCutsceneSkip()
{
    if (m_world)
        m_world->SetSkippingCutscene(true);
    // The effects stop; the cutscene's own sounds (group 3) only pause.
    if (SoundManager* sounds = SoundManager::s_instance) {
        sounds->StopAllSounds(sounds->GetSFXVolumeSliderMask() & ~8, true, 0.5f);
        sounds->PauseAllSoundsMask(8, 0.5f);
    }
}

void Hud::ShowWarningMessage(bool show, int textId, int durationMs)
{
    if (show) {
        ShowAlert(3, textId);
        m_warningTimer = durationMs;
        return;
    }
    HideAlert(3);
}

// ---- the frame ----

void Hud::Update(int ms)
{
    GameplayHud::Update(ms);
    // Normally the render pass aims; with the HUD's draw bit cleared the frame does it.
    if (!(Application::s_drawMask & kDrawMaskHud))
        UpdateAutoAim(ms);
    if (m_warningTimer > 0) {
        m_warningTimer -= ms;
        if (m_warningTimer <= 0) {
            m_warningTimer = -1;
            HideAlert(3);
        }
    }
    if (m_world && m_world->IsReallyStarted()) {
        if (m_introScreenShowing) {
            m_framesSinceIntro = 0;
        } else {
            // The first frame after the intro: a skip asked for on the intro counts, nothing
            // else pressed on it does.
            if (m_framesSinceIntro == 0) {
                if (DetectEvent(31, true))
                    RequestCutsceneSkip();
                ClearEvents();
            }
            ++m_framesSinceIntro;
        }
    }
    if (m_menus && !(m_world && m_world->IsSkippingCutscene()))
        m_menus->Update(ms);
    if (MenuTrophy* trophies = GetTrophyOverlay())
        trophies->Update(ms);
    if (MenuDisplayName* names = IsGamePaused() ? nullptr : GetNameTags())
        names->UpdateTags(ms, *this);
    // The pause holds the radio and the hints where they are.
    bool const paused = IsGamePaused();
    if (MenuDialog* dialog = m_multiplayer || paused ? nullptr : GetDialogOverlay())
        dialog->Update(ms);
    if (MenuHUD* hints = m_multiplayer || paused ? nullptr : GetHintOverlay())
        hints->Update(ms);
    if (m_progressBar && m_progressBar->IsRunning())
        m_progressBar->Update(ms, true);
    if (MenuAmmos* ammos = GetAmmoOverlay()) {
        ammos->Update(ms);
    } else {
        HudAmmoNotices::Notice notice;
        m_ammoNotices.Update(ms, true, notice);
    }
    if (m_multiplayer) {
        BindMessageClip();
        m_messages.Update(ms);
        for (ProgressBar& bar : m_mpBars)
            if (bar.IsRunning())
                bar.Update(ms, true);
        // A new match: the bars' captions and ranges again.
        if (WorldSynchronizer* match = GetMatch(); match && match->GetMatchId() != m_scoreMatchId) {
            m_scoreMatchId = match->GetMatchId();
            InitProgressBarsText();
        }
        RefreshScoreBars();
        UpdateBombBars();
        UpdateCaptureBar();
        UpdateScoreMP();
        RefreshMultiplayerInGameStats();
        if (!IsGamePaused())
            ReadKillStreakMP();
        RefreshMatchMarkers();
        if (MenuMultiMessage* overlay = GetMultiMessage())
            overlay->UpdateGameMode(*m_menus);
    }
    UpdatePause();
    if (m_timer.Update(ms, MatchClockMs(), m_multiplayer, IsGamePaused()))
        RecoverAirStrike();
    // The HUD drifts against last frame's look; the arms' sway and bob join it once the arms
    // tell the HUD of them.
    HudSway::Input sway;
    sway.lastYawInput = m_lastCameraInput.Y;
    sway.lastPitchInput = m_lastCameraInput.X;
    sway.ms = ms;
    m_swayOffset = HudSway::Offset(sway);
    if (HUDControl* root = m_engine ? m_engine->GetRoot() : nullptr)
        root->updateShakeOffset(ms, m_swayOffset);
    UpdateFlashLogicalBondingBox();
    // In layout-editing mode the controls move under the finger even while the game stands.
    if (IsCustomMode() && m_engine)
        m_engine->Update(ms);
    RenderDebugReticleTargets();
}

void Hud::UpdateControls(int ms, bool cutsceneControls)
{
    m_frameTime = ms;
    if (m_multiplayer)
        SetControlForWarmUp(MatchWarmUpWanted());
    // The pause button stops the game at once; while it stands only the arrows fade.
    if (DetectEvent(30, true)) {
        Pause(true, true);
        return;
    }
    if (DetectEvent(19, true) && Application::s_instance)
        Application::s_instance->SetShowDebugInfo(!Application::s_instance->IsShowDebugInfo());
    if (IsGamePaused()) {
        RefreshDamageDirection(ms);
        m_lastCameraInput = m_cameraInput;
        m_cameraInput = {0, 0};
        return;
    }
    if (cutsceneControls && DetectEvent(31, true))
        RequestCutsceneSkip();
    // The view's pitch is the player's arms' (a respawn or a warp may have set it).
    if (FPArms const* arms = m_character ? dynamic_cast<FPArms const*>(m_character->GetFPArms()) : nullptr)
        m_cameraPitch = arms->GetPitch();
    // A shake or tilt event reads the gyroscope instead of the touches.
    if (m_qte.IsGyro() && !IsCustomMode())
        UpdateGyroscopicQTEInputs();
    else if (m_engine && !IsCustomMode())
        m_engine->Update(ms);
    UpdateQuickTimeEvent();
    UpdateGrenadesInProximity(ms);
    UpdateCameraControls(ms);
    RefreshDamageDirection(ms);
    if (!cutsceneControls) {
        // The weapon's cone recovers (or widens while the player moves) each frame.
        if (auto* weapon = m_character ? dynamic_cast<Weapon*>(m_character->GetCurrentWeapon()) : nullptr)
            weapon->UpdateConeRadius(ms);
        // The finger on the throw display places the grenade's destination.
        if (HUDControl const* aim = m_world ? FindControl("grenadeThrow") : nullptr; aim && aim->IsActive() && aim->HasValidTouchPoint())
            m_world->UpdateGrenadeDestPos(static_cast<int>(aim->GetTouchPosition().X), static_cast<int>(aim->GetTouchPosition().Y));
        UpdateMeleeButton();
        // A slide turns the view back to rest at once.
        bool const sliding = m_character && m_character->IsSliding();
        if (sliding)
            m_recenterTimer = 0;
        GameSettings const* settings = GameSettings::GetInstance();
        if (sliding || m_cameraRecenterSwitch || (settings && settings->m_camRecenter))
            UpdateCameraRecenter(ms, false);
        UpdateMovementControls(ms);
    } else if (m_character && m_character->GetActiveCommand() == 7) {
        UpdateCameraRecenter(ms, true);
    }
    UpdateActions(ms);
    UpdateCameraMovement(ms, false);
    m_lastCameraInput = m_cameraInput;
    m_cameraInput = {0, 0};
    if (m_multiplayer)
        UpdateMPStatsButton();
}

void Hud::RefreshDamageDirection(int ms)
{
    if (Character const* c = m_character)
        for (int i = 0; i < c->GetNumAttackers(); ++i)
            if (GameObject const* attacker = c->GetAttacker(i))
                DamageDirectionAdd(attacker);
    m_damageDirections.Age(ms);
}

void Hud::UpdatePlayerControls(int ms, bool multiplayer)
{
    GameplayHud::UpdatePlayerControls(ms, multiplayer);
    Character* c = m_character;
    if (!c)
        return;
    // A dead player's controls wait for the respawn; in a match the death screen shows until
    // the end-of-match statistics take over.
    if (c->IsDead()) {
        m_playerWasDead = true;
        if (multiplayer && (!IsMatchFinished() || IsWaitingToShowEndOfMatchStats()))
            UpdateMPControlsFromDeadState(ms);
        return;
    }
    bool const spawned = m_playerWasDead || (multiplayer && !m_matchSpawnSeen);
    if (m_playerWasDead) {
        m_playerWasDead = false;
        HideDeathInterface();
    }
    m_matchSpawnSeen = m_matchSpawnSeen || multiplayer;
    if (spawned && multiplayer)
        FirstSpawnMP();
    // The first frames after the intro let the touches that ended it go.
    if (m_framesSinceIntro <= kControlsSettleFrames)
        return;
    UpdateControls(ms, c->IsInCutscene());
}

void Hud::UpdateCameraRecenter(int ms, bool fast)
{
    if (m_recenterTimer != 0 && !fast)
        return;
    bool const ironSight = m_character && m_character->IsInIronSight();
    m_cameraInput.X -= HudCamera::RecenterStep(m_cameraPitch, ms, fast, ironSight);
}

bool Hud::UpdateIronSightTransition(int ms)
{
    HudTargetView const& view = GetTargetView();
    m_sightFovBlendLastFrame = m_sightFovBlend;
    if (m_sightFovBlend && view.FovBlendDone())
        m_sightFovBlend = false;
    if (m_sightBlend) {
        ResetCameraRecenterTimer();
        if (view.CameraBlendDone()) {
            m_sightBlend = false;
        } else if (Character* c = m_character) {
            // The view leans into the sight while entering it and out of it while leaving.
            float const nudge = 0.0095f * static_cast<float>(ms) / HudCamera::kFrameMs * (c->IsInIronSight() ? 1.0f : -1.0f);
            GameObject::vec3 rotation = c->GetRotation();
            rotation.Y += nudge;
            c->SetRotation(rotation);
            m_cameraPitch -= nudge;
            if (auto* arms = dynamic_cast<FPArms*>(c->GetFPArms()))
                arms->SetPitch(m_cameraPitch);
            return true;
        }
    }
    if (!m_sightBlend)
        m_ironSightTimer = std::max(0, m_ironSightTimer - ms);
    return false;
}

void Hud::UpdateCameraControls(int ms)
{
    // The blend of the sight's last toggle has ended.
    CustomSceneManager const* scene = CustomSceneManager::Get();
    if (Character* c = m_character;
        c && (!scene || (scene->IsInterpolationFOVComplete() && scene->IsInterpolationPositionComplete())))
        c->Context().ironSightToggle = false;
    if (m_character && m_character->IsInIronSight())
        ResetCameraRecenterTimer();
    if (UpdateIronSightTransition(ms))
        return;
    if (!m_engine)
        return;
    auto stick = [this](char const* name) -> Thumbstick const* {
        return dynamic_cast<Thumbstick const*>(m_engine->FindControlByName(name));
    };
    Thumbstick const* camera = stick("Thumbstick_camera");
    Thumbstick const* sprint = stick("sprint");
    if (!camera && !sprint)
        return;
    HudCamera::StickInput in;
    if (sprint) {
        in.sprint = sprint->Get_Thumbstick_AxisValues();
        in.sprintTouched = Touched(sprint);
    }
    if (camera)
        in.camera = camera->Get_Thumbstick_AxisValues();
    if (Thumbstick const* s2 = stick("Thumbstick_camera2"))
        in.camera2 = s2->Get_Thumbstick_AxisValues();
    if (Thumbstick const* s3 = stick("Thumbstick_camera3"))
        in.camera3 = s3->Get_Thumbstick_AxisValues();
    GameSettings const* settings = GameSettings::GetInstance();
    in.invertY = settings && settings->m_invertedYAxis;
    lumora::core::vector2df input = HudCamera::CameraInput(in);
    if (sprint)
        UpdateSprintButton();
    if (input.X * input.X + input.Y * input.Y <= 0.0f) {
        m_autoAimDelayTimer = std::max(0, m_autoAimDelayTimer - ms);
        // Left alone, the view's drift back to rest comes closer; a finger resting on a
        // camera stick holds it back.
        bool touched = Touched(camera);
        for (char const* name : {"Thumbstick_camera2", "Thumbstick_camera3"})
            if (Thumbstick const* s = stick(name))
                touched = touched || Touched(s);
        if (touched)
            ResetCameraRecenterTimer();
        else
            m_recenterTimer = std::max(0, m_recenterTimer - ms);
        return;
    }
    ResetCameraRecenterTimer();
    ResetAutoAimDelayTimer();
    // Slower over a target, so the aim settles on it.
    if (m_targetUnderReticle)
        input *= 0.5f;
    m_cameraInput += input;
    // On a target, a flick of the view up picks its head, down its knees.
    if (m_onTarget) {
        if (input.X < 0.0f && -input.X > std::fabs(input.Y))
            m_flickUp = true;
        else if (input.X > 0.0f && input.X > std::fabs(input.Y))
            m_flickDown = true;
    }
}

void Hud::UpdateSprintButton()
{
    HUDControl* button = m_engine ? m_engine->FindControlByName("sprint") : nullptr;
    if (!button)
        return;
    Character* c = m_character;
    bool const canSprint = c && c->CanSprint();
    // Greyed and off while the character may not sprint, and through a match's warm-up.
    if (!canSprint || m_warmUpControls) {
        if (button->IsActive()) {
            button->SetAnim(1, 0);
            // After the deactivation, whose end of blinking gives the control full alpha.
            button->DeActivate();
            button->SetAlpha(127);
        }
    } else if (!button->IsActive() && button->IsVisible()) {
        button->Activate();
        button->SetAlpha(255);
    }
    if (c)
        c->SwitchSprintMode(canSprint && button->IsActive() && Touched(button));
}

void Hud::UpdateCameraMovement(int ms, bool viewLocked)
{
    Character* c = m_character;
    if (!c)
        return;
    float const k = m_cameraSpeedFactor;
    // The shots' kick, and the view's way back once the shooting stops.
    lumora::core::vector2df const settle = CharacterShot(*c).GetRecoilAttenuation(ms);
    float const kickYaw = c->GetRecoil(0) + settle.X, kickPitch = c->GetRecoil(1) + settle.Y;
    c->SetRecoil(0, 0.0f);
    c->SetRecoil(1, 0.0f);
    // On a turret the look turns the gun, with the shots' kick; the view follows the gun.
    if (auto* turret = c->IsUsingTurret() ? dynamic_cast<Turret*>(c->GetCurrentWeapon()) : nullptr) {
        float const f = static_cast<float>(ms) / 33.333332f;
        turret->RotateTurret({(-kickPitch - m_cameraInput.X * k) * f, (kickYaw + m_cameraInput.Y * k) * f, 0.0f});
        return;
    }
    float const oldYaw = c->GetRotation().Y, oldPitch = m_cameraPitch;
    // Crouched in cover the view reaches further: straight down, and higher up.
    bool const crouchedInCover = c->IsInCoverSpot() && c->GetCover() && c->IsCrouched();
    float lo = viewLocked ? 0.0f : crouchedInCover ? -1.5707964f : -1.3962634f;
    float hi = viewLocked ? 0.0f : crouchedInCover ? 1.3962634f : 1.2217305f;
    // The look limits widen the pitch's limits and hold the view within their ranges.
    Thumbstick const* stick =
        m_engine ? dynamic_cast<Thumbstick const*>(m_engine->FindControlByName("Thumbstick_camera")) : nullptr;
    bool const touched = Touched(stick);
    GameObject const* ridden = c->m_followObject;
    GameObject::vec3 const base = ridden ? ridden->GetRotation() : GameObject::vec3(0, 0, 0);
    float pitch = HudCamera::Constrain(m_cameraPitch, -m_cameraInput.X * k, m_lookLimits[0], base.X, touched, ms, lo, hi);
    float yawLo = 0.0f, yawHi = 0.0f;
    float yaw =
        HudCamera::Constrain(c->GetRotation().Y, m_cameraInput.Y * k, m_lookLimits[1], base.Y, touched, ms, yawLo, yawHi);
    pitch -= kickPitch;
    yaw += kickYaw;
    pitch = std::clamp(pitch, lo, hi);
    yaw = HudCamera::WrapPi(yaw);
    // The arms' camera moving on its own keeps the view.
    if (viewLocked || ArmsCameraTransition() > 0)
        return;
    GameObject::vec3 rotation = c->GetRotation();
    rotation.Y = yaw;
    c->SetRotation(rotation);
    m_cameraPitch = pitch;
    if (auto* arms = dynamic_cast<FPArms*>(c->GetFPArms()))
        arms->SetPitch(pitch);
    // Turning the view widens the weapon's cone.
    if (auto* weapon = dynamic_cast<Weapon*>(c->GetCurrentWeapon()))
        weapon->Turn({HudCamera::WrapPi(oldYaw - yaw), oldPitch - pitch});
}

float Hud::GetLookLimitRange(int limit) const
{
    return limit == 0 || limit == 1 ? m_lookLimits[limit].halfRange : -1.0f;
}

float Hud::GetLookLimitCentre(int limit) const
{
    return limit == 0 || limit == 1 ? m_lookLimits[limit].centre : 0.0f;
}

void Hud::SetLookLimitRange(int limit, float halfRange)
{
    if (limit != 0 && limit != 1)
        return;
    // Any negative or non-finite range frees the view.
    m_lookLimits[limit].halfRange = std::isfinite(halfRange) && halfRange >= 0.0f ? halfRange : -1.0f;
}

void Hud::SetLookLimitCentre(int limit, float centre)
{
    if (limit == 0 || limit == 1)
        m_lookLimits[limit].centre = std::isfinite(centre) ? HudCamera::WrapPi(centre) : 0.0f;
}

void Hud::ClearLookLimitRecentre(int limit, int blendMs)
{
    if (limit != 0 && limit != 1)
        return;
    m_lookLimits[limit].recentring = false;
    if (blendMs >= 0)
        m_lookLimits[limit].blendTime = blendMs;
}

void Hud::RecentreLookLimit(int limit, float centre, int blendMs)
{
    if (limit != 0 && limit != 1)
        return;
    SetLookLimitCentre(limit, centre);
    m_lookLimits[limit].recentring = true;
    m_lookLimits[limit].blendTime = std::max(0, blendMs);
    if (blendMs <= 0)
        UpdateCameraMovement(0, false);
}

void Hud::OnRestart()
{
    if (TouchScreenBase* tracker = m_engine ? m_engine->GetTracker() : nullptr)
        tracker->Reset();
    ClearEvents();
    // The reload makes every object of the level again: the attackers the damage marks point
    // to and the grenades in flight go with the attempt.
    m_damageDirections.ForgetSources();
    m_grenades.Prune([](GameObject const*) { return false; });
    ClearDamage();
    // A trigger zone's or rack's offer belongs to the attempt that met it.
    DeactivateActionButtons();
    DeactivateWeaponRackButtons();
}

// ---- aiming and shots ----

void Hud::SetTargetView(HudTargetView* view)
{
    m_targetView = view;
    m_judge.reset();
    m_shots.reset();
}

HudTargetView& Hud::GetTargetView() const
{
    if (m_targetView)
        return *m_targetView;
    auto& self = const_cast<Hud&>(*this);
    if (!self.m_sceneView)
        self.m_sceneView = std::make_unique<HudTargetView>();
    return *self.m_sceneView;
}

void Hud::SetShotRandom(HudShotResolver::Random random)
{
    if (!m_judge)
        m_judge = std::make_unique<HudCharacterJudge>(GetTargetView());
    m_shots = std::make_unique<HudShotResolver>(*m_judge, std::move(random));
}

void Hud::RefreshScreenTargets()
{
    m_autoAim.ClearScreenTargets();
    if (!m_character)
        return;
    for (GameObject* enemy : GetTargetView().VisibleEnemies(*m_character)) {
        HudLockTarget target;
        if (CreateLockTarget(enemy, target))
            m_autoAim.AddScreenTarget(target);
    }
    if (m_multiplayer && HasLockOnWeapon())
        AddMatchLockOnTargets();
}

bool Hud::CreateLockTarget(GameObject* object, HudLockTarget& target) const
{
    HudTargetView const& view = GetTargetView();
    HudBox box;
    if (!object || !view.ScreenBox(*object, box))
        return false;
    if (box.bottom <= 0 || box.top >= static_cast<float>(m_viewportHeight) || box.right <= 0 ||
        box.left >= static_cast<float>(m_viewportWidth))
        return false;
    target = HudLockTarget{};
    target.object = object;
    target.rect = box;
    Character const* c = Character::Cast(object);
    if (!c) {
        target.points[target.pointCount++] = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        return true;
    }
    target.zoneScale = c->GetAutoLockZoneScale();
    auto add = [&](GameObject::vec3 const& world, int part) {
        Vec p;
        if (view.ScreenPoint(world, p)) {
            target.parts[target.pointCount] = part;
            target.points[target.pointCount++] = p;
        }
    };
    // Lock-on targets are aimed at their place, others at the torso.
    add(IsLockOnTarget(object) ? c->GetPosition() : c->GetTorsoPosition(), HudLockTarget::kTorso);
    if (c->IsHuman()) {
        GameObject::vec3 knees[2];
        bool const hasKnees = view.Knees(*c, knees[0], knees[1]);
        for (int k = 0; k < 2; ++k)
            if (hasKnees && IsInShootRange(object, 1 + k))
                add(knees[k], HudLockTarget::kFirstKnee + k);
        if (IsInShootRange(object, 3))
            add(c->GetHeadPosition(), HudLockTarget::kHead);
    }
    return target.pointCount > 0;
}

bool Hud::IsInAutoLockRange(GameObject* object, int point) const
{
    (void)point;
    Character const* c = Character::Cast(object);
    if (!c)
        return true;
    if (!m_character)
        return false;
    float const d = (c->GetPosition() - m_character->GetPosition()).getLength();
    if (d < static_cast<float>(c->GetAutoLockDistanceMin()))
        return false;
    return c->GetAutoLockDistanceMax() <= 0 || d <= static_cast<float>(c->GetAutoLockDistanceMax());
}

bool Hud::IsInShootRange(GameObject* object, int part) const
{
    if (!m_judge) {
        HudCharacterJudge judge(GetTargetView());
        judge.SetAttacker(m_character);
        return judge.IsInShootRange(object, part);
    }
    m_judge->SetAttacker(m_character);
    return m_judge->IsInShootRange(object, part);
}

HudBox Hud::TargetterRect() const
{
    auto const* targetter = m_engine ? dynamic_cast<ReticleTargetter const*>(m_engine->FindControlByName("ReticleTargetter")) : nullptr;
    if (targetter && targetter->GetWeapon())
        return targetter->GetReticleTargetterRect();
    // Without a targetter the shot aims at the drawn reticle, else at the middle of the
    // reference screen.
    float const r = static_cast<float>(m_reticleWeapon ? m_reticleWeapon->GetConeRadius() : 0);
    Vec c(static_cast<float>(m_referenceWidth) / 2, static_cast<float>(m_referenceHeight) / 2);
    if (HUDControl const* reticle = m_engine ? m_engine->FindControlByName("Reticle") : nullptr)
        c = reticle->GetAbsolutePosition();
    return {c.X - r, c.Y - r, c.X + r, c.Y + r};
}

Hud::Vec Hud::HudToPixels(Vec hud) const
{
    // The factors are never 0 on a real screen; a HUD without one keeps its units.
    float const fx = m_displayScaledFactorX > 0.0f ? m_displayScaledFactorX : 1.0f;
    float const fy = m_displayScaledFactorY > 0.0f ? m_displayScaledFactorY : 1.0f;
    return {hud.X / fx, hud.Y / fy};
}

Hud::Vec Hud::AimCentre() const
{
    float const vw = static_cast<float>(m_viewportWidth), vh = static_cast<float>(m_viewportHeight);
    if (m_character && m_character->IsInIronSight())
        return {vw / 2, vh / 2};
    HudBox const r = TargetterRect();
    return HudToPixels({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void Hud::PrepareShoot()
{
    if (!m_reticleWeapon)
        m_reticleWeapon = std::make_unique<CharacterReticleWeapon>(*this);
    if (auto* targetter = m_engine ? dynamic_cast<ReticleTargetter*>(m_engine->FindControlByName("ReticleTargetter")) : nullptr)
        if (!targetter->GetWeapon())
            targetter->AttachWeapon(m_reticleWeapon.get());
    if (!m_shots)
        SetShotRandom(nullptr);
    m_judge->SetAttacker(m_character);
    m_judge->ClearNearMisses();
    HudBox const r = TargetterRect();
    Vec const topLeft = HudToPixels({r.left, r.top}), bottomRight = HudToPixels({r.right, r.bottom});
    m_shots->PrepareShoot(m_autoAim.GetScreenTargets(), {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y});
}

int Hud::ShootRoll(HudShotResolver::Result* results, int capacity, Vec& point)
{
    if (!m_shots)
        PrepareShoot();
    auto const* weapon = m_character ? dynamic_cast<Weapon const*>(m_character->GetCurrentWeapon()) : nullptr;
    float const cone = weapon ? weapon->GetConeRadius() : 0.0f;
    return m_shots->ShootRoll(AimCentre(), cone, results, capacity, point);
}

CharacterShot::Roll Hud::ShotRoll()
{
    return [this](int pellet, CharacterShot::Hit* hits, int capacity, lumora::core::vector2df& point) {
        if (pellet == 0)
            PrepareShoot();
        HudShotResolver::Result results[CharacterShot::kMaxHits];
        int const n = ShootRoll(results, std::min(capacity, CharacterShot::kMaxHits), point);
        for (int i = 0; i < n; ++i)
            hits[i] = {results[i].object, results[i].part};
        return n;
    };
}

std::uint32_t Hud::MatchClockMs() const
{
    WorldSynchronizer const* match = GetMatch();
    return match ? static_cast<std::uint32_t>(match->GetTimeMs()) : 0u;
}

void Hud::StartTimer(int ms)
{
    // A match's countdown follows the match's clock, which the frame update reads too.
    m_timer.Start(ms, MatchClockMs());
    SetNukeIconVisible(false);
}
