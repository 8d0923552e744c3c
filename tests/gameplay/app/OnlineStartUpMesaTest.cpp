// The game's start-up makes the usage log (with a launch entry), the store and the online
// services with their hooks; on Mesa, a downloaded avatar picture becomes a texture the menus
// find by name and the player sees with its own colours, a new picture of the same player
// replaces the old one, and bytes that are no image leave the default picture.
#include "gameplay/app/StartedGame.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include "App/AppOnlineServices.h"
#include "App/Application.h"
#include "App/iZul.h"
#include "Data/GameSettings.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Online/OnlineServiceHosts.h"
#include "Multiplayer/Online/OnlineServices.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/AvatarsManager.h"
#include "Profiles/PlayerProfileLocal.h"

#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "vnwebtools/Codec.h"
#include "vnwebtools/store/LocalStoreMP.h"
#include "vnwebtools/tracking/TrackingLog.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using Pixel = std::array<int, 3>;

// The avatar reply's text: one leading character, then the image file in base64.
std::string AvatarReply(std::string const& bytes)
{
    std::string text;
    EXPECT_TRUE(vnwt::Codec::EncodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()), text));
    return "X" + text;
}

// Runs body inside a started game whose data is the writer's defaults: on Mesa (a pbuffer,
// read back) with withGL, else on the null driver. False when there is no GL context.
bool WithStartedGame(bool withGL, std::function<void(iZul&)> const& body)
{
    return apptest::WithStartedGame(body, [withGL] {
        auto* game = new iZul;
        if (!withGL)
            game->GetCreationSettings().contextFlags = 0;
        return game;
    });
}

Pixel DrawAndRead(lumora::video::IVideoDriver* driver, Avatars::Texture const& texture)
{
    driver->setClearColor(lumora::video::SColor(255, 0, 0, 0));
    driver->beginScene();
    driver->clearBuffers(3);
    driver->beginScene2D();
    lumora::video::C2DDriver::draw2DImage(driver, texture, lumora::core::rect<int>(100, 100, 164, 164),
                                          lumora::core::rect<int>(0, 0, 8, 8), nullptr, nullptr, false);
    driver->endScene2D();
    driver->endScene();
    glFinish();
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(130, 600 - 1 - 130, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The device keeps pictures in 16 bits: five bits of red and blue, six of green.
::testing::AssertionResult Near(Pixel got, Pixel want)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 8)
            return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ")";
    return ::testing::AssertionSuccess();
}

