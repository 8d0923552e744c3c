/*
 * Runs natives from small assembled scripts and captures what they ask of the game. A call starts
 * as a list of Arg values, CallScript turns it into bytecode and runs it, and the native reaches
 * the installed FakeServices, which answers from its public members and appends requests to a log.
 * Sounds go into the same log, so the order between a sound and another request is kept, and
 * Joined gives it as one string for comparison. NativeFixture ties this together: settings are
 * created before the services are installed, and the services are removed before the settings are
 * destroyed.
 */
#pragma once
// The natives under test: services that answer from members the test sets and record what the
// natives ask of the game, settings in a temporary save folder, and scripts assembled to call
// a native by name with literal or array arguments, keeping its result in "r".
#include "Data/GameSettings.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeTable.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Sound/SoundManager.h"

#include "support/TempDir.h"
#include "vecta/script/BuiltinFixture.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace nativetest {

// Overrides only starting and stopping a sound; the rest of SoundManager is inherited. It writes
// through a borrowed pointer, which must be set before the first call.
class RecordingSounds : public SoundManager {
public:
    std::vector<std::string>* log = nullptr;
    // Only the id and the loop flag are recorded, so tests do not see position, volume or the
    // other parameters. Id 659 with loop set gives "play 659 loop". The result is 1 whatever the
    // id.
    int PlayEx(int id, vector3d const*, bool loop, float, float, int, bool, void*, int, float, float) override
    {
        log->push_back("play " + std::to_string(id) + (loop ? " loop" : ""));
        return 1;
    }
    void Stop(int id, int fadeMs) override { log->push_back("stop " + std::to_string(id) + " " + std::to_string(fadeMs)); }
};

// Most questions are answered from members a test can set, and most actions only leave a line in
// the log. A few do both, such as BuySinglePlayerItem and SendFriendRequest, which record the
// attempt and then answer from a switch. The wording of the lines is part of the tests, since they
// are compared as text.
class FakeServices : public NativeServices {
public:
    std::vector<std::string> log;
    RecordingSounds sounds;
    GameSettings* settings = nullptr;
    std::map<int, std::string> texts;
    // Together with musicScreen this feeds Record: when the part is absent, the call returns false
    // and leaves no line.
    bool world = true;
    bool musicScreen = true;
    bool gyro = false;
    float gyroCurrent[3] = {};
    float gyroReference[3] = {};
    bool wifi = true;
    bool postCapability = true;
    bool postStack = true;
    bool bloomActive = false;
    int requiredVersion = 0;
    // A chapter's number is its position in the chapters list, counted from 0.
    struct Chapter {
        int sections;
        std::string label;
        int nameId;
        int subNameId;
    };
    std::vector<Chapter> chapters;
    std::vector<std::string> resources;
    std::map<int, int> prices; // single-player store items; -1 when absent
    std::map<int, bool> promos;
    bool canRefillAmmo = true;
    bool purchasesGo = true;

    // Lets the sounds write into this object's log. Because of this pointer the object must not be
    // copied: the copy's sounds would still write into the log of the original.
    FakeServices() { sounds.log = &log; }

