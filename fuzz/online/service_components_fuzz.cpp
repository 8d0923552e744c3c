// Player-service reply payloads from arbitrary bytes, read by the login, account, message, game
// leaderboard and profile storage components as success and as error replies of every function they read. The
// first byte picks the function; nothing is sent (no component is updated).
#include "online/service/VNQuorixGravlinLeaderboard.h"
#include "online/service/VNQuorixLogin.h"
#include "online/service/VNQuorixMessage.h"
#include "online/service/VNQuorixOnlineProfile.h"
#include "online/service/VNQuorixUser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace online;

namespace {

struct Parts : VNQuorixProfileParts {
    std::map<int, std::vector<unsigned char>> parts;
    bool IsProfilePartValid(int key) const override { return parts.count(key) != 0; }
    bool IsProfilePartLatestVersion(int) const override { return true; }
    bool IsProfilePartUpToDate(int key) const override
    {
        auto const p = parts.find(key);
        return p != parts.end() && !p->second.empty() && p->second[0] >= 10;
    }
    int Serialize(unsigned char* buffer, int size, int) const override
    {
        if (size < 2)
            return 0;
        buffer[0] = 10;
        buffer[1] = 1;
        return 2;
    }
    bool Deserialize(unsigned char const* bytes, int length, int key) override
    {
        if (!bytes || length < 1 || length > 4096)
            return false;
        parts[key].assign(bytes, bytes + length);
        return true;
    }
    void InvalidateProfilePart(int key) override { parts.erase(key); }
    void ValidateProfilePart(int key) override { parts[key].assign(1, 10); }
    void OnPlayerProfilePartSavedSuccessfully(int) override {}
    void UpdateLastOnlineDate() override {}
    bool IsProfileValid() const override { return parts.size() >= 12; }
    int GetMatchDate(int) const override { return 0; }
    void Invalidate() override { parts.clear(); }
};

struct Host : VNQuorixOnlineProfileHost {
    Parts own;
    VNQuorixProfileParts* GetOwnProfile() override { return &own; }
    std::unique_ptr<VNQuorixProfileParts> CreateProfile() override { return std::make_unique<Parts>(); }
    char const* GetOwnUserId() override { return "7"; }
    bool HasWorldSynchronizer() override { return false; }
    void ScoreUploadSuccess() override {}
    void OnMPNetworkError(int) override {}
    void CompleteLogin() override {}
    void UnlockFreeItems() override {}
};

struct BoardHost : VNQuorixGameLeaderboardHost {
    int queued = 0;
    void RefreshLeaderboardMenu() override {}
    void RefreshPlayerStats() override {}
    void ScoreUploadSuccess() override {}
    bool IsAvatarListSet(int) override { return false; }
    void InitAvatarsList(int, int) override {}
    void ClearAvatarList(int) override {}
    int GetAvatarRequestCount() override { return queued; }
    void LoadAvatar(int, char const* name) override
    {
        if (std::strlen(name) > 31)
            std::abort();
        ++queued;
    }
};

int const kLogin[] = {15, 16, 17, 83, 95, 11, 107};
int const kUser[] = {81, 64, 67, 69, 65, 63, 70, 101, 103, 58, 53, 84, 90, 88, 204, 89, 205, 99, 98, 116, 217};
int const kMessage[] = {74, 75, 92, 76, 93, 91, 77};

template <class C>
void Read(C& c, std::string const& payload, int functionId, bool success)
{
    std::string copy = payload;
    c.StartResponseParser(copy.data(), static_cast<int>(copy.size()));
    if (success)
        c.OnUpdateSuccess(functionId);
    else
        c.OnUpdateFailure(functionId);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    unsigned const pick = data[0];
    std::string const payload(reinterpret_cast<char const*>(data + 1), size - 1);
    bool const success = (pick & 0x80) == 0;
    {
        VNQuorixLogin login;
        Read(login, payload, kLogin[pick % (sizeof kLogin / sizeof kLogin[0])], success);
        for (int i = -1; i <= login.getProductListCount(); ++i)
            if (login.getProductName(i) && std::strlen(login.getProductName(i)) > 255)
                std::abort();
    }
    {
        VNQuorixUser user;
        user.sendGetTrophyIcon(1, static_cast<int>(pick % 3));
        Read(user, payload, kUser[pick % (sizeof kUser / sizeof kUser[0])], success);
        if (std::strlen(user.getUserName()) > 15 || std::strlen(user.getOtherUserName()) > 15)
            std::abort();
        for (int i = -1; i <= user.getAvatarCount(); ++i)
            (void)user.getAvatarKey(i);
    }
    {
        VNQuorixMessage message;
        Read(message, payload, kMessage[pick % (sizeof kMessage / sizeof kMessage[0])], success);
        for (int i = -1; i <= message.getMsgListCount(); ++i) {
            std::unique_ptr<char[]> name(message.getMsgDesUserName(i, static_cast<int>(pick % 4)));
            if (name && std::strlen(name.get()) > 15)
                std::abort();
        }
    }
    {
        BoardHost host;
        VNQuorixGravlinLeaderboard board(host);
        Read(board, payload, (pick & 1) ? 613 : 612, success);
        // Updates only while nothing is to be sent: the fuzzer makes no traffic.
        for (int frame = 0; frame < 64 && !board.IsAvatarDownloadDone() && !board.IsPending(); ++frame) {
            host.queued = 0;
            board.Update();
        }
    }
    {
        Host host;
        VNQuorixOnlineProfile storage(host);
        storage.SetUID("7");
        if (pick & 1)
            storage.GetMyProfileData();
        else
            storage.GetProfileData(VNQuorixOnlineProfile::Key("pfil"), "9");
        Read(storage, payload, (pick & 2) ? 615 : 614, success);
        Read(storage, payload, 58, true);
    }
    return 0;
}
