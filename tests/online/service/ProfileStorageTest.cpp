// The online profile storage against the project's own player service: parts uploaded last in
// first out, the login download that repairs what the service lacks, another player's parts by
// name, retries after a stalled service and the final failure, and a part not at its latest
// version refused before anything is sent.
#include "online/net/CIPhoneSocket.h"
#include "online/port/QRApi.h"
#include "online/service/VNQuorixLogin.h"
#include "online/service/VNQuorixOnlineProfile.h"
#include "online/service/VNQuorixSereverConfig.h"
#include "ServiceTestKit.h"
#include "support/TempDir.h"
#include "vntools/PlayerService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace online;

namespace {

using vntools::PlayerService;
using Bytes = std::vector<unsigned char>;

int K(char const* letters)
{
    // Callers write part names as text, and the storage works with the packed int this returns,
    // such as 0x6C696670 for "pfil".
    return VNQuorixOnlineProfile::Key(letters);
}

// A profile of parts held as bytes: a version byte (10 is current) and a body.
struct TestProfile : VNQuorixProfileParts {
    // A key can be present here and still be missing from valid: InvalidateProfilePart leaves a
    // default part in this map while taking the key out of the set.
    std::map<int, Bytes> parts;
    std::set<int> valid;
    // Keys in the order the storage reports them saved, which is how the tests see the upload
    // order.
    std::vector<int> saved;
    int matchDates[5] = {};
    int onlineDateUpdates = 0;

    // The twelve keys that make a whole profile. IsProfileValid compares its count with this list,
    // so a key added here must also be made valid by a load or a repair.
    static std::vector<int> AllKeys()
    {
        std::vector<int> keys;
        for (char const* k : {"pfil", "msts", "psts", "pst2", "stor", "armo", "hhds", "hdt1", "hdt2", "hdt3", "hdt4", "hdt5"})
            keys.push_back(K(k));
        return keys;
    }
    void Fill(unsigned char seed)
    {
        // The third byte is the low byte of the key, which is its first letter: Fill(7) gives
        // "pfil" the bytes 10, 7, 0x70, 0, 255. The 0 and 255 show whether binary data survives
        // the trip, since text handling would stop at the zero.
        for (int key : AllKeys()) {
            parts[key] = Bytes{10, seed, static_cast<unsigned char>(key & 0xFF), 0, 255};
            valid.insert(key);
        }
    }
    bool IsProfilePartValid(int key) const override { return valid.count(key) != 0; }
    bool IsProfilePartLatestVersion(int key) const override { return IsProfilePartUpToDate(key); }
    bool IsProfilePartUpToDate(int key) const override
    {
        // A missing or empty part counts as out of date. Version 9 fails and 10 passes, and
        // IsProfilePartLatestVersion gives the same answer because it calls this method.
        auto const p = parts.find(key);
        return p != parts.end() && !p->second.empty() && p->second[0] >= 10;
    }
    int Serialize(unsigned char* buffer, int size, int key) const override
    {
        // Answers the number of bytes written, or 0 with the buffer untouched when the part is
        // missing or does not fit.
        auto const p = parts.find(key);
        if (p == parts.end() || static_cast<int>(p->second.size()) > size)
            return 0;
        std::copy(p->second.begin(), p->second.end(), buffer);
        return static_cast<int>(p->second.size());
    }
    bool Deserialize(unsigned char const* bytes, int length, int key) override
    {
        // A refused part leaves both the map and the valid set as they were. The version byte is
        // not looked at here, so an old part is accepted and marked valid.
        if (!bytes || length < 1 || length > 400)
            return false;
        parts[key] = Bytes(bytes, bytes + length);
        valid.insert(key);
        return true;
    }
    void InvalidateProfilePart(int key) override
    {
        // The lone version byte keeps the part up to date and serializable, so it can still go up
        // as a default part although it is no longer valid.
        parts[key] = Bytes{10};
        valid.erase(key);
    }
    void ValidateProfilePart(int key) override { valid.insert(key); }
    void OnPlayerProfilePartSavedSuccessfully(int key) override { saved.push_back(key); }
    void UpdateLastOnlineDate() override { ++onlineDateUpdates; }
    bool IsProfileValid() const override { return valid.size() == AllKeys().size(); }
    int GetMatchDate(int slot) const override { return matchDates[slot]; }
    void Invalidate() override
    {
        // Unlike InvalidateProfilePart, this leaves no default bytes behind, so Serialize answers
        // 0 for every key afterwards.
        parts.clear();
        valid.clear();
    }
};

// Plays the game's side of the storage: it hands out the profiles and the user id, and counts or
// lists the callbacks so that a test can check them afterwards.
struct Host : VNQuorixOnlineProfileHost {
    TestProfile own;
    std::string uid;
    bool synchronizer = false;
    int scoreUploads = 0;
    std::vector<int> errors;
    int completed = 0;
    int unlocks = 0;
    VNQuorixProfileParts* GetOwnProfile() override { return &own; }
    std::unique_ptr<VNQuorixProfileParts> CreateProfile() override { return std::make_unique<TestProfile>(); }
    // The pointer goes into uid itself, so a test sets uid before giving the host to a storage and
    // leaves it alone from then on.
    char const* GetOwnUserId() override { return uid.c_str(); }
    bool HasWorldSynchronizer() override { return synchronizer; }
    void ScoreUploadSuccess() override { ++scoreUploads; }
    void OnMPNetworkError(int code) override { errors.push_back(code); }
    void CompleteLogin() override { ++completed; }
    void UnlockFreeItems() override { ++unlocks; }
};


struct ProfileStorage : ::testing::Test {
    vntest::TempDir dir;
    std::unique_ptr<PlayerService> service;

