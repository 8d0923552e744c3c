/*
 * Runs the application: Init brings up language, sound, tracking, settings, state machine, store
 * and online services, and updates and drawing are then forwarded to the machine's current state.
 * The machine calls back through the SA_ methods, which build states from their records, test the
 * conditions for leaving them and pass on focus changes and updates. Those conditions read the
 * in-game state's quit result, world and flags, which is how one state steers the choice of the
 * next. The destructor takes the parts down in a fixed order because they use one another.
 */
#include "App/iZul.h"

#include "App/AppOnlineServices.h"
#include "App/BriefingState.h"
#include "App/FlashMenu.h"
#include "App/GameplayState.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "App/LoadingState.h"
#include "App/PreloadingState.h"
#include "App/Structs.h"
#include "App/WaitConnection.h"
#include "Core/Sys.h"
#include "Data/ResourcePath.h"
#include "Data/FileStream.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Effects/PostEffects.h"
#include "Multiplayer/Online/OnlineServices.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"
#include "Sound/SoundManagerAudex.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "online/net/VNQuorixHttp.h"
#include "online/service/VNQuorixSereverConfig.h"
#include "vnf/app/App.h"
#include "vnwebtools/store/LocalStoreMP.h"
#include "vnwebtools/store/VantacorExchange.h"
#include "vnwebtools/tracking/TrackingLog.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using enum Structs::StateType;
using enum Structs::Condition;

// Without an in-game state the result counts as -1, which none of the lists passed in this file
// contains, so the answer is then false.
bool QuitResultIs(std::initializer_list<int> results)
{
    GameplayState const* gameplay = GameplayState::s_instance;
    int const result = gameplay ? gameplay->m_quitResult : -1;
    for (int r : results)
        if (r == result)
            return true;
    return false;
}

bool MatchSettingsMovedOn()
{
    return GameplayState::s_instance && GameplayState::s_instance->UpdateMultiplayerMatchSettings();
}

// The save folder with its closing "/".
std::string SaveFolder()
{
    std::string folder = vnf::m_savePath;
    // An empty save path stays empty instead of becoming "/", so file names built on it are
    // relative and do not land in the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

constexpr int kShippedCatalogResource = 13695;

} // namespace

// Defaults on the local machine, used when the environment names no address or a malformed one.
char const* iZul::s_trackingUrl = "http://127.0.0.1:8090/";
char const* iZul::s_storeDiscovery = "127.0.0.1:20000";

iZul* iZul::CreateInstance()
{
    // One application for the life of the process; the framework destroys it at exit.
    return new iZul();
}

iZul::iZul() = default;

iZul::~iZul()
{
    // The machine's states reach the settings and the sound manager: it goes first.
    if (m_automat)
        m_automat->Exit();
    m_automat.reset();
    m_postEffects.reset();
    m_online.reset();
    m_settings.reset();
    m_sound.reset();
    // The tracking log's post (a match's summary) runs on the web tools' connection, which
    // goes with the store's exchange below: the log cancels it first.
    if (m_ownsTracking)
        TrackingLog::DestroyInstance();
    // The store's exchange is the process's; it goes with the game that used it, its web
    // tools' update thread with it.
    if (m_store) {
        // The hook captured the bare store pointer in Init, so it is cleared before the store is
        // destroyed.
        PlayerProfileBase::s_grantFreeItems = nullptr;
        m_store.reset();
        vnex::VantacorExchange::DestroyInstance();
    }
}

std::unique_ptr<SoundManager> iZul::CreateSoundManager()
{
    // Without the soundpack description (data that has no sounds) the game runs silent rather
    // than start the sound engine for nothing.
    char const* description = resources::GetResourcePath(SoundManagerAudex::kDescriptionResource);
    if (!description || access(description, R_OK) != 0) {
        sys::println("sound: the data has no soundpack description; the game runs silent");
        return std::make_unique<SoundManager>();
    }
    return std::make_unique<SoundManagerAudex>();
}

