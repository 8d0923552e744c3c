// Avatar lists and their request queue, driven by a scripted user component: queueing rules,
// one request at a time, the player without a picture, the 15 second abandonment, texture names
// the menus ask for, and base64 decoding.
#include "Profiles/AvatarsManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using lumora::video::ITexture;
using lumora::video::STextureDesc;

// A texture that never reaches a device: only its identity matters here.
class StubTexture : public ITexture {
public:
    explicit StubTexture(char const* name) : ITexture(name, nullptr, STextureDesc()) {}

protected:
    bool bindImpl(unsigned, unsigned) override { return false; }
    bool unbindImpl(unsigned, unsigned) override { return false; }
    void* mapImpl(unsigned char, lumora::video::E_TEXTURE_CUBE_MAP_FACE, unsigned char) override { return nullptr; }
    void unmapImpl() const override {}
    void* getMappedPtr() const override { return nullptr; }
    void generateMipmapsImpl() override {}
};

// Both the script and the record of a test. The test sets ready, reference, otherUser and data
// before it plays an answer, and the two Send methods only log what the manager asked for. Nothing
// answers by itself, so a test has to call OnRequestSuccess or OnRequestFailure on the manager.
struct ScriptedHost : AvatarsHost {
    bool ready = true;
    std::vector<std::string> infoRequests;
    std::vector<std::string> downloads;
    std::string reference;
    std::string otherUser;
    std::string data;
    std::vector<std::string> notified; // path/method/name
    std::vector<std::string> loaded;   // texture names
    // Starts as a non-empty text, so that a clear and a new picture both leave a visible change.
    std::string cached = "old";
    bool cacheCleared = false;
    Texture defaultTexture{new StubTexture("avatar_default")};

    bool IsServiceReady() const override { return ready; }
    void SendGetUserAvatar(char const* name) override { infoRequests.emplace_back(name); }
    void SendDownloadUserAvatar(char const* ref) override { downloads.emplace_back(ref); }
    char const* AvatarReference() const override { return reference.c_str(); }
    char const* OtherUserName() const override { return otherUser.c_str(); }
    char const* UserAvatarData() const override { return data.c_str(); }
    void SetCachedAvatar(char const* d) override
    {
        // Null means clear. It is stored as "" because a std::string can't be built from a null
        // pointer. The flag tells of the latest call alone: a picture cached afterwards sets it
        // back to false.
        cacheCleared = d == nullptr;
        cached = d ? d : "";
    }
    // The size is compared first so that memcmp never reads past a buffer shorter than three
    // bytes. A null result tells the caller that the bytes are no picture.
    Texture LoadTexture(char const* name, unsigned char const* bytes, int size, Texture const&) override
    {
        // "Images" here are texts beginning with "IMG".
        if (size < 3 || std::memcmp(bytes, "IMG", 3) != 0)
            return nullptr;
        // Logged after the image check, so a refused picture leaves no name here.
        loaded.emplace_back(name);
        return Texture(new StubTexture(name));
    }
    Texture DefaultTexture() override { return defaultTexture; }
    void NotifyMenu(char const* path, char const* method, char const* name) override
    {
        notified.push_back(std::string(path) + "/" + method + "/" + name);
    }
};

struct AvatarsTest : ::testing::Test {
    ScriptedHost host;
    AvatarsManager manager{host};
    void SetUp() override { manager.Init(); }

    // One full request with a picture: "x" then base64 of "IMG!".
    void Answer(char const* name, bool withPicture)
    {
        // This update sends the queued name, so it has to run before the answer. OnRequestSuccess
        // carries just a number; the name and the reference are read back through the host and
        // must be set before the call.
        manager.Update(16);
        host.otherUser = name;
        host.reference = withPicture ? "ref1" : "";
        manager.OnRequestSuccess(70);
        manager.Update(16);
        if (withPicture) {
            // After the leading "x", "SU1H" decodes to the three bytes "IMG" and "IQ==" to the
            // single byte "!". The four bytes begin with "IMG", so LoadTexture accepts them.
            host.data = "xSU1HIQ==";
            manager.OnRequestSuccess(101);
            manager.Update(16);
        }
    }
};