    void SetUp() override
    {
        servicetest::UseLoopbackService();
    }
    void TearDown() override
    {
        service.reset();
        // The port and the server configuration are static and outlive a test, so they are put
        // back for the next one.
        VNQuorixHttp::SetServicePort(80);
        VNQuorixSereverConfig::Reset();
    }
    void StartService(PlayerService::Mode mode = PlayerService::Mode::Normal)
    {
        // The running service is destroyed before another opens the same players.db. Because the
        // file stays, accounts made under one mode still exist after a restart in another.
        service.reset();
        service = servicetest::StartPlayerService(dir / "players.db", mode);
        // A failed assertion leaves this helper but not the calling test, which carries on with a
        // null service.
        ASSERT_NE(service, nullptr);
    }
    // Logs a new player in and answers the user id.
    static std::string LogIn(char const* name)
    {
        VNQuorixLogin login;
        servicetest::Recorder o;
        login.RegisterObserver(&o);
        // Registration has to finish before the login is sent, as the login needs the account. An
        // empty answer means the login failed.
        login.sendRegister(name, "pw", "e@example.invalid", "FR", false, nullptr, false, nullptr, true);
        Wait(login);
        login.SendLogin(name, "pw", nullptr, 1, nullptr, "EN", true, nullptr);
        Wait(login);
        return login.IsLoggedIn() ? login.GetUID() : "";
    }
    static void Wait(VNQuorixLogin& c) { servicetest::FinishRequest(c); }
    // Frames of 1 ms until the storage is idle (bounded by real time).
    static void Finish(VNQuorixOnlineProfile& p)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (p.IsBusy() && std::chrono::steady_clock::now() < deadline) {
            // The storage is told of 1 ms per frame, while the 30 second limit runs on the real
            // clock and stops a hung request from blocking the test run.
            p.Update(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(p.IsBusy());
    }
};


} // namespace

namespace {

TEST_F(ProfileStorage, PartsGoUpAndTheLoginDownloadRepairsWhatIsMissing)
{
    StartService();
    Host amy;
    amy.uid = LogIn("amy");
    ASSERT_FALSE(amy.uid.empty());
    amy.own.Fill(7);
    amy.synchronizer = true;
    VNQuorixOnlineProfile storage(amy);
    storage.SetUID(amy.uid.c_str());
    // Sent as pfil, psts, msts and reported saved as msts, psts, pfil: the last key given goes
    // first.
    int const keys[] = {K("pfil"), K("psts"), K("msts")};
    storage.SendProfileData(keys, 3);
    Finish(storage);
    EXPECT_EQ(amy.own.saved, (std::vector<int>{K("msts"), K("psts"), K("pfil")}));
    EXPECT_EQ(amy.scoreUploads, 1);
    EXPECT_TRUE(amy.errors.empty());

    // A fresh start: what the service holds comes down, the rest goes up as default parts.
    Host again;
    // Only the user id is carried over. The profile of this host starts empty, so parts found in
    // it later came from the service or from the repair.
    again.uid = amy.uid;
    VNQuorixOnlineProfile login(again);
    login.SetUID(again.uid.c_str());
    login.GetMyProfileData();
    EXPECT_TRUE(login.IsLoadingOwnProfile());
    Finish(login);
    EXPECT_EQ(again.completed, 1);
    EXPECT_TRUE(again.errors.empty());
    EXPECT_EQ(again.own.parts[K("pfil")], amy.own.parts[K("pfil")]);
    EXPECT_EQ(again.own.parts[K("msts")], amy.own.parts[K("msts")]);
    EXPECT_EQ(again.own.parts[K("psts")], amy.own.parts[K("psts")]);
    EXPECT_EQ(again.own.onlineDateUpdates, 1);
    EXPECT_EQ(again.unlocks, 1); // "stor" was missing
    // Nine of the twelve parts were never uploaded, yet four are saved here. The five "hdt" parts
    // become valid without a save notice, which is why the whole profile still passes the next
    // check.
    EXPECT_EQ(again.own.saved, (std::vector<int>{K("pst2"), K("stor"), K("armo"), K("hhds")}));
    EXPECT_TRUE(again.own.IsProfileValid());

    // Another player reads Amy's parts by her name into the storage's own profile.
    Host bob;
    bob.uid = LogIn("bob");
    VNQuorixOnlineProfile reader(bob);
    reader.SetUID(bob.uid.c_str());
    int const wanted[] = {K("pfil"), K("msts")};
    reader.GetProfileDataFromUsername(wanted, 2, "amy");
    Finish(reader);
    EXPECT_STREQ(reader.GetTargetUserId(), amy.uid.c_str());
    // The storage hands back the interface, and the cast reaches the bytes because
    // Host::CreateProfile makes a TestProfile.
    auto* downloaded = dynamic_cast<TestProfile*>(reader.GetDownloadedProfile());
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->parts[K("pfil")], amy.own.parts[K("pfil")]);
    EXPECT_EQ(downloaded->parts[K("msts")], amy.own.parts[K("msts")]);
    // Reading another player must not touch the reader's own profile, which was never filled.
    EXPECT_TRUE(bob.own.parts.empty());
}

TEST_F(ProfileStorage, AStalledServiceIsAskedTwiceMoreThenTheGameIsTold)
{
    StartService();
    Host amy;
    amy.uid = LogIn("amy");
    amy.own.Fill(3);
    // The stalling service starts only after the login, which needs real answers.
    StartService(PlayerService::Mode::Stall);
    VNQuorixOnlineProfile storage(amy);
    storage.SetUID(amy.uid.c_str());
    storage.SendProfileData(K("armo"));
    // Frames of 5001 ms: a request waits two frames, then it is sent again.
    for (int frame = 0; frame < 20 && storage.IsBusy(); ++frame) {
        // Checked before each frame, so the error may come only in the update that also makes the
        // storage idle, not after an earlier attempt.
        EXPECT_TRUE(amy.errors.empty());
        storage.Update(5001);
    }
    EXPECT_FALSE(storage.IsBusy());
    EXPECT_EQ(amy.errors, std::vector<int>{-984});
    EXPECT_TRUE(amy.own.saved.empty());
}

TEST_F(ProfileStorage, APartNotAtItsLatestVersionIsRefusedWithoutRetries)
{
    Host amy;
    amy.uid = "5";
    amy.own.Fill(1);
    // The part stays in the valid set, so its version byte, 9 against the current 10, is the one
    // thing wrong with it.
    amy.own.parts[K("stor")][0] = 9;
    VNQuorixOnlineProfile storage(amy);
    storage.SendProfileData(K("stor"));
    // No service was started and no Update is run: the refusal has to happen inside
    // SendProfileData itself.
    EXPECT_FALSE(storage.IsBusy());
    EXPECT_EQ(amy.errors, std::vector<int>{-981});
}

TEST_F(ProfileStorage, KeysAreFourLettersInMemoryOrder)
{
    // The first letter sits in the lowest byte: 'p' 0x70, 'f' 0x66, 'i' 0x69, 'l' 0x6C. Stored in
    // little-endian order, the bytes read "pfil".
    EXPECT_EQ(K("pfil"), 0x6C696670);
    EXPECT_EQ(VNQuorixOnlineProfile::KeyText(0x6C696670), "pfil");
}

} // namespace
