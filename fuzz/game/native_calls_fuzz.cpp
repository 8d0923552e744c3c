// Calls every registered native of the menus with arbitrary argument lists: each input step
// picks a native of the table and an argument count (0 to 12), then a kind and a value byte per
// argument (numbers with NaN, infinities and huge values, switch names and long texts,
// booleans, undefined, null, arrays and objects). The game behind the natives is a small
// campaign of three chapters with settings saved in a temporary folder, a match of three
// players in two teams, two hosts on the local network, online rooms, friends and a
// leaderboard. Nothing may fault, read out of range or write outside the arrays passed.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteCursor.h"
#include "Data/GameSettings.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeTable.h"
#include "vecta/core/Allocator.h"
#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/Player.h"

namespace {

// Each input plays as up to 64 native calls. A call's arguments are built by makeArg and pushed on
// one environment's stack, and the natives reach the game through the object given to
// SetNativeServices. CampaignServices is that object: it answers with fixed values, many of them
// extreme, such as all bits set, the largest int or a refused look-up. Settings and services
// outlive the script player, which in turn must be gone before the allocator closes.
class CampaignServices : public NativeServices {
public:
    GameSettings* settings = nullptr;
    GameSettings* GetSettings() override { return settings; }
    // Only ids divisible by three have a text, so natives meet a null text as well as one with
    // placeholders.
    char const* GetText(int id) override { return id % 3 == 0 ? "Version %v (%r)" : nullptr; }
    bool GetGyroAngles(float current[3], float reference[3]) override
    {
        for (int i = 0; i < 3; ++i) {
            current[i] = 7.0f * static_cast<float>(i);
            reference[i] = -1.0f;
        }
        return true;
    }
    bool HasPostEffectCapability() override { return true; }
    bool HasPostEffects() override { return true; }
    int GetChapterCount() override { return 3; }
    int GetSectionCount(int c) override { return c == 0 ? 2 : 1; }
    std::string GetChapterLabel(int c) override { return "L" + std::to_string(c); }
    // Chapters 0 and 2 give ids 0 and 6, which GetText answers with a text; chapter 1 gives -1,
    // and the sub names 1, 4 and 7 all lead to null.
    int GetNameOfChapter(int c) override { return c == 1 ? -1 : c * 3; }
    int GetSubNameOfChapter(int c) override { return c * 3 + 1; }
    // Ids 0, 1 and 2 give chapter and section (0,0), (0,1) and (1,0). Id 3 works out as (1,1) but
    // is refused, since GetSectionCount gives chapter 1 a single section; from 4 on both outputs
    // are -1.
    bool GetIndexesForWorld(int id, int& chapter, int& section) override
    {
        chapter = id < 4 ? id / 2 : -1;
        section = id < 4 ? id % 2 : -1;
        return id < 4 && !(chapter == 1 && section == 1);
    }
    int GetResourceCount() override { return 6; }
    char const* GetResourceName(int id) override
    {
        char const* const names[] = {"a_lvl", "b_lvl", "c_lvl", "menu", "lvl", "x_lvl"};
        return id >= 0 && id < 6 ? names[id] : nullptr;
    }