TEST_F(AvatarsTest, QueueRefusesDuplicatesAndHoldsNineteen)
{
    manager.LoadAvatar(AvatarsManager::kFriends, "Bob");
    // The name alone decides: Bob is refused here although this request is for another list.
    manager.LoadAvatar(AvatarsManager::kLeaderboard, "Bob");
    manager.LoadAvatar(AvatarsManager::kFriends, "");
    manager.LoadAvatar(AvatarsManager::kFriends, nullptr);
    manager.LoadAvatar(7, "Eve");
    EXPECT_EQ(1, manager.GetQueueSize());
    // Bob and 30 new names make 31 candidates, so the limit of 19 is reached well before the loop
    // ends.
    for (int i = 0; i < 30; ++i)
        manager.LoadAvatar(AvatarsManager::kMatchPlayers, ("p" + std::to_string(i)).c_str());
    EXPECT_EQ(19, manager.GetQueueSize());

    // A name the list already holds queues nothing.
    AvatarsManager other(host);
    // A second manager starts with an empty queue. In the full one a refusal could come from the
    // limit instead of the list.
    other.Init();
    // Puts the name into the list directly, without a request.
    other.GetList(AvatarsManager::kFriends)->AddAvatar("Ann", host.defaultTexture);
    other.LoadAvatar(AvatarsManager::kFriends, "Ann");
    EXPECT_EQ(0, other.GetQueueSize());
}

TEST_F(AvatarsTest, DownloadedAvatarIsStoredNamedAndAnnounced)
{
    manager.LoadAvatar(AvatarsManager::kFriends, "Bob");
    Answer("Bob", true);
    EXPECT_EQ(std::vector<std::string>{"Bob"}, host.infoRequests);
    EXPECT_EQ(std::vector<std::string>{"ref1"}, host.downloads);
    EXPECT_EQ(std::vector<std::string>{"avatar_friends_Bob"}, host.loaded);
    EXPECT_EQ(std::vector<std::string>{"multiplayerFriends/avatarFriendLoaded/Bob"}, host.notified);
    EXPECT_TRUE(manager.IsAvatarDownloaded(AvatarsManager::kFriends, "Bob"));
    EXPECT_EQ(0, manager.GetState());

    // The menus ask with "avatar_friend_" and a file extension, while the texture itself was
    // created as "avatar_friends_Bob".
    Avatars::Texture const bob = manager.GetTexture("avatar_friend_Bob.tga");
    ASSERT_TRUE(bob);
    // Bob's picture must differ from the default, or the comparisons below would prove nothing.
    EXPECT_NE(host.defaultTexture, bob);
    // Each of these names spoils one thing: a player not in the list, the prefix, the list word,
    // the second underscore, an unknown list word, the extension, and the name itself being null.
    // The default is the answer to them all.
    EXPECT_EQ(host.defaultTexture, manager.GetTexture("avatar_friend_Ann.tga"));
    EXPECT_EQ(host.defaultTexture, manager.GetTexture("picture_friend_Bob.tga"));
    EXPECT_EQ(host.defaultTexture, manager.GetTexture("avatar_mc_Bob.tga"));
    EXPECT_EQ(host.defaultTexture, manager.GetTexture("avatar_friendBob.tga"));
    EXPECT_EQ(host.defaultTexture, manager.GetTexture("avatar_unknown_Bob.tga"));
    EXPECT_EQ(host.defaultTexture, manager.GetTexture("avatar_friend_Bob"));
    EXPECT_EQ(host.defaultTexture, manager.GetTexture(nullptr));
}

TEST_F(AvatarsTest, PlayerWithoutPictureGetsTheDefaultAndOwnCacheIsCleared)
{
    manager.LoadAvatar(AvatarsManager::kOwn, "Me");
    Answer("Me", false);
    EXPECT_TRUE(host.downloads.empty());
    // GetTexture also gives the default for names it doesn't know, so this check is the one that
    // shows "Me" was stored.
    EXPECT_TRUE(manager.IsAvatarDownloaded(AvatarsManager::kOwn, "Me"));
    EXPECT_EQ(host.defaultTexture, manager.GetTexture("avatar_mc_Me.png"));
    EXPECT_TRUE(host.cacheCleared);
}

TEST_F(AvatarsTest, OwnDownloadIsCached)
{
    manager.LoadAvatar(AvatarsManager::kOwn, "Me");
    Answer("Me", true);
    // The cache receives the text as it was downloaded, with its leading "x" and still in base64.
    EXPECT_EQ("xSU1HIQ==", host.cached);
    EXPECT_EQ(std::vector<std::string>{"top_hub/avatarTopHubLoaded/Me"}, host.notified);
}

