// The saved login, version texts, country codes and host look-up of the online manager.
#include "Multiplayer/Online/QuorixManager.h"

#include "Core/SystemTime.h"
#include "support/InterruptedWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Points the login and key files at a temporary folder for the test's lifetime.
struct LoginFolders {
    vntest::TempDir dir;
    LoginFolders()
    {
        // Both folders are statics read by the manager's constructor, so this object must be
        // declared before any manager in a test.
        QuorixManager::s_profileFolder = dir.Path() + "/save";
        QuorixManager::s_keyFolder = dir.Path() + "/config/vexmoor";
        // Only the save folder is made here. The key folder does not exist yet, so the first save
        // has to create it.
        mkdir((dir.Path() + "/save").c_str(), 0700);
    }
    ~LoginFolders()
    {
        QuorixManager::s_profileFolder.clear();
        QuorixManager::s_keyFolder.clear();
    }
};

std::string FileBytes(std::string const& path)
{
    return vntest::ReadFile(path);
}

// A manager that types the login and saves it, as the account reply does.
bool SaveLogin(char const* name, char const* password, bool remember)
{
    // The constructor already loads whatever login is on disk; the copies below replace it. They
    // are unchecked, so the texts must fit the manager's fields, 15 characters at most for the
    // name.
    QuorixManager q;
    std::strcpy(q.m_userName, name);
    std::strcpy(q.m_password, password);
    q.m_remember = remember ? 1 : 0;
    return q.SaveProfile();
}

mode_t Mode(std::string const& path)
{
    // Zeroed first, so a missing file gives mode 0 and fails a comparison with 0600 instead of
    // reading random bits.
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(SavedLogin, RoundTripKeepsNoPasswordInTheClearAndOnlyItsUserReadsIt)
{
    LoginFolders folders;
    ASSERT_TRUE(SaveLogin("Player15chars__", "s3cret-pass", true));
    std::string const bytes = FileBytes(QuorixManager::ProfilePath());
    // The layout adds up to 64: a 31-byte header with its closing zero, the flag at 31, the name
    // at 32 to 47 and the password field at 48 to 63. The 15-character name and its zero fill the
    // name field exactly.
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 31), std::string("_VNLive_Profile_Head_V_0.0.0.1\0", 31));
    EXPECT_EQ(bytes[31], 1);
    EXPECT_EQ(std::string(bytes.c_str() + 32), "Player15chars__");
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    EXPECT_EQ(FileBytes(QuorixManager::KeyPath()).find("s3cret"), std::string::npos);
    EXPECT_EQ(Mode(QuorixManager::ProfilePath()), 0600u);
    EXPECT_EQ(Mode(QuorixManager::KeyPath()), 0600u);
    // The key lives outside the save folder.
    EXPECT_EQ(QuorixManager::KeyPath().find(QuorixManager::s_profileFolder), std::string::npos);

    // No explicit load: constructing the manager brings the login back.
    QuorixManager back;
    EXPECT_EQ(back.m_remember, 1);
    EXPECT_STREQ(back.m_userName, "Player15chars__");
    EXPECT_STREQ(back.m_password, "s3cret-pass");

    // Two saves of the same password give different bytes: a fresh nonce each time.
    ASSERT_TRUE(back.SaveProfile());
    EXPECT_NE(FileBytes(QuorixManager::ProfilePath()).substr(48), bytes.substr(48));
}

TEST(SavedLogin, WithoutTheRememberFlagThePasswordComesBackEmpty)
{
    LoginFolders folders;
    ASSERT_TRUE(SaveLogin("alice", "hunter2", false));
    std::string const bytes = FileBytes(QuorixManager::ProfilePath());
    // Without the flag the password field is all zeros, so nothing derived from the password
    // reaches the disk.
    EXPECT_EQ(bytes.substr(48), std::string(16, '\0'));
    QuorixManager back;
    EXPECT_STREQ(back.m_userName, "alice");
    EXPECT_STREQ(back.m_password, "");
}