    // A match of three players, two teams.
    WorldSynchronizer::MatchResult result;
    WorldSynchronizer::PlayerInfo infos[3] = {};
    WorldSynchronizer::MatchState states[3];
    CampaignServices()
    {
        result.teamCount = 2;
        result.teams[0] = {1, 2, 30};
        result.teams[1] = {0, 1, 4};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(infos[i].name, sizeof infos[i].name, "Player%d", i);
            infos[i].bits = 0xFFFFFFFFu;
            states[i].Reset();
            states[i].a = 0xFFFFFFFFu;
            states[i].SetTeam(i == 2 ? 0 : 1);
            // Players 0 and 1 are in team 1 and point at teams[0]; player 2 is in team 0 and
            // points at teams[1]. These pointers lead into this very object, so a copy of it would
            // still refer to the original's arrays.
            result.players[i] = {&infos[i], &states[i], &result.teams[i == 2 ? 1 : 0], static_cast<std::uint32_t>(i)};
        }
        result.playerCount = 3;
        result.localPlace = 2;
        leaderboard.resize(2);
        leaderboard[0].name = std::string(40, 'n');
        leaderboard[0].kills = -5;
        leaderboard[0].lifetimeExperience = 2147483647;
        leaderboard[0].veteranRank = 15;
        leaderboard[1].country = "ZZZ";
        // The lowest int is written as a subtraction because 2147483648 does not fit an int before
        // the minus is applied.
        leaderboard[1].deaths = -2147483647 - 1;
    }
    std::vector<online::VNQuorixGravlinLeaderboard::Entry> leaderboard;
    WorldSynchronizer::MatchResult const* GetMatchResult() override { return &result; }
    bool HasMatch() override { return true; }
    bool IsMatchFinished() override { return true; }
    bool IsOnline() override { return true; }
    int GetMatchTimeRemaining() override { return 2147483647; }
    int GetOpponentTeam() override { return 1; }
    bool GetMatchUnlocks(NativeMatchUnlocks& u) override
    {
        u.grenades = u.weapons = u.attachments = u.skills = 0xFFFFFFFFu;
        u.titles = u.backgrounds = u.pictures = u.sounds = ~std::uint64_t(0);
        u.veteran = true;
        u.veteranRank = 99;
        return true;
    }
    bool HasLink() override { return true; }
    int GetLinkDeviceCount() override { return 25; }
    bool GetLinkDevice(int slot, NativeLinkDevice& d) override
    {
        // Slots 1, 4, 7 and so on fail with d left as it was, so a caller counting to 25 meets
        // gaps in the list.
        if (slot % 3 == 1)
            return false;
        d.address = slot * 7919 - 100;
        // Against the fixed 55000 of NowMs, even slots were heard 5000 ms ago and odd ones 55000
        // ms ago.
        d.lastReceive = slot % 2 ? 0 : 50000;
        d.name = std::string(static_cast<std::size_t>(slot), 'h');
        d.settings.SetPlayerCount(slot % 16);
        d.settings.SetGameMode(slot % 16);
        return true;
    }
    unsigned NowMs() override { return 55000; }
    bool HasLobbyList() override { return true; }
    bool CanListLobbies() override { return true; }
    bool GetLobby(int i, std::string& name, std::string& text) override
    {
        name = "Room" + std::to_string(i);
        text = i % 2 ? "1|2|3|4|5|6|7|8|9|10|11|12" : "garbage|||";
        return i != 3;
    }
    int GetLobbyIndex(std::string const& name) override { return name.empty() ? -1 : 2; }
    bool HasFriendsList() override { return true; }
    int GetFriendCount() override { return 3; }
    bool GetFriend(int i, NativeFriend& f) override
    {
        // Friend 0 has an empty name and friend 2 one of 60 characters.
        f.name = i == 1 ? "player1" : std::string(static_cast<std::size_t>(i) * 30, 'f');
        f.state = i + 1;
        f.currentGame = std::string(300, '%');
        return true;
    }
    bool SendFriendRequest(std::string const&) override { return true; }
    std::vector<std::string> GetNewsItems() override { return {std::string(900, 'n'), "[KILLS]|[", std::string(200, '[')}; }
    std::vector<online::VNQuorixGravlinLeaderboard::Entry> GetLeaderboard() override { return leaderboard; }
    int GetCurrentLanguage() override { return 6; }
};

// makeArg takes the count from the array, so a text can be added freely, but that changes which
// text a value byte picks and saved inputs then replay differently.
char const* const kTexts[] = {"",        "GodMode", "AllLevels", "UnlockAll", "BloomEffect", "godmode", "on",
                              "toggle",  "off",     "DebugInfo", "StatsX50",  "vnlive",      "%v%r%v%r",
                              "lan",     "alpha01", "Weapons",   "KilledEvent", "GameEventReady", "Perks"};