    GameSettings* GetSettings() override { return settings; }
    SoundManager* GetSounds() override { return &sounds; }
    // An unknown id gives null, not an empty string. The pointer leads into the map, so it is good
    // only until that entry is changed or removed.
    char const* GetText(int id) override
    {
        auto it = texts.find(id);
        return it == texts.end() ? nullptr : it->second.c_str();
    }
    bool SetAmbientMusic(bool on) override { return Record(world, on ? "music on" : "music pause"); }
    bool HideHudHint() override { return Record(world, "hide hint"); }
    bool SetMusicPlayButtonVisible(bool on) override { return Record(musicScreen, on ? "play button" : "pause button"); }
    bool ChangeMusicPlaylist(bool next) override { return Record(musicScreen, next ? "next list" : "previous list"); }
    int GetScreenWidth() override { return 1280; }
    int GetScreenHeight() override { return 800; }
    // Both arrays are filled even when gyro is false; only the return value tells whether the
    // angles count.
    bool GetGyroAngles(float current[3], float reference[3]) override
    {
        for (int i = 0; i < 3; ++i) {
            current[i] = gyroCurrent[i];
            reference[i] = gyroReference[i];
        }
        return gyro;
    }
    // Records whether the user may be asked, so a test can tell the quiet check from the one that
    // may ask. The answer itself does not depend on it.
    bool IsWifiEnabled(bool ask) override
    {
        log.push_back(std::string("wifi ") + (ask ? "ask" : "quiet"));
        return wifi;
    }
    // The title stands in brackets so that an empty one stays visible, as in "alert [] Bob asked
    // OK". None of the three strings may be null, because they are appended as C strings.
    void ShowAlert(char const* title, char const* text, char const* button) override
    {
        log.push_back(std::string("alert [") + title + "] " + text + " " + button);
    }
    void ReleaseUnusedTextures() override { log.push_back("textures"); }
    void GoToAppStore() override { log.push_back("store"); }
    char const* GetVersion() override { return "1.0.0"; }
    int GetRequiredVersion() override { return requiredVersion; }
    bool HasPostEffectCapability() override { return postCapability; }
    void SetMenuPostEffect(bool on) override { log.push_back(std::string("menu effect ") + (on ? "1" : "0")); }
    bool HasPostEffects() override { return postStack; }
    // Effect 3 is the only one that can be reported active, and bloomActive decides it. Turning
    // effects on or off through the methods below does not change this answer.
    bool IsEffectActive(int id) override { return id == 3 && bloomActive; }
    void ActivateEffect(int id, int param) override
    {
        log.push_back("effect on " + std::to_string(id) + " " + std::to_string(param));
    }
    void DesactivateEffect(int id) override { log.push_back("effect off " + std::to_string(id)); }
    void DesactivateAllEffects() override { log.push_back("effects off"); }
    void SetInfraEffectInverted(bool on) override { log.push_back(std::string("infra ") + (on ? "on" : "off")); }
    void ToggleInfraEffectInverted() override { log.push_back("infra toggle"); }