TEST(OnlineStartUp, TheGameStartMakesTheUsageLogTheStoreAndTheOnlineServices)
{
    bool const ran = WithStartedGame(false, [](iZul& game) {
        TrackingLog* log = TrackingLog::GetInstance();
        ASSERT_NE(log, nullptr);
        ASSERT_GE(log->GetCount(), 1);
        EXPECT_EQ(log->GetEvent(0)->GetType(), tracking::TYPE_LAUNCH);
        EXPECT_EQ(access(log->GetPath().c_str(), R_OK), 0) << "the queue is kept in the save folder";
        EXPECT_NE(game.GetLocalStore(), nullptr);
        ASSERT_NE(OnlineServices::s_instance, nullptr);
        EXPECT_NE(QuorixManager::Singleton, nullptr);
        EXPECT_EQ(game.GetLocalStore()->GetPrice(ItemsTrackingIds::eItemCategories(0), 0), -1)
            << "no price before the catalogue";
        // Coming back to the game is a resume entry, once it takes effect.
        int const before = log->GetCount();
        handleTabletEvent(1);
        handleTabletEvent(0);
        EXPECT_EQ(log->GetCount(), before) << "re-posted, not yet taken";
        game.Update();
        ASSERT_EQ(log->GetCount(), before + 1);
        EXPECT_EQ(log->GetEvent(before)->GetType(), tracking::TYPE_RESUME);
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(TrackingLog::GetInstance(), nullptr) << "gone with the game that made it";
    EXPECT_EQ(OnlineServices::s_instance, nullptr);
}

TEST(OnlineStartUpMesa, ADownloadedPictureIsDrawnWithItsColoursAndANewOneReplacesIt)
{
    bool const ran = WithStartedGame(true, [](iZul& game) {
        lumora::video::IVideoDriver* driver = game.GetDriver();
        ASSERT_NE(driver, nullptr);
        ASSERT_NE(OnlineServices::s_instance, nullptr);
        AvatarsManager& avatars = OnlineServices::s_instance->Avatars();
        avatars.AddAvatar(AvatarsManager::kFriends, AvatarReply(vntest::SolidTga(8, 8, 200, 40, 90)).c_str(), "Bob");
        ASSERT_TRUE(avatars.IsAvatarDownloaded(AvatarsManager::kFriends, "Bob"));
        Avatars::Texture bob = avatars.GetTexture("avatar_friend_Bob.tga");
        ASSERT_TRUE(bob);
        EXPECT_NE(bob, avatars.GetDefaultTexture());
        // The menus ask by the same name.
        ASSERT_NE(MenuManager::s_instance, nullptr);
        EXPECT_EQ(MenuManager::s_instance->GetEnvironment().GetAvatarTexture("avatar_friend_Bob.tga"), bob);
        EXPECT_TRUE(Near(DrawAndRead(driver, bob), {200, 40, 90}));

        // Bob's new picture: the texture of the same name is made again, not the old one kept.
        avatars.RemoveAvatar(AvatarsManager::kFriends, "Bob");
        EXPECT_FALSE(avatars.IsAvatarDownloaded(AvatarsManager::kFriends, "Bob"));
        avatars.AddAvatar(AvatarsManager::kFriends, AvatarReply(vntest::SolidTga(8, 8, 20, 220, 60)).c_str(), "Bob");
        Avatars::Texture again = avatars.GetTexture("avatar_friend_Bob.tga");
        ASSERT_TRUE(again);
        EXPECT_NE(again, bob);
        EXPECT_TRUE(Near(DrawAndRead(driver, again), {20, 220, 60}));

        // Bytes that are no image: nothing stored, the default picture answers.
        avatars.AddAvatar(AvatarsManager::kFriends, AvatarReply("not an image at all").c_str(), "Eve");
        EXPECT_FALSE(avatars.IsAvatarDownloaded(AvatarsManager::kFriends, "Eve"));
        EXPECT_EQ(avatars.GetTexture("avatar_friend_Eve.tga"), avatars.GetDefaultTexture());
    });
    if (!ran)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
}

TEST(AppOnlineServices, TheCompletedLoginsStatusForTheLoginScreenUsesUpTheAutomaticStartAndTheStoresWay)
{
    vntest::TempDir saves;
    QuorixManager::s_profileFolder = saves.Path();
    QuorixManager::s_keyFolder = saves.Path() + "/keys";
    {
        GameSettings settings(saves.Path() + "/");
        OnlineServices online(settings, 42);
        struct Case {
            bool autoStart, host, store;
            int status;
        };
        for (Case c : {Case{true, true, false, 3}, Case{true, false, true, 2}, Case{false, false, true, 4},
                       Case{false, false, false, 1}}) {
            Application::s_autoStartGame = c.autoStart;
            Application::s_autoStartGameHost = c.host;
            Application::s_gotoOnlineIAP = c.store;
            EXPECT_EQ(AppOnlineServices::LoginMenuStep(online), c.status);
            EXPECT_FALSE(Application::s_autoStartGame) << c.status;
            // The store's way waits while a match starts by itself.
            EXPECT_EQ(Application::s_gotoOnlineIAP, c.store && c.autoStart) << c.status;
        }
    }
    Application::s_gotoOnlineIAP = false;
    Application::s_autoStartGameHost = false;
    QuorixManager::s_profileFolder.clear();
    QuorixManager::s_keyFolder.clear();
}

TEST(AppOnlineServices, TheHooksAnswerFromTheSettingsAndStayQuietWithoutMenus)
{
    vntest::TempDir saves;
    QuorixManager::s_profileFolder = saves.Path();
    QuorixManager::s_keyFolder = saves.Path() + "/keys";
    {
        GameSettings settings(saves.Path() + "/");
        OnlineServices online(settings, 42);
        AppOnlineServices::Connect(online, settings, nullptr);
        QuorixManager::Hooks& hooks = online.Manager().m_hooks;
        char expected[64] = {};
        settings.GetMatchSettings().WriteToGameParam(expected, sizeof expected);
        ASSERT_TRUE(hooks.matchSettingsText);
        EXPECT_EQ(hooks.matchSettingsText(), expected);
        EXPECT_TRUE(online.Manager().FriendNames().empty()) << "no friends component before a login";
        // The player's own picture is remembered in the device's profile, and forgotten.
        OnlineServiceHosts::Hooks& hosts = online.Hosts().GetHooks();
        hosts.setCachedAvatar("Xabc");
        EXPECT_STREQ(settings.GetPlayerProfileLocal()->GetOnlineAvatarData(), "Xabc");
        hosts.setCachedAvatar(nullptr);
        EXPECT_EQ(settings.GetPlayerProfileLocal()->GetOnlineAvatarData(), nullptr);
        hooks.onlineIdentity(3, "kim");
        EXPECT_STREQ(settings.GetPlayerProfileLocal()->GetOnlineName(), "kim");
        // No menus, no driver: nothing to show, nothing made.
        hooks.showBox("menu_multiplayererrormessagebox", 46);
        hooks.menuCommand("MPRefreshPlayerStats");
        hosts.invokeMenu("menu_multiplayerleaderboard", "CallbackLeaderboardRefresh", nullptr);
        hosts.notifyMenu("top_hub", "avatarTopHubLoaded", "kim");
        hosts.unlockFreeItems();
        EXPECT_FALSE(hosts.defaultTexture());
        EXPECT_FALSE(hosts.loadTexture("avatar_mc_kim", reinterpret_cast<unsigned char const*>("x"), 1, nullptr));
    }
    QuorixManager::s_profileFolder.clear();
    QuorixManager::s_keyFolder.clear();
}

} // namespace