TEST_F(AvatarsTest, DamagedDownloadAddsNothing)
{
    manager.LoadAvatar(AvatarsManager::kLeaderboard, "Bad");
    manager.Update(16);
    host.otherUser = "Bad";
    host.reference = "r";
    manager.OnRequestSuccess(70);
    manager.Update(16);
    // "!" is outside the base64 alphabet, and the text holds no "IMG" picture.
    host.data = "x!!!!not an image";
    manager.OnRequestSuccess(101);
    manager.Update(16);
    EXPECT_FALSE(manager.IsAvatarDownloaded(AvatarsManager::kLeaderboard, "Bad"));
    EXPECT_TRUE(host.notified.empty());
    // The damaged answer still ends the request, which frees the manager for the next name.
    EXPECT_EQ(0, manager.GetState());
}

TEST_F(AvatarsTest, UnansweredRequestIsDroppedAfterFifteenSeconds)
{
    manager.LoadAvatar(AvatarsManager::kFriends, "Bob");
    manager.LoadAvatar(AvatarsManager::kFriends, "Ann");
    manager.Update(16);
    EXPECT_EQ(1, manager.GetState());
    // With the first update this makes 14000 ms, and the request is still waiting.
    manager.Update(14000 - 16);
    EXPECT_EQ(1, manager.GetState());
    // Now 15000 ms in all, and the request is given up.
    manager.Update(1000);
    EXPECT_EQ(0, manager.GetState());
    manager.Update(16);
    // Bob was dropped, not queued again, so the next update went on to Ann.
    EXPECT_EQ((std::vector<std::string>{"Bob", "Ann"}), host.infoRequests);

    // Offline nothing moves; a failure frees the manager at once.
    host.ready = false;
    // Longer than the whole limit, yet Ann's request survives: time without the service doesn't
    // count against it.
    manager.Update(20000);
    EXPECT_EQ(1, manager.GetState());
    manager.OnRequestFailure();
    EXPECT_EQ(0, manager.GetState());
}

TEST_F(AvatarsTest, ClearListExceptKeepsExactlyTheNames)
{
    Avatars& list = *manager.GetList(AvatarsManager::kFriends);
    for (char const* name : {"a", "b", "c", "d", "e", "f"})
        list.AddAvatar(name, host.defaultTexture);
    char const* keep[] = {"a", "e"};
    // The removed names include the neighbours b, c and d and the last entry f, where a loop that
    // skips an entry after each removal would leave one behind.
    manager.ClearListExcept(AvatarsManager::kFriends, keep, 2);
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ(0, list.GetAvatarIndex("a"));
    // The kept names close up in their old order, so "e" moves from index 4 to 1.
    EXPECT_EQ(1, list.GetAvatarIndex("e"));
    manager.ClearListExcept(AvatarsManager::kFriends, nullptr, 0);
    EXPECT_EQ(0, list.Count());
}

TEST_F(AvatarsTest, ClearRequestsRemovesOnlyThatList)
{
    manager.LoadAvatar(AvatarsManager::kFriends, "f1");
    manager.LoadAvatar(AvatarsManager::kFriends, "f2");
    manager.LoadAvatar(AvatarsManager::kLeaderboard, "l1");
    manager.LoadAvatar(AvatarsManager::kFriends, "f3");
    manager.ClearRequests(AvatarsManager::kFriends);
    EXPECT_EQ(1, manager.GetQueueSize());
    // The queue size can't tell which request survived, so the next one is sent and its name
    // checked.
    manager.Update(16);
    EXPECT_EQ(std::vector<std::string>{"l1"}, host.infoRequests);
}

TEST(AvatarsBase64, DecodeTable)
{
    struct Case {
        char const* text;
        int length;
        std::string bytes;
    } const cases[] = {
        {"TWFu", 3, "Man"}, {"TWE=", 2, "Ma"}, {"TQ==", 1, "M"}, {"", 0, ""}, {"SU1HIQ==", 4, "IMG!"},
    };
    for (Case const& c : cases) {
        char* out = nullptr;
        // Neither a valid length nor the -1 of a failure, so a length that was never written shows
        // up.
        int length = -2;
        Avatars::Base64_decode(c.text, int(std::strlen(c.text)), out, length);
        // The caller owns the decoded array. It is wrapped before the assertions so that an early
        // return still frees it. Even empty text is expected to give an array, with length 0.
        std::unique_ptr<char[]> owned(out);
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(c.length, length) << c.text;
        // A length of -1 would turn into a huge std::size_t, hence the lower bound of 0.
        EXPECT_EQ(c.bytes, std::string(out, std::size_t(std::max(length, 0)))) << c.text;
    }
    // Starts as a non-null value that is never read through, so the null checked below must come
    // from Base64_decode.
    char* out = reinterpret_cast<char*>(1);
    int length = 0;
    Avatars::Base64_decode(nullptr, 4, out, length);
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(-1, length);
}

} // namespace