    int GetChapterCount() override { return static_cast<int>(chapters.size()); }
    int GetSectionCount(int c) override { return Valid(c) ? chapters[c].sections : 0; }
    std::string GetChapterLabel(int c) override { return Valid(c) ? chapters[c].label : std::string(); }
    int GetNameOfChapter(int c) override { return Valid(c) ? chapters[c].nameId : -1; }
    int GetSubNameOfChapter(int c) override { return Valid(c) ? chapters[c].subNameId : -1; }
    // A level named "c<chapter>s<section>_lvl" belongs to that chapter and section.
    bool GetIndexesForWorld(int id, int& chapter, int& section) override
    {
        // Both outputs are reset first, so an id outside the resources leaves -1 in them.
        chapter = section = -1;
        if (id < 0 || id >= GetResourceCount())
            return false;
        // sscanf must read both numbers, and the chapter must exist. With three chapters,
        // "c1s0_lvl" gives chapter 1 and section 0, while "c5s0_lvl" returns false with 5 already
        // written to chapter, so callers have to look at the result first. The section is not
        // compared with the chapter's section count.
        return std::sscanf(resources[id].c_str(), "c%ds%d_lvl", &chapter, &section) == 2 && Valid(chapter);
    }
    int GetResourceCount() override { return static_cast<int>(resources.size()); }
    char const* GetResourceName(int id) override
    {
        return id >= 0 && id < GetResourceCount() ? resources[id].c_str() : nullptr;
    }
    // Category 12 looks in prices by item alone, the others in storePrices by category and item.
    // -1 means there is no price. With the table test's values, (12, 7) gives 70, (6, 1) gives 30
    // and (6, 2) gives -1.
    int GetStorePrice(int category, int item) override
    {
        if (category != 12) {
            auto found = storePrices.find({category, item});
            return found == storePrices.end() ? -1 : found->second;
        }
        auto it = prices.find(item);
        return it != prices.end() ? it->second : -1;
    }
    std::map<std::pair<int, int>, int> storePrices; // multiplayer store (category, item)
    bool trusted = true;
    int held[5] = {};
    bool killStreaksAllowed = true;
    bool IsStoreSourceTrusted() override { return trusted; }
    // There are five slots, 0 to 4, and an index outside them counts as none held.
    int GetHeldKillStreaks(int i) override { return i >= 0 && i < 5 ? held[i] : 0; }
    void AddKillStreak(int i) override { log.push_back("kill streak " + std::to_string(i)); }
    bool CanBuyKillStreaks() override { return killStreaksAllowed; }
    void SetGotoOnlineStore(bool on) override { log.push_back(std::string("online store ") + (on ? "1" : "0")); }
    void GoToOnlineLogin() override { log.push_back("online login"); }
    bool inLobby = false;
    int menuDepth = 1;
    bool deathScreen = false;
    int armoryTimer = -1;
    bool dead = false;
    bool IsInMatchLobby() override { return inLobby; }
    int GetMenuStackDepth() override { return menuDepth; }
    // Only the death screen can be found, and only while deathScreen is set; other names are never
    // in the stack.
    bool IsMenuInStack(char const* name) override { return deathScreen && std::string(name) == "menu_deathInterface"; }
    void PopTopMenu() override { log.push_back("pop"); }
    void UpdateHudStatusBar() override { log.push_back("status bar"); }
    void HideHudArmory() override { log.push_back("hide armory"); }
    void HudArmoryHidden() override { log.push_back("armory hidden"); }
    int GetArmoryTimer() override { return armoryTimer; }
    // Stores the value as well as recording it, so a native that reads the timer later in the same
    // test gets what an earlier one set.
    void SetArmoryTimer(int ms) override
    {
        armoryTimer = ms;
        log.push_back("timer " + std::to_string(ms));
    }
    bool IsPlayerDead() override { return dead; }
    void RespawnPlayer() override { log.push_back("respawn"); }
    int returnMode = 2;
    int GetMultiplayerReturnMode() override { return returnMode; }
    // The category is tested first, so promos is read only for category 12. Reading an unknown
    // item adds it to the map as false, which is also the answer.
    bool IsStorePromo(int category, int item) override { return category == 12 && promos[item]; }
    std::string FormatAmount(int amount) override { return "$" + std::to_string(amount); }
    bool HasWorld() override { return world; }
    bool CanRefillPlayerAmmo() override { return canRefillAmmo; }
    // The attempt is recorded before it is decided, so a refused purchase still leaves "buy" in
    // the log. The price is written in both cases and is -1 for an unlisted item; success needs
    // purchasesGo and a price of 0 or more.
    bool BuySinglePlayerItem(int item, int& price) override
    {
        log.push_back("buy " + std::to_string(item));
        price = GetStorePrice(12, item);
        return purchasesGo && price >= 0;
    }
    void TrackItemPurchase(int id, int price) override
    {
        log.push_back("track " + std::to_string(id) + " " + std::to_string(price));
    }
    bool online = false;
    bool IsOnline() override { return online; }
    void PopAllMenus() override { log.push_back("pop all"); }
    void HideMenuBackground() override { log.push_back("hide background"); }
    // Chapter and section are written in that order, and " continue" is added only when cont is
    // set: "load chapter 1 0" is a fresh start of chapter 1, section 0.
    void SetWorldToLoadWithChapterSection(int c, int s, bool cont) override
    {
        log.push_back("load chapter " + std::to_string(c) + " " + std::to_string(s) + (cont ? " continue" : ""));
    }
    void SetWorldToLoad(int id, bool) override { log.push_back("load world " + std::to_string(id)); }
    void GoToMultiplayerMenu() override { log.push_back("multiplayer menus"); }

    // Rooms, match, friends and career.
    std::map<int, std::string> mapNames{{0, "Dam"}, {1, "Port"}, {2, "Base"}};
    // Number 4 has no entry, so its name is empty and its description is just "about ".
    std::map<int, std::string> modeNames{{0, "DM"}, {1, "TDM"}, {2, "CTF"}, {3, "KOTH"}, {5, "SAB"}};
    int language = 0;
    std::string GetMapName(int map) override { return mapNames.count(map) ? mapNames[map] : ""; }
    std::string GetGameModeName(int mode) override { return modeNames.count(mode) ? modeNames[mode] : ""; }
    std::string GetGameModeDescription(int mode) override { return "about " + GetGameModeName(mode); }
    int GetCurrentLanguage() override { return language; }