TEST(SavedLogin, LostKeyOrTamperedFieldAsksForThePasswordAgain)
{
    LoginFolders folders;
    ASSERT_TRUE(SaveLogin("bob", "pw", true));
    std::string bytes = FileBytes(QuorixManager::ProfilePath());
    // Byte 50 is the third of the password field, and a single flipped bit must be noticed: the
    // password comes back empty, not garbled, while the name before it still loads.
    bytes[50] = static_cast<char>(bytes[50] ^ 1);
    folders.dir.Write("save/profile.sav", bytes);
    {
        QuorixManager q;
        EXPECT_STREQ(q.m_userName, "bob");
        EXPECT_STREQ(q.m_password, "");
    }
    std::remove(QuorixManager::KeyPath().c_str());
    QuorixManager q;
    EXPECT_STREQ(q.m_userName, "bob");
    EXPECT_STREQ(q.m_password, "");
}

TEST(SavedLogin, SurvivesARestartAndAWriterKilledMidSaveLeavesTheOldOrTheNewLogin)
{
    LoginFolders folders;
    // Each save names its user and password after its number: a login read back must be one
    // whole save, never a name of one save with the password of another.
    auto const fill = [](QuorixManager& q, int i) {
        std::snprintf(q.m_userName, sizeof q.m_userName, "user%d", i);
        std::snprintf(q.m_password, sizeof q.m_password, "pass%d", i);
        q.m_remember = 1;
    };
    {
        // One complete save comes first, so that a login exists however early the first writer is
        // killed.
        QuorixManager first;
        fill(first, 0);
        ASSERT_TRUE(first.SaveProfile());
    }
    std::unique_ptr<QuorixManager> writer;
    auto const save = [&](int i) {
        if (!writer)
            writer = std::make_unique<QuorixManager>();
        fill(*writer, i);
        return writer->SaveProfile();
    };
    auto const load = [](int) -> ::testing::AssertionResult {
        QuorixManager check;
        // Either the old or the new save is acceptable, so only the two numbers are compared with
        // each other. An emptied password makes sscanf fail and is reported as lost.
        int user = -1;
        int pass = -2;
        if (std::sscanf(check.m_userName, "user%d", &user) != 1 || std::sscanf(check.m_password, "pass%d", &pass) != 1)
            return ::testing::AssertionFailure() << "login \"" << check.m_userName << "\" lost its password";
        if (user != pass)
            return ::testing::AssertionFailure() << "user " << user << " with the password of save " << pass;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(vntest::KillWriterAtRandomPoints(200, 20261214, save, load));
}

TEST(SavedLogin, ADamagedKeyFileIsRefusedAndTheNextSaveReplacesIt)
{
    LoginFolders folders;
    ASSERT_TRUE(SaveLogin("carol", "pw-carol", true));
    std::string const key = FileBytes(QuorixManager::KeyPath());
    // One byte short, the right length with other leading bytes, and one byte too long: each must
    // be refused as a key, yet the name still loads, since it does not need the key.
    for (std::string const& damaged : {key.substr(0, key.size() - 1), std::string("VNLX") + key.substr(4), key + "x"}) {
        folders.dir.Write("config/vexmoor/login.key", damaged);
        QuorixManager q;
        EXPECT_STREQ(q.m_userName, "carol");
        EXPECT_STREQ(q.m_password, "");
    }
    // Still built on the last damaged key. The name comes from the profile, so only the password
    // is typed again before saving.
    QuorixManager q;
    std::strcpy(q.m_password, "pw-again");
    q.m_remember = 1;
    ASSERT_TRUE(q.SaveProfile());
    QuorixManager back;
    EXPECT_STREQ(back.m_password, "pw-again");
}

TEST(SavedLogin, ShortOrForeignFilesLeaveTheLoginEmpty)
{
    LoginFolders folders;
    // The length is given explicitly so that the closing zero stays part of the string.
    std::string const header("_VNLive_Profile_Head_V_0.0.0.1\0", 31);
    struct Case {
        char const* name;
        std::string bytes;
        bool loads;
    } const cases[] = {
        {"exactly the header", header, false},
        {"foreign header", std::string("_VNLive_Profile_Head_V_0.0.0.2\0", 31) + std::string(33, 'x'), false},
        {"empty", "", false},
        {"header and flag", header + std::string(1, '\0'), true},
        {"unterminated name", header + std::string(1, '\0') + std::string(40, 'n'), true},
    };
    // The foreign header is padded to 31 + 33 = 64 bytes, so its text alone is wrong. The
    // unterminated name has 40 letters and must be cut to 15. The constructor has loaded once
    // already; LoadProfile is called again for its result.
    for (auto const& c : cases) {
        folders.dir.Write("save/profile.sav", c.bytes);
        QuorixManager q;
        EXPECT_EQ(q.LoadProfile(), c.loads) << c.name;
        EXPECT_LE(std::strlen(q.m_userName), 15u) << c.name;
        EXPECT_STREQ(q.m_password, "") << c.name;
    }
}

TEST(OnlineUtilities, VersionTextsCompareByParts)
{
    // The first three parts weigh 65536, 256 and 1, so "1.2.3" is 65536 + 512 + 3 = 66051, and a
    // fourth part is ignored. A letter replaces its part's digits: b counts 1, x 23 and A 26, so
    // "2b" counts 1. As numbers 1.10 (68096) lies above 1.9 (67840), which a text comparison would
    // reverse.
    struct Case {
        char const* text;
        int32_t number;
    } const cases[] = {
        {"1.2.3", 66051}, {"1.0.2b", 65537}, {"1.10", 68096}, {"1.9", 67840},
        {"1.0.0.9", 65536}, {"2.A", 131072 + 26 * 256}, {"", 0}, {"x", 23 * 65536},
    };
    for (auto const& c : cases)
        EXPECT_EQ(QuorixManager::VersionStrToNumber(c.text), c.number) << c.text;
    QuorixManager q;
    q.m_gameVersion = "1.10";
    q.m_minGameVersion = "1.9";
    EXPECT_TRUE(q.IsVersionUpToDate());
    q.m_minGameVersion = "1.10.1";
    EXPECT_FALSE(q.IsVersionUpToDate());
}

TEST(OnlineUtilities, CountryCodesGiveTheirTableIndexWithoutCase)
{
    // A single blank is an entry of the table with index 65, while an empty or null code is
    // unknown and gives -1.
    struct Case {
        char const* code;
        int32_t index;
    } const cases[] = {{"AR", 0}, {"us", 82}, {"US", 82}, {"KR", 85}, {" ", 65}, {"XX", -1}, {"", -1}, {nullptr, -1}};
    for (auto const& c : cases)
        EXPECT_EQ(QuorixManager::GetCountryIndex(c.code), c.index) << (c.code ? c.code : "null");
    EXPECT_TRUE(HasChar("1.0b"));
    EXPECT_FALSE(HasChar("1.0"));
    EXPECT_FALSE(HasChar(""));
}

TEST(OnlineUtilities, HostTextBecomesItsDottedAddressOrNull)
{
    auto const old = QuorixManager::s_resolve;
    // Knows one name only and fills in the address for it, so the test does not depend on a name
    // server.
    QuorixManager::s_resolve = [](char const* host, vnf::net::Address& address) {
        return std::strcmp(host, "lobby.test") == 0 && vnf::net::ParseAddress("127.0.0.1", 0, address);
    };
    char* host = new char[16];
    std::strcpy(host, "lobby.test");
    // The pointer is passed by reference: on success it holds the dotted text, on failure it is
    // set to null. The buffer comes from new[] because the result is released with delete[].
    QuorixManager::TransToIp(host);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host, "127.0.0.1");
    delete[] host;

    host = new char[16];
    std::strcpy(host, "nowhere.test");
    QuorixManager::TransToIp(host);
    EXPECT_EQ(host, nullptr);
    QuorixManager::s_resolve = old;

    // The real look-up of a numeric address asks no name server.
    host = new char[16];
    std::strcpy(host, "127.0.0.1");
    QuorixManager::TransToIp(host);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host, "127.0.0.1");
    delete[] host;
}

// The manager's request and join times run without the engine device: its clock is the device's
// timer once installed, the monotonic clock before.
TEST(OnlineUtilities, TheManagersClockRunsWithoutTheDevice)
{
    // A null source stands for the time before the device is installed; the previous source is
    // kept to be put back at the end.
    SystemTimeSource const old = SetSystemTimeSource(nullptr);
    uint32_t const first = QuorixManager::Now();
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Spins until the manager's clock ticks. The 5 s limit uses a separate clock, so a manager
    // clock that stands still fails the test instead of hanging it.
    while (QuorixManager::Now() == first && std::chrono::steady_clock::now() < until) {
    }
    EXPECT_NE(QuorixManager::Now(), first);
    SetSystemTimeSource([] { return int32_t(4242); });
    EXPECT_EQ(QuorixManager::Now(), 4242u);
    SetSystemTimeSource(old);
}

} // namespace