// Takes two bytes whatever the kind, so changing one argument's kind does not shift the bytes of
// those after it. Kind 11 with value 255, for example, is case 3 and gives a text of 1020
// characters.
vecta::ASValue makeArg(vecta::Player* player, fuzzsupport::ByteCursor& r)
{
    uint8_t kind = r.next();
    uint8_t v = r.next();
    switch (kind % 8) {
    case 0:
        return vecta::ASValue(static_cast<double>(static_cast<int8_t>(v)));
    case 1: {
        // 2147483648 and -2147483649 are the first whole numbers beyond a 32-bit int at either
        // end.
        double const special[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 2147483648.0, -2147483649.0, 0.5};
        return vecta::ASValue(special[v % 8]);
    }
    case 2:
        return vecta::ASValue(kTexts[v % (sizeof kTexts / sizeof kTexts[0])]);
    case 3:
        return vecta::ASValue(std::string(static_cast<size_t>(v) * 4, 'x').c_str());
    case 4:
        return vecta::ASValue((v & 1) != 0);
    case 5:
        return v & 1 ? vecta::ASValue() : vecta::ASValue::null();
    case 6:
        return vecta::ASValue(vecta::create<vecta::ASArray>(player));
    default:
        return vecta::ASValue(vecta::create<vecta::ASObject>(player));
    }
}

// Makes the folder on the first call and returns the same one for the rest of the process. If
// mkdtemp fails, the path names a missing folder, and nothing is registered for removal.
std::string saveFolder()
{
    static std::string folder;
    if (folder.empty()) {
        char path[] = "/tmp/native_calls_fuzzXXXXXX";
        char* made = mkdtemp(path);
        folder = made ? std::string(made) + "/" : std::string("/nonexistent/");
        // The handler is registered after folder is constructed, so it runs before that string is
        // destroyed and can still read it.
        if (made)
            std::atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::size_t count = 0;
    NativeEntry const* table = GetNativeTable(count);
    GameSettings settings(saveFolder());
    CampaignServices services;
    services.settings = &settings;
    SetNativeServices(&services);
    vecta::initMemoryAllocator();
    {
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::ASEnvironment* env = vecta::create<vecta::ASEnvironment>(player.get_ptr());
        fuzzsupport::ByteCursor r{data, size};
        for (int step = 0; r.more() && step < 64; ++step) {
            // A step takes three values here, for the native, the all-levels flag and the argument
            // count, then two per argument.
            NativeEntry const& native = table[r.next() % count];
            settings.m_allLevels = (r.next() & 1) != 0;
            int nargs = r.next() % 13;
            std::vector<vecta::ASValue> args;
            for (int i = 0; i < nargs; ++i)
                args.push_back(makeArg(player.get_ptr(), r));
            // Noted before the pushes, so that the stack returns to this size whatever the native
            // leaves on it.
            int stackSize = env->getStackSize();
            // Pushed last to first, which puts argument 0 on top, at the index passed in the call.
            // With three arguments on an empty stack, argument 0 is at index 2 and argument 2 at
            // index 0.
            for (auto it = args.rbegin(); it != args.rend(); ++it)
                env->push(*it);
            vecta::ASValue result;
            vecta::ASValue thisValue = vecta::ASValue::null();
            vecta::FunctionCall call{&result, nullptr, thisValue, env, nargs, env->getStackSize() - 1, native.name};
            native.fn(call);
            env->setStackSize(stackSize);
        }
        // The environment was made with the raw player pointer, so it goes while the player still
        // exists. Clearing the smart pointer then drops this function's hold on the player before
        // the allocator closes.
        vecta::destroy(env);
        player->collect();
        player = nullptr;
    }
    vecta::clearStandardMethodMap();
    vecta::closeMemoryAllocator();
    // services is a local, so the registered pointer would dangle after the return.
    SetNativeServices(nullptr);
    return 0;
}