    bool link = true;
    std::vector<NativeLinkDevice> devices; // address 0: an empty slot
    // The clock stands still until a test changes this member, which makes time limits repeatable.
    unsigned now = 20000;
    bool HasLink() override { return link; }
    void StartLink(char const* address) override
    {
        log.push_back(std::string("start link") + (address ? std::string(" ") + address : ""));
    }
    void LinkDiscoverServers() override { log.push_back("discover"); }
    int GetLinkDeviceCount() override { return static_cast<int>(devices.size()); }
    // The device count includes empty slots, so a loop up to GetLinkDeviceCount must expect false
    // here for some of them. The output is left untouched in that case.
    bool GetLinkDevice(int slot, NativeLinkDevice& device) override
    {
        if (slot < 0 || slot >= GetLinkDeviceCount() || devices[slot].address == 0)
            return false;
        device = devices[slot];
        return true;
    }
    // Empties the slot without erasing it, so the other devices keep their slot numbers. The slot
    // must exist, since it is not checked.
    void LinkRemoveDevice(int slot) override
    {
        log.push_back("remove " + std::to_string(slot));
        devices[slot].address = 0;
    }
    void LinkUpdateServerDiscoveredList() override { log.push_back("update list"); }
    // The two devices change places; the others do not shift. With devices A, B and C, moving slot
    // 2 gives C, B, A.
    void LinkMoveDeviceToSlotZero(int slot) override
    {
        log.push_back("slot zero " + std::to_string(slot));
        std::swap(devices[0], devices[slot]);
    }
    void LinkConnect(int slot) override { log.push_back("connect " + std::to_string(slot)); }
    unsigned NowMs() override { return now; }
    void ShowMessageMP(int code) override { log.push_back("message " + std::to_string(code)); }
    void ShowJoinWaitingScreen() override { log.push_back("waiting"); }

    bool lobbyList = true;
    bool lobbiesListable = true;
    std::map<int, std::pair<std::string, std::string>> lobbies; // index: name, settings text
    bool moreLobbies = false;
    int lockDepth = 0;
    bool HasLobbyList() override { return lobbyList; }
    // Counts locks and unlocks, so a test can check that lockDepth is back at 0, and nested locks
    // work as well.
    void LockLobbyList(bool lock) override
    {
        lockDepth += lock ? 1 : -1;
        log.push_back(lock ? "lock" : "unlock");
    }
    void LobbySetRequestType(int type) override { log.push_back("request type " + std::to_string(type)); }
    void LobbyActivate(bool on) override { log.push_back(on ? "activate" : "deactivate"); }
    void LobbyRefresh() override { log.push_back("refresh"); }
    bool CanListLobbies() override { return lobbiesListable; }
    bool GetLobby(int i, std::string& name, std::string& text) override
    {
        // Makes the running test fail when a native reads a lobby without holding the lock. The
        // read then continues normally, so the test goes on and can report more.
        EXPECT_GT(lockDepth, 0) << "lobby read outside the lock";
        auto it = lobbies.find(i);
        if (it == lobbies.end())
            return false;
        name = it->second.first;
        text = it->second.second;
        return true;
    }
    // Compares names one by one in index order, so the lowest index wins when two lobbies share a
    // name. -1 means there is none.
    int GetLobbyIndex(std::string const& name) override
    {
        for (auto const& l : lobbies)
            if (l.second.first == name)
                return l.first;
        return -1;
    }
    bool LobbyIsMoreRoomsAvailable() override { return moreLobbies; }
    void LobbyGetMoreRooms() override { log.push_back("more rooms"); }
    void LobbyJoin(std::string const& name) override { log.push_back("join " + name); }
    void SetRoomName(char const* name) override { log.push_back(std::string("room name ") + name); }
    void SetOnlineSubState(int state) override { log.push_back("sub state " + std::to_string(state)); }