bool iZul::Init(boost::intrusive_ptr<lumora::IDevice> device)
{
    Application::Init(device);
    TypeLanguage const wanted = GetDeviceLanguage();
    // English is the one fallback, and it is not tried twice. A French device whose strings fail
    // to load tries English next, and start-up fails only if that fails too; an English device
    // fails after its first try.
    if (!GetStringMgr()->SetLanguage(wanted) && (wanted == LANGUAGE_EN || !GetStringMgr()->SetLanguage(LANGUAGE_EN))) {
        FailStartup(GetStringMgr()->LastError());
        return false;
    }
    m_sound = CreateSoundManager();
    SoundManager::s_instance = m_sound.get();
    InitTracking();
    m_settings = std::make_unique<GameSettings>();
    m_settings->LoadSettings();
    SetGyroscopeEnabled(true);
    // The result is not tested: a missing state machine does not fail start-up. m_automat is then
    // null, which the update and GetCurrentState check for.
    LoadAutomat(kStateMachineResource);
    m_store = std::make_unique<LocalStoreMP>();
    // Items the catalogue prices at 0 belong to every player: both profiles get them at each
    // price update and whenever a profile's store part is written or read.
    m_store->SetUnlockFunc(
        [](ItemsTrackingIds::eItemCategories category, int index, void* user) {
            // The pointer is the settings object passed as the last argument below. The profiles
            // are looked up at each call, so one that appears later is served as well and a
            // missing one is skipped.
            auto const* settings = static_cast<GameSettings const*>(user);
            if (PlayerProfileBase* local = settings->GetPlayerProfileLocal())
                local->BuyItem(category, index, 0);
            if (PlayerProfileBase* online = settings->GetPlayerProfileOnline())
                online->BuyItem(category, index, 0);
        },
        m_settings.get());
    PlayerProfileBase::s_grantFreeItems = [store = m_store.get()] { store->UnlockFreeItems(); };
    // Comes before the online services are made, so that the host and port are already in place
    // for them.
    UsePlayerService(std::getenv("VN_PLAYER_SERVICE"));
    m_online = std::make_unique<OnlineServices>(*m_settings);
    AppOnlineServices::Connect(*m_online, *m_settings, m_store.get());
    InitStore();
    ParseArguments(0, nullptr);
    return true;
}

// Splits HOST:PORT at the last colon. Host and port are replaced together or not at all, so a
// malformed text never mixes its own host with the default port. For "localhost:9000" the colon is
// at 9, which gives the host "localhost" and the port 9000.
void iZul::UsePlayerService(char const* address)
{
    std::string host = "127.0.0.1";
    long port = kPlayerServicePort;
    if (address && *address) {
        std::string const text = address;
        std::size_t const colon = text.rfind(':');
        char* end = nullptr;
        long const named = colon == std::string::npos ? 0 : std::strtol(text.c_str() + colon + 1, &end, 10);
        // strtol has to stop exactly at the end of the text, so "80x" is refused. An empty port
        // reads as 0 and 70000 is too large, so both fail the range test.
        if (colon == 0 || colon == std::string::npos || !end || *end != 0 || named <= 0 || named > 65535) {
            sys::println("online: VN_PLAYER_SERVICE \"%s\" is no HOST:PORT; the service is looked for at %s:%ld",
                         address, host.c_str(), port);
        } else {
            host = text.substr(0, colon);
            port = named;
        }
    }
    // Both are set even when no address was given, so the defaults take effect here too.
    online::VNQuorixSereverConfig::SetConfigHost(host.c_str());
    online::VNQuorixHttp::SetServicePort(static_cast<int>(port));
}

