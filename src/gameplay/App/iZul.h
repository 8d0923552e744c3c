#pragma once
// The game's application class. Its game start (start-up step 5) loads the string tables, makes
// the sound manager, the settings and saved game, and the application state machine (resource
// 10853), which the first update with a positive step enters. From then on each frame's update
// goes to the machine and its drawing to the machine's current state. The machine's states are
// the front-end menus, preloading, loading, briefing, play, debriefing and the wait for a match
// connection; their conditions read the in-game state's quit result and world to load.
#include "App/Application.h"
#include "StateMachine/StateAutomat.h"

#include <memory>
#include <string>

class GameSettings;
class LocalStoreMP;
class PostEffects;
class OnlineServices;
class SoundManager;

class iZul : public Application, public StateAutomat::Interface {
public:
    static constexpr int kStateMachineResource = 10853;

    iZul();
    ~iZul() override;
    static iZul* CreateInstance();

    bool Init(boost::intrusive_ptr<lumora::IDevice> device) override;
    void Quit() override;
    void _Draw(int dt) override;
    void Draw3D(int screen) override;
    void Draw2D(int screen) override;
    void _Update(int dt) override;
    bool GetClearColor(lumora::video::SColor& colour) override;
    bool ShouldRender() override;
    bool IsLoading() override;
    GameState* GetCurrentState() override;

    // The record of an application state by its type; null (the machine is refused) for any
    // other type.
    Structs::SA_State* SA_CreateStateData(int type, DataStream& stream) override;
    StateAutomat::State* SA_CreateState(StateAutomat& machine, Structs::SA_State const& record) override;
    int SA_CheckCondition(StateAutomat::State const& state, int condition) override;
    void SA_OnFocusGain(StateAutomat::State& state) override;
    void SA_OnUpdate(StateAutomat::State& state, int dt) override;
    void SA_OnFocusLost(StateAutomat::State& state) override;
    virtual void ParseArguments(int, char**) {}

    StateAutomat* GetAutomat() const { return m_automat.get(); }
    // The store's prices; null before the game start.
    LocalStoreMP* GetLocalStore() const { return m_store.get(); }

    // Where the usage events are posted and where the store's discovery service answers
    // ("host:port"). Both are settings of the build; the defaults are this machine, so a
    // development run or a test never reaches out.
    static char const* s_trackingUrl;
    static char const* s_storeDiscovery;
    // Where the online player service answers unless VN_PLAYER_SERVICE names HOST:PORT.
    static constexpr int kPlayerServicePort = 8780;
    // Points the online client at the service address (HOST:PORT; null or empty, or not an
    // address: 127.0.0.1 and kPlayerServicePort).
    static void UsePlayerService(char const* address);
    // The store's discovery address: `address` when it is HOST:PORT, else s_storeDiscovery
    // (said once when `address` is set but no address).
    static std::string StoreServiceAddress(char const* address);
    // Where the usage events are posted: "http://" `address` "/" when it is HOST:PORT (the
    // setting VN_TRACKING_SERVICE), else s_trackingUrl (said once when set but no address).
    static std::string TrackingUrl(char const* address);

protected:
    // The game's sound manager (made at the game start). The base is silent.
    virtual std::unique_ptr<SoundManager> CreateSoundManager();
    // Loads the application's machine from the resource; false (logged) when it is missing or
    // damaged, and the game then runs without states.
    bool LoadAutomat(int resource);
    // The post-effect stack over the device's scene, when the device profile wants one and none
    // exists yet.
    void EnterPostEffects();
    // The usage log (a launch entry) and the store's catalogue, at the game start.
    void InitTracking();
    void InitStore();

private:
    std::unique_ptr<StateAutomat> m_automat;
    std::unique_ptr<GameSettings> m_settings;
    std::unique_ptr<SoundManager> m_sound;
    // Made when the machine is entered and the device profile wants post effects.
    std::unique_ptr<PostEffects> m_postEffects;
    // The online service (manager, hosts, avatars, profile requests); made after the settings.
    std::unique_ptr<OnlineServices> m_online;
    std::unique_ptr<LocalStoreMP> m_store;
    // This application made the usage log and removes it with itself.
    bool m_ownsTracking = false;
};