    // The match: null result while there is none.
    bool match = false;
    WorldSynchronizer::MatchResult result;
    // The player entries in result point into this array and the next one. Fixed arrays keep those
    // addresses valid while players are added, which a growing vector would not.
    WorldSynchronizer::PlayerInfo infos[12];
    WorldSynchronizer::MatchState states[12];
    bool server = false, matchHost = false, localSlot = true, finished = false, hostAlone = false, nuked = false,
         startedAfterJoining = false;
    int timeRemaining = -1;
    int opponentTeam = -1;
    bool unlocksKnown = false;
    NativeMatchUnlocks unlocks;
    // Null while match is false, even if players have been added, so a test can prepare the result
    // first and turn the match on later.
    WorldSynchronizer::MatchResult const* GetMatchResult() override { return match ? &result : nullptr; }
    bool HasMatch() override { return match; }
    bool IsMatchServer() override { return server; }
    bool IsMatchHost() override { return matchHost; }
    bool HasLocalPlayerSlot() override { return localSlot; }
    bool IsMatchFinished() override { return finished; }
    bool IsHostAlone() override { return hostAlone; }
    bool IsNukeLaunched() override { return nuked; }
    bool WasMatchStartedAfterJoining() override { return startedAfterJoining; }
    int GetMatchTimeRemaining() override { return timeRemaining; }
    int GetOpponentTeam() override { return opponentTeam; }
    void RequestChangeTeam(int team) override { log.push_back("change team " + std::to_string(team)); }
    void StartNextMatchFromLobby() override { log.push_back("next match"); }
    void SendStartMatch() override { log.push_back("send start"); }
    void ShowArmoryMP() override { log.push_back("armory"); }
    void ClearMissionObjectiveDisplay() override { log.push_back("clear objectives"); }
    void SetIGMMessageAvailable(int q) override { log.push_back("available " + std::to_string(q)); }
    void SetIGMMessageReady(int q) override { log.push_back("ready " + std::to_string(q)); }
    void GoToMainMenu() override { log.push_back("main menu"); }
    // The unlocks are copied out even when the answer is false; unlocksKnown alone says whether
    // they count.
    bool GetMatchUnlocks(NativeMatchUnlocks& out) override
    {
        out = unlocks;
        return unlocksKnown;
    }
    // Adds a player entry to the match result: its name, rank, veteran level, team (-1 none).
    void AddPlayer(char const* name, int rank, int veteran, int team)
    {
        // The new entry takes the next free index and the count grows with it. infos and states
        // have 12 places and there is no check here, so a test may add at most 12 players.
        int i = result.playerCount++;
        // snprintf cuts a name that is too long for the field and still ends it with a zero.
        std::snprintf(infos[i].name, sizeof infos[i].name, "%s", name);
        // The rank takes 7 bits from bit 21 and the veteran level 4 bits from bit 28. Rank 5 with
        // veteran level 0 gives 5 << 21 = 10485760. Each value is made unsigned before the shift
        // because a veteran level of 8 or more reaches the top bit.
        infos[i].bits = std::uint32_t(rank & 0x7F) << 21 | std::uint32_t(veteran & 0xF) << 28;
        states[i].Reset();
        // No team is passed as -1 but stored as 3 in the state. Reset comes before this so that it
        // cannot undo the team and experience set here.
        states[i].SetTeam(team < 0 ? 3 : team);
        states[i].SetMatchXp(0);
        result.players[i].info = &infos[i];
        result.players[i].state = &states[i];
        result.players[i].slot = static_cast<std::uint32_t>(i);
        result.players[i].team = nullptr;
        // Finds the team's entry in the result and links the player to it. The teams must
        // therefore be filled in before players are added; otherwise the pointer stays null.
        for (int t = 0; t < result.teamCount; ++t)
            if (result.teams[t].team == team)
                result.players[i].team = &result.teams[t];
    }