namespace {

// A setting's HOST:PORT, or false (the caller says what it uses instead).
bool IsHostAndPort(std::string const& text)
{
    // The last colon counts, so "a:b:80" is read as host "a:b" with port 80.
    std::size_t const colon = text.rfind(':');
    char* end = nullptr;
    long const port = colon == std::string::npos ? 0 : std::strtol(text.c_str() + colon + 1, &end, 10);
    // Only the port is really checked; of the host it is asked merely that it is not empty.
    return colon != 0 && colon != std::string::npos && end && *end == 0 && port > 0 && port <= 65535;
}

} // namespace

// An unset or empty address gives the default silently and a malformed one gives it with a
// message. A good one is returned unchanged, without a scheme.
std::string iZul::StoreServiceAddress(char const* address)
{
    if (!address || !*address)
        return s_storeDiscovery;
    if (!IsHostAndPort(address)) {
        sys::println("store: VN_STORE_SERVICE \"%s\" is no HOST:PORT; the store service is looked for at %s", address,
                     s_storeDiscovery);
        return s_storeDiscovery;
    }
    return address;
}

std::string iZul::TrackingUrl(char const* address)
{
    if (!address || !*address)
        return s_trackingUrl;
    if (!IsHostAndPort(address)) {
        sys::println("tracking: VN_TRACKING_SERVICE \"%s\" is no HOST:PORT; events are posted to %s", address,
                     s_trackingUrl);
        return s_trackingUrl;
    }
    // The setting is a bare HOST:PORT, so the scheme and the closing slash are added here; the
    // default already has both.
    return std::string("http://") + address + "/";
}

// Does nothing when a log exists already. m_ownsTracking is set only for a log made here, and the
// destructor destroys the log only in that case.
void iZul::InitTracking()
{
    if (TrackingLog::GetInstance())
        return;
    TrackingLog::Config config;
    config.saveFolder = SaveFolder();
    config.vgi = s_vgi;
    config.version = GetVersion();
    config.postUrl = TrackingUrl(std::getenv("VN_TRACKING_SERVICE"));
    TrackingLog::CreateInstance(config);
    m_ownsTracking = true;
    TrackingLog::GetInstance()->AddEntryLaunch();
}

// Needs m_settings, which supplies the key seeds, and m_store, so Init calls it after both exist.
void iZul::InitStore()
{
    LocalStoreMP::Config config;
    // The saved copy takes the hashed name of the shipped catalogue, in the save folder.
    std::string name = FileStream::GetSoftObfuscatedFileName("data/store/VM3Store.json");
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    name = name.substr(name.rfind('/') + 1);
    // A name such as "abc.x" becomes "abc.obfs"; one without a dot just gets the ending added.
    name = name.substr(0, name.rfind('.')) + ".obfs";
    config.savedCatalogPath = SaveFolder() + name;
    char const* shipped = resources::GetResourcePath(kShippedCatalogResource);
    // A std::string must not be assigned a null pointer, so a missing resource becomes an empty
    // path.
    config.shippedCatalogPath = shipped ? shipped : "";
    config.keySeedA = m_settings->m_storeSeedA;
    config.keySeedB = m_settings->m_storeSeedB;
    config.pid = s_pid;
    config.vgi = s_vgi;
    config.version = GetVersion();
    config.orreryUrl = StoreServiceAddress(std::getenv("VN_STORE_SERVICE"));
    // The certificate the store service shows is trusted when it is this one (PEM); otherwise
    // the system's authorities decide.
    if (char const* trust = std::getenv("VN_STORE_TRUST"); trust && *trust) {
        if (access(trust, R_OK) == 0)
            config.caFile = trust;
        else
            sys::println("store: VN_STORE_TRUST names %s, which cannot be read; the system's authorities decide", trust);
    }
    // A failure is only reported: m_store stays in place and is still updated every frame.
    if (!m_store->Initialize(config))
        sys::println("store: no catalogue to start from; prices stay unknown");
}

// Replaces any machine already there, ending it first. When the load fails the previous machine is
// gone as well, so the application is left with none.
bool iZul::LoadAutomat(int resource)
{
    if (m_automat)
        m_automat->Exit();
    m_automat = std::make_unique<StateAutomat>(*this, nullptr);
    if (m_automat->Load(resource))
        return true;
    sys::println("application: no state machine (%s); the game runs without states", StateAutomat::LastError().c_str());
    m_automat.reset();
    return false;
}