    bool friendsComponent = true;
    std::vector<NativeFriend> friends;
    bool requestGoes = true;
    // Names whose picture counts as downloaded. The set is shared by all lists, since
    // IsAvatarDownloaded ignores the list number.
    std::set<std::string> avatars;
    bool HasFriendsList() override { return friendsComponent; }
    int GetFriendCount() override { return static_cast<int>(friends.size()); }
    bool GetFriend(int i, NativeFriend& f) override
    {
        if (i < 0 || i >= GetFriendCount())
            return false;
        f = friends[i];
        return true;
    }
    void RequestFriends() override { log.push_back("friends page"); }
    bool SendFriendRequest(std::string const& name) override
    {
        log.push_back("friend request " + name);
        return requestGoes;
    }
    void SendOnlineMessage(std::string const& to, int type) override
    {
        log.push_back("message to " + to + " " + std::to_string(type));
    }
    void SendMenuCommand(char const* menu, char const* command, char const* arg) override
    {
        log.push_back(std::string("command ") + menu + " " + command + " [" + arg + "]");
    }
    // Keeps only names that are both downloaded and listed; a listed name that was not downloaded
    // is not added. With {A, B} downloaded and {B, C} listed, {B} remains and the log shows the
    // list number followed by " B C". An empty list of names clears everything and logs just the
    // number.
    void ClearAvatarsExcept(int list, std::vector<std::string> const& names) override
    {
        std::string all;
        for (auto const& n : names)
            all += " " + n;
        log.push_back("keep avatars " + std::to_string(list) + all);
        std::set<std::string> kept;
        for (auto const& n : names)
            if (avatars.count(n))
                kept.insert(n);
        avatars = kept;
    }
    void ClearAvatarRequests(int list) override { log.push_back("clear requests " + std::to_string(list)); }
    bool IsAvatarDownloaded(int, std::string const& name) override { return avatars.count(name) != 0; }
    // Only records the request. The name does not become downloaded, so a test that wants the
    // picture present puts it into avatars itself.
    void LoadAvatar(int list, std::string const& name) override
    {
        log.push_back("load avatar " + std::to_string(list) + " " + name);
    }
    void AddAvatar(int list, std::string const& data, std::string const& name) override
    {
        log.push_back("add avatar " + std::to_string(list) + " " + data + " " + name);
    }

    std::string onlineUser;
    int country = -1;
    int playersOnline = -1;
    int messages = -1;
    std::vector<std::string> news;
    std::vector<online::VNQuorixGravlinLeaderboard::Entry> leaderboard;
    std::string GetOnlineUserName() override { return onlineUser; }
    int GetOnlineCountryIndex() override { return country; }
    // Other players' downloaded profiles, by name.
    std::map<std::string, PlayerProfileBase*> profiles;
    std::map<std::string, int> countries;
    // A profile the test has listed wins; for other names the base class answers. The pointers in
    // profiles are not owned here, so the test must keep those objects alive.
    PlayerProfileBase* GetPlayerProfile(std::string const& name) override
    {
        auto it = profiles.find(name);
        return it != profiles.end() ? it->second : NativeServices::GetPlayerProfile(name);
    }
    int GetPlayerCountryIndex(std::string const& name) override { return countries.count(name) ? countries[name] : -1; }
    void RequestPlayerProfile(std::string const& name, int mask) override
    {
        log.push_back("profile " + name + " " + std::to_string(mask));
    }
    void CancelPlayerProfileRequest() override { log.push_back("cancel profile"); }
    void SendProfilePart(char const* key) override { log.push_back(std::string("send ") + key); }
    int GetPlayersOnline() override { return playersOnline; }
    int GetMessageCount() override { return messages; }
    std::vector<std::string> GetNewsItems() override { return news; }
    void RequestLeaderboard(bool around) override { log.push_back(around ? "ranks around" : "ranks page"); }
    std::vector<online::VNQuorixGravlinLeaderboard::Entry> GetLeaderboard() override { return leaderboard; }

    // Places "; " between entries only, so "timer 0" and "hide armory" become "timer 0; hide
    // armory", and an empty log gives an empty string.
    std::string Joined() const
    {
        std::string out;
        for (auto const& l : log)
            out += (out.empty() ? "" : "; ") + l;
        return out;
    }

private:
    bool Valid(int c) const { return c >= 0 && c < static_cast<int>(chapters.size()); }
    // Shared by the calls that need a part of the game to be there: the line is written only when
    // it is present, and the caller gets the same flag back.
    bool Record(bool present, char const* what)
    {
        if (present)
            log.push_back(what);
        return present;
    }
};