// Drops the online services at once instead of waiting for the destructor. Updates that still
// arrive find m_online null and pass over it.
void iZul::Quit()
{
    Application::Quit();
    m_online.reset();
}

GameState* iZul::GetCurrentState()
{
    // The cast relies on SA_CreateState making only states derived from GameState, and a new kind
    // of state has to keep to that.
    return m_automat ? static_cast<GameState*>(m_automat->GetCurrentState()) : nullptr;
}

void iZul::_Update(int dt)
{
    Application::_Update(dt);
    if (m_online)
        m_online->Update(dt);
    if (m_automat) {
        // Entered at the first update, and again after the machine has ended itself.
        if (!m_automat->IsEntered()) {
            // The effect stack is made before the machine enters, so the first state can already
            // find it when it gains focus.
            EnterPostEffects();
            m_automat->Enter();
        }
        m_automat->Update(dt);
    }
    if (m_store)
        m_store->Update();
    // Tested a second time, because a Quit during the machine's update would have dropped the
    // services.
    if (m_online)
        m_online->UpdateAvatars(dt);
}

void iZul::EnterPostEffects()
{
    DeviceProfile const& profile = GetDeviceProfile();
    lumora::scene::CSceneManager* scene = GetDevice() ? GetDevice()->getSceneManager() : nullptr;
    // An existing stack is kept, so entering the machine again does not make a second one.
    if (!profile.postEffects || PostEffects::s_instance || !scene)
        return;
    m_postEffects = std::make_unique<PostEffects>(scene);
    if (profile.defaultPostEffect)
        m_postEffects->ActivateEffect(PostEffects::Bloom, 2);
}

void iZul::_Draw(int dt)
{
    // Runs with the null driver too, so a state must not count on drawing to follow its
    // PrepareRender.
    if (GameState* state = GetCurrentState())
        state->PrepareRender();
    if (!IsNullDriver())
        Application::_Draw(dt);
}

void iZul::Draw3D(int screen)
{
    if (GameState* state = GetCurrentState())
        state->Draw3D(screen);
}

void iZul::Draw2D(int screen)
{
    if (GameState* state = GetCurrentState())
        state->Draw2D(screen);
}

bool iZul::ShouldRender()
{
    GameState* state = GetCurrentState();
    // A current state's answer replaces the application's own, which counts only while there is no
    // state.
    return state ? state->ShouldRender() : Application::ShouldRender();
}

bool iZul::GetClearColor(lumora::video::SColor& colour)
{
    // The base is called first so that the colour has its value even if the state leaves it
    // untouched. The state's answer still wins: false from the state hides a true from the base.
    bool const base = Application::GetClearColor(colour);
    GameState* state = GetCurrentState();
    return state ? state->GetClearColor(colour) : base;
}

bool iZul::IsLoading()
{
    GameState* state = GetCurrentState();
    // The type has to be tested before the cast below, since only this type is built as a
    // LoadingState. A loaded level that still waits for the player's start no longer counts as
    // loading.
    if (!state || state->GetType() != kLoading)
        return false;
    return !static_cast<LoadingState*>(state)->IsLoaded();
}

Structs::SA_State* iZul::SA_CreateStateData(int type, DataStream& stream)
{
    return Structs::ReadApplicationState(type, stream);
}