// An argument of an assembled call: a literal, or a script variable (arrays made beforehand).
struct Arg {
    // Decides which of the other two fields is used: the name when it is true, the literal item
    // when it is false.
    bool variable = false;
    std::string name;
    swfwriter::PushItem item = swfwriter::PushItem::undefined();
};
// Numbers are pushed as 64-bit floating point, whole ones included, so N(12) reaches the native as
// 12.0 and not as an integer item.
inline Arg N(double d)
{
    return {false, {}, swfwriter::PushItem::number64(d)};
}
inline Arg S(std::string s)
{
    return {false, {}, swfwriter::PushItem::string(std::move(s))};
}
inline Arg B(bool b)
{
    return {false, {}, swfwriter::PushItem::boolean(b)};
}
// Names a script variable that CallScript creates before the call. Natives that fill arrays get
// one of these for each array. The item stays undefined and is not pushed.
inline Arg V(std::string name)
{
    return {true, std::move(name), swfwriter::PushItem::undefined()};
}

// Base for the native tests. Each test gets its own save folder, services and settings, so nothing
// carries over except what is global, which TearDown resets.
class NativeFixture : public vectatest::BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        settings = std::make_unique<GameSettings>(dir.Path() + "/");
        services.settings = settings.get();
        SetNativeServices(&services);
        // Registers all four sets so that each native can be called by name. A test about a single
        // set has to clear the map first.
        RegisterNatives(kNativeSetCommon | kNativeSetMainMenu | kNativeSetSinglePlayer | kNativeSetMultiplayer);
    }
    // Undoes SetUp in reverse. The services go first because they hold a plain pointer to the
    // settings, which would be left dangling but reachable for as long as they stayed installed.
    void TearDown() override
    {
        SetNativeServices(nullptr);
        settings.reset();
        BuiltinFixture::TearDown();
    }

    // r = name(args...), after making the named variables empty arrays (or objects, for "obj*").
    vecta::ASValue CallScript(std::string const& name, std::vector<Arg> const& args)
    {
        using A = swfwriter::As2Assembler;
        // Assembles one script in two parts: first the variables named in the arguments are
        // created, then the call is made and its result stored in "r". For NativeCursor(1, "hi")
        // the pushes of the second part are "r", "hi", 1, 2, "NativeCursor".
        A a;
        for (Arg const& arg : args) {
            if (!arg.variable)
                continue;
            a.pushString(arg.name).pushInt(0);
            // rfind with position 0 tests whether the name begins with "obj". The 0 pushed before
            // is the number of elements, so the array or object starts out empty.
            a.op(arg.name.rfind("obj", 0) == 0 ? A::kInitObject : A::kInitArray).op(A::kSetVariable);
        }
        // Pushed before the arguments so that it lies beneath them. After the call the stack holds
        // "r" and the result, which is just what the final kSetVariable takes.
        a.pushString("r");
        // Arguments go on in reverse, because the call takes the first argument from the top of
        // the stack. In forward order the native would receive them swapped.
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->variable)
                a.pushString(it->name).op(A::kGetVariable);
            else
                a.push({it->item});
        }
        // The argument count and then the function name go on last, since the call takes the name
        // first and the count second. The count is the real number of arguments, which lets the
        // tests make calls with too few or too many.
        a.pushInt(static_cast<int>(args.size())).pushString(name).op(A::kCallFunction).op(A::kSetVariable);
        run(a);
        return member("r");
    }
    // Undefined gets its own word so that it differs from an empty string. A script string that
    // reads "undefined" would look the same.
    std::string Result(vecta::ASValue const& v) { return v.isUndefined() ? "undefined" : text(v); }
    // A member of an object result as text; "missing" when it has none.
    std::string Field(vecta::ASValue const& o, char const* name)
    {
        vecta::ASValue v;
        // "missing" means the value is no object or lacks the member, while a member that exists
        // but holds no value reads "undefined".
        if (!o.isObject() || !o.toObject()->getMember(name, &v))
            return "missing";
        return Result(v);
    }
    // Looks only at whether the file exists, so it stays true after the first save. Call
    // ForgetSave in between to see whether a later call saves again.
    bool Saved() const { return std::filesystem::exists(settings->getDefaultSaveFile()); }
    void ForgetSave() { std::filesystem::remove(settings->getDefaultSaveFile()); }

    // Declared first so that it is destroyed last: the settings that use the folder are gone
    // before the folder is.
    vntest::TempDir dir;
    FakeServices services;
    std::unique_ptr<GameSettings> settings;
};

} // namespace nativetest