StateAutomat::State* iZul::SA_CreateState(StateAutomat& machine, Structs::SA_State const& record)
{
    // Records come from SA_CreateStateData, which reads every type below as its own record.
    auto const& common = static_cast<Structs::GameState const&>(record);
    // The class made for each type must match the casts in IsLoading and SA_CheckCondition, which
    // choose by the same record type.
    switch (record.type) {
    case kPlain: return new GameState(machine, common);
    case kGameplay: {
        // A match link opened from the menus is the new in-game state's.
        GameplayState* gameplay = GameplayState::Create(machine, common);
        // The link is handed over before the state is returned, so it is in place when the state
        // first gains focus.
        if (gameplay && GetComms())
            gameplay->SetMatchLink(GetComms());
        return gameplay;
    }
    case kFlashMenu: return new FlashMenu(machine, static_cast<Structs::FlashMenu const&>(record));
    case kLoading: return new LoadingState(machine, common);
    case kPreloading: return new PreloadingState(machine, common);
    case kWaitConnection: return new WaitConnection(machine, common);
    case kBriefing: return new BriefingState(machine, common);
    case kDebriefing: return new DebriefingState(machine, common);
    default: return nullptr;
    }
}

// Answers nonzero when the condition holds. The finished condition depends on the type of the
// given state, while the others look at the in-game state or are constant. Unknown conditions and
// types answer 0, so the machine does not move on because of them.
int iZul::SA_CheckCondition(StateAutomat::State const& state, int condition)
{
    GameplayState const* gameplay = GameplayState::s_instance;
    switch (condition) {
    case kConditionBackToMenu: return QuitResultIs({0, 4});
    case kConditionAnotherWorld: return QuitResultIs({1, 2});
    case kConditionRestartChapter: return QuitResultIs({3});
    case kConditionNever349:
    case kConditionNever350: return 0;
    case kConditionWorldToLoad: return gameplay && gameplay->m_worldToLoad != -1;
    case kConditionBriefingFirst: {
        if (!gameplay)
            return 0;
        int chapter = -1;
        int section = -1;
        gameplay->GetIndexesForWorld(gameplay->m_worldToLoad, chapter, section);
        // A briefing comes only before a chapter's first section on a fresh start outside a match.
        // Chapter 2, section 0 with briefing 5 answers 1, and section 1 answers 0. A world of no
        // chapter has section -1 and answers 0, but GetBriefingId is still called with -1 and has
        // to accept it.
        return gameplay->GetBriefingId(chapter) >= 0 && section == 0 && !gameplay->m_reloadCheckpointRequested &&
               !gameplay->m_loadFromCheckpoint && !IsNetConnected();
    }
    // The pointer needs no test of its own: without an in-game state the result counts as -1, the
    // list does not match and the right side is not evaluated. Result 3, a restart, is left out
    // and so leads to no debriefing.
    case kConditionDebriefing: return QuitResultIs({0, 1, 2, 4}) && gameplay->m_debriefingId >= 0;
    case kConditionStateFinished:
        switch (state.m_record->type) {
        case kPlain:
        case kGameplay: return 1;
        // Once the menu has popped, the match link is not asked, so its update call does not run.
        case kFlashMenu: return static_cast<FlashMenu const&>(state).HavePopped() || MatchSettingsMovedOn();
        case kLoading: return static_cast<LoadingState const&>(state).IsReady();
        case kPreloading: return static_cast<PreloadingState const&>(state).IsFinished();
        case kWaitConnection: return MatchSettingsMovedOn();
        // The flag belongs to the class and not to this state object, so its value outlives the
        // state until something resets it.
        case kBriefing: return BriefingState::m_next;
        case kDebriefing: return DebriefingState::m_next;
        default: return 0;
        }
    default: return 0;
    }
}

void iZul::SA_OnFocusGain(StateAutomat::State& state)
{
    static_cast<GameState&>(state).FocusGain();
}

void iZul::SA_OnUpdate(StateAutomat::State& state, int dt)
{
    static_cast<GameState&>(state).Update(dt);
}

void iZul::SA_OnFocusLost(StateAutomat::State& state)
{
    // Sent at every change of state, before the state's own FocusLost, so whatever that records is
    // not part of this send.
    if (TrackingLog* tracking = TrackingLog::GetInstance())
        tracking->SendData(false);
    static_cast<GameState&>(state).FocusLost();
}
