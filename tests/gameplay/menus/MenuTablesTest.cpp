// The menus' tables: fitting the 3:2 design to screens and the TV, the names of the movies'
// textures, fonts and glyph texts, the localised HTML and the command list.
#include "Menus/MenuAssetNames.h"
#include "Menus/MenuCommands.h"
#include "Menus/MenuFitting.h"
#include "Menus/MenuText.h"
#include "Menus/SavedTextBuffer.h"

#include "Data/Language.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The fitted box is the largest 3:2 rectangle in the viewport. 1024x600 is limited by its height,
// 600 * 3 / 2 = 900; 1024x768 by its width, 1024 * 2 / 3 = 682 with the fraction cut.
TEST(MenuFitting, ScreensAgainstTheDesign)
{
    struct Case {
        int vw, vh;
        float sx, sy;
        int designW, designH;
        int fitW, fitH;
        float stretch;
        int displacement;
    };
    // The stretch compares the viewport's ratio with the movie's own design: 1024/600 over 960/640
    // is 1.1378. A 1024x768 design on a 1024x768 viewport therefore gives 1.0, although the fitted
    // box is still 3:2. The displacement agrees with half the width gained at a height of 640:
    // (1092 - 960) / 2 = 66, and it is negative on screens narrower than 3:2.
    Case const cases[] = {
        {1024, 600, 1.0f, 1.0f, 960, 640, 900, 600, 1.1378f, 66},
        {1024, 768, 1.0f, 1.0f, 960, 640, 1024, 682, 0.8889f, -53},
        {960, 640, 1.0f, 1.0f, 960, 640, 960, 640, 1.0f, 0},
        {1024, 768, 1.0f, 1.0f, 1024, 768, 1024, 682, 1.0f, -53},
        {2048, 1200, 2.0f, 2.0f, 960, 640, 900, 600, 1.1378f, 66},
        {480, 320, 1.0f, 1.0f, 960, 640, 480, 320, 1.0f, 0},
    };
    for (Case const& c : cases) {
        // The viewport is divided by the scale factors before fitting, so 2048x1200 at 2.0 gives
        // the same 900x600 box as 1024x600 at 1.0.
        MenuFitting::Fit const f = MenuFitting::FitViewport(c.vw, c.vh, c.sx, c.sy, c.designW, c.designH);
        SCOPED_TRACE(std::to_string(c.vw) + "x" + std::to_string(c.vh));
        EXPECT_EQ(f.width, c.fitW);
        EXPECT_EQ(f.height, c.fitH);
        EXPECT_NEAR(f.stretch, c.stretch, 0.0005f);
        EXPECT_EQ(MenuFitting::ButtonDisplacement(c.vw, c.vh), c.displacement);
    }
    // Nothing to fit: no division by zero.
    EXPECT_EQ(MenuFitting::FitViewport(0, 0, 1, 1, 960, 640).width, 0);
    // A zero height must be caught as well, since the ratio is taken over it.
    EXPECT_EQ(MenuFitting::ButtonDisplacement(1024, 0), 0);
}

TEST(MenuFitting, DisplayBoundsOnTheTabletAndTheTV)
{
    // One fit, made for the 1024x600 tablet, serves all the rows, including those for a TV of
    // another size.
    MenuFitting::Fit const fit = MenuFitting::FitViewport(1024, 600, 1, 1, 960, 640);
    struct Case {
        bool keepAspect, ipad, tvOut;
        int w, h, margin;
        float ratio;
        int screenH;
        // The expected x, y, width, height and mode, in that order.
        MenuFitting::Bounds want;
    };
    // Without keepAspect the fitted box is used as it is, even on the TV. With it, the tablet
    // takes the full screen in mode 2 and the TV takes the screen less a margin in mode 0. For
    // 1920x1080 at 2 percent the margins are 38 and 21 after cutting, which leaves 1920 - 76 =
    // 1844 by 1080 - 42 = 1038.
    Case const cases[] = {
        {false, false, false, 1024, 600, 2, 1, 600, {0, 0, 900, 600, 0}},
        {false, false, true, 1024, 600, 2, 1, 600, {0, 0, 900, 600, 0}},
        {true, false, false, 1024, 600, 2, 1, 600, {0, 0, 1024, 600, 2}},
        // The TV: 2 % of each side, integer pixels.
        {true, false, true, 1920, 1080, 2, 1, 600, {38, 21, 1844, 1038, 0}},
        {true, false, true, 1280, 720, 5, 1, 600, {64, 36, 1152, 648, 0}},
        // iPad design on the tablet: the stage grows by the height the player's ratio leaves.
        {true, true, false, 1024, 600, 2, 0.8f, 600, {0, -75, 1024, 750, 2}},
        {true, true, true, 1280, 720, 2, 0.8f, 600, {25, -82, 1230, 884, 0}},
    };
    for (Case const& c : cases) {
        // A fresh input for each row, so no value carries over from the one before.
        MenuFitting::BoundsInput in;
        in.w = c.w;
        in.h = c.h;
        in.keepAspect = c.keepAspect;
        in.ipadResolution = c.ipad;
        in.tvOut = c.tvOut;
        in.marginPercent = c.margin;
        in.fit = fit;
        // On the tablet the ratio of 0.8 turns 600 into 600 / 0.8 = 750, and the 150 extra pixels
        // are split evenly, so y is -75. On the TV the box inside the margins is 692 high and
        // grows by 192, which moves its top from 14 to 14 - 96 = -82.
        in.displayRatio = c.ratio;
        in.screenHeight = c.screenH;
        MenuFitting::Bounds const b = MenuFitting::DisplayBounds(in);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.tvOut ? " tv" : " tablet"));
        EXPECT_EQ(b.x, c.want.x);
        EXPECT_EQ(b.y, c.want.y);
        EXPECT_EQ(b.width, c.want.width);
        EXPECT_EQ(b.height, c.want.height);
        EXPECT_EQ(b.mode, c.want.mode);
    }
}

TEST(MenuAssetNames, TexturesOfExportedBitmaps)
{
    // The directory is dropped, the letters are lowered, the dot becomes an underscore and the
    // quality mark goes before "_tga": "_hd" for false, "_ld" for true.
    EXPECT_EQ(MenuAssetNames::TextureName("ui/Icons/Btn_Play.tga", false), "btn_play_hd_tga");
    EXPECT_EQ(MenuAssetNames::TextureName("ui/Icons/Btn_Play.tga", true), "btn_play_ld_tga");
    EXPECT_EQ(MenuAssetNames::TextureName("Logo.TGA", false), "logo_hd_tga");
    // The alpha texture's name is made from the finished texture name by putting "_alpha" before
    // "_tga", so the quality mark is kept.
    EXPECT_EQ(MenuAssetNames::AlphaName("btn_play_hd_tga"), "btn_play_hd_alpha_tga");
    EXPECT_EQ(MenuAssetNames::AlphaName("btn_play_ld_tga"), "btn_play_ld_alpha_tga");
    // Without "_tga" there is nothing to look up.
    EXPECT_EQ(MenuAssetNames::TextureName("picture.png", false), "");
    EXPECT_EQ(MenuAssetNames::TextureName(nullptr, false), "");
    // Overlong names are cut to the working size, never overrun.
    std::string const longName(300, 'a');
    // The cut removes the extension too, and a name without "_tga" ends as the empty result.
    EXPECT_EQ(MenuAssetNames::TextureName((longName + ".tga").c_str(), false), "");
    // The directory is skipped before the prefix is compared, and the comparison minds the case,
    // so "Avatar_bob" is not an avatar.
    EXPECT_TRUE(MenuAssetNames::IsAvatar("cache/avatar_Bob"));
    EXPECT_FALSE(MenuAssetNames::IsAvatar("Avatar_bob"));
    // Unlike the texture names, the base name keeps its capitals.
    EXPECT_EQ(MenuAssetNames::BaseName("cache/avatar_Bob"), "avatar_Bob");
}

TEST(MenuAssetNames, FontsByLanguage)
{
    EXPECT_EQ(MenuAssetNames::FontKey("Arial"), "arial_ttf");
    // The font's name is cut to 63 characters and the four of "_ttf" are added after the cut,
    // which gives 67; the suffix is never lost.
    EXPECT_EQ(MenuAssetNames::FontKey(std::string(200, 'F').c_str()).size(), 67u);
    struct Case {
        int keyId, language, resource;
    };
    // Japanese, Korean, Chinese and Russian replace the movie's font by their own, and the other
    // languages keep it. An unknown key (-1) gives font 9 whatever the language, and key 9 itself
    // stays 9 even in Japanese.
    Case const cases[] = {
        {42, LANGUAGE_EN, 42}, {42, LANGUAGE_FR, 42}, {42, LANGUAGE_JP, 6}, {42, LANGUAGE_KO, 8},
        {42, LANGUAGE_CN, 9},  {42, LANGUAGE_RU, 7},  {-1, LANGUAGE_KO, 9}, {-1, LANGUAGE_EN, 9},
        {9, LANGUAGE_JP, 9},   {42, LANGUAGE_BR, 42},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MenuAssetNames::FontResource(c.keyId, c.language), c.resource) << c.keyId << " " << c.language;
}

TEST(MenuText, LocalisedHtmlAndGlyphNames)
{
    EXPECT_EQ(MenuText::LocalisedHtml("Play", LANGUAGE_EN), "<font size='-0'>Play</font>");
    EXPECT_EQ(MenuText::LocalisedHtml("Play", LANGUAGE_JP), "<font size='-2'>Play</font>");
    EXPECT_EQ(MenuText::LocalisedHtml("Play", LANGUAGE_CN), "<font size='-2'>Play</font>");
    // Korean keeps the normal size, unlike Japanese and Chinese.
    EXPECT_EQ(MenuText::LocalisedHtml("Play", LANGUAGE_KO), "<font size='-0'>Play</font>");
    // A space before "?" becomes a no-break space; "|" an invisible break point.
    EXPECT_EQ(MenuText::LocalisedHtml("Quitter ?", LANGUAGE_FR), "<font size='-0'>Quitter\xC2\xA0?</font>");
    // The literal is split after \x11 because a hexadecimal escape takes every hex digit that
    // follows, and the letter b is one.
    EXPECT_EQ(MenuText::LocalisedHtml("a|b", LANGUAGE_EN), "<font size='-0'>a\x11" "b</font>");
    EXPECT_EQ(MenuText::GlyphResourceName("hud_name", LANGUAGE_KO), "hud_name_ko_glyph");
    EXPECT_EQ(MenuText::GlyphResourceName("hud_name", LANGUAGE_SP), "hud_name_sp_glyph");
    EXPECT_EQ(MenuText::GlyphResourceName(std::string(300, 'g').c_str(), LANGUAGE_EN).size(), 127u);
    // Everything from "_lvl" on is dropped, including the trailing "_a", before the hint's name is
    // added. A name without the mark is used whole.
    EXPECT_EQ(MenuText::LevelGlyphBase("jungle_lvl03_a", "hint"), "jungle_hint");
    EXPECT_EQ(MenuText::LevelGlyphBase("nolevelmark", "hint"), "nolevelmark_hint");
    // Script numbers are floating point; the fraction is cut off and not rounded, so 327912.9 is
    // still string 232 of table 5.
    EXPECT_EQ(MenuText::StringIdOf(327912.9), 327912);
    EXPECT_EQ(MenuText::StringIdOf(std::nan("")), 0);
}

TEST(MenuText, GlyphTextsAreCutToTheirSize)
{
    // The glyph bytes come as a plain vector without a terminator, so the length has to be taken
    // from the vector.
    std::vector<char> big(5000, 'x');
    EXPECT_EQ(MenuText::GlyphHtml(big, nullptr).size(), 2047u);
    // The limit covers the whole result and not just the inserted text, so here the closing tag is
    // lost in the cut.
    EXPECT_EQ(MenuText::GlyphHtml(big, "<b>%s</b>").size(), 2047u);
    std::vector<char> abc{'a', 'b', 'c'};
    EXPECT_EQ(MenuText::GlyphHtml(abc, "<b>%s</b>"), "<b>abc</b>");
    EXPECT_EQ(MenuText::GlyphHtml({}, nullptr), "");
    // Conversions other than %s take no argument: nothing is read or written through them.
    EXPECT_EQ(MenuText::GlyphHtml(abc, "%d %n %s %%"), "%d %n abc %");
}

// Texts lie one after another, each with its terminator, and are read back in the order they were
// saved. Rewind goes back to the front both before reading and before a new saving pass.
TEST(SavedTextBuffer, SaveAndRestorePassesAndOverflowRefused)
{
    SavedTextBuffer buffer;
    EXPECT_TRUE(buffer.Save("a"));
    EXPECT_TRUE(buffer.Save("bc"));
    // "a" takes 2 bytes and "bc" takes 3.
    EXPECT_EQ(buffer.m_next - buffer.m_buffer, 5);
    buffer.Rewind();
    EXPECT_STREQ(buffer.Restore(), "a");
    EXPECT_STREQ(buffer.Restore(), "bc");
    // The end of the saved texts is reported with null, which a caller can tell from an empty
    // text.
    EXPECT_EQ(buffer.Restore(), nullptr);
    // A new pass: a text that exactly fills the buffer fits, the next does not.
    buffer.Rewind();
    // 2040 + 1 and 6 + 1 bytes make exactly 2048.
    std::string const big(2040, 'z');
    EXPECT_TRUE(buffer.Save(big.c_str()));
    EXPECT_TRUE(buffer.Save("123456"));
    EXPECT_EQ(buffer.m_next - buffer.m_buffer, 2048);
    // Even an empty text needs one byte for its terminator, and none is left.
    EXPECT_FALSE(buffer.Save(""));
    buffer.Rewind();
    EXPECT_EQ(std::string(buffer.Restore()), big);
    EXPECT_STREQ(buffer.Restore(), "123456");
    EXPECT_EQ(buffer.Restore(), nullptr);
    // After one refusal the rest of the pass is refused too, even short texts.
    buffer.Rewind();
    // Rewinding has also lifted the refusal of the previous pass; otherwise this save would fail.
    EXPECT_TRUE(buffer.Save(big.c_str()));
    EXPECT_FALSE(buffer.Save("0123456789"));
    // This text would fit in the 7 bytes left, but storing it would shift the order: texts are
    // restored by position alone, so a gap in the middle would hand the wrong text to a field.
    EXPECT_FALSE(buffer.Save("x"));
    buffer.Rewind();
    EXPECT_EQ(std::string(buffer.Restore()), big);
    // The refused texts are not in the buffer, so reading ends after the one that was stored.
    EXPECT_EQ(buffer.Restore(), nullptr);
}

// Pins the names and positions that the movies' commands rely on. Names are compared whole and
// with their case, and an unknown or null name gives -1.
TEST(MenuCommands, DispatchTable)
{
    // Order of comparison, spelling kept.
    EXPECT_EQ(MenuCommands::Count(), 65);
    EXPECT_STREQ(MenuCommands::Name(0), "AndroidDBG");
    EXPECT_STREQ(MenuCommands::Name(MenuCommands::Count() - 1), "SetAutoAimGrenadeButton");
    // The movies send the misspelt name, so correcting it in the table would leave their command
    // without a handler.
    EXPECT_GE(MenuCommands::IndexOf("ToogleCamRecenter"), 0);
    EXPECT_EQ(MenuCommands::IndexOf("ToggleCamRecenter"), -1);
    EXPECT_EQ(MenuCommands::IndexOf("pushmenu"), -1);
    EXPECT_EQ(MenuCommands::IndexOf("PushMenu"), 1);
    EXPECT_EQ(MenuCommands::IndexOf("MPPushMenu"), -1);
    EXPECT_EQ(MenuCommands::IndexOf(nullptr), -1);
    struct Lang {
        char const* name;
        int number;
    };
    Lang const languages[] = {{"English", 0}, {"French", 1}, {"German", 2}, {"Italian", 3}, {"Spanish", 4},
                              {"Japanese", 5}, {"Korean", 6}, {"Chinese", 7}, {"Brazilian", 8}, {"Russian", 9},
                              {"english", -1}, {"", -1}, {"Portuguese", -1}};
    for (Lang const& l : languages)
        EXPECT_EQ(MenuCommands::LanguageOf(l.name), l.number) << l.name;
    EXPECT_EQ(MenuCommands::DifficultyOf("Extreme"), 3);
    EXPECT_EQ(MenuCommands::DifficultyOf("easy"), -1);
    struct Level {
        char const* argument;
        int chapter;
    };
    // Letters before the number are skipped, reading stops at the first character that is no
    // digit, and one is subtracted: "3a" gives 2. No number and level 0 both end at -1. A number
    // that is too long is held at 999999999 before the subtraction, so it cannot overflow.
    Level const levels[] = {{"btn_level12", 11}, {"3a", 2}, {"lvl1", 0}, {"none", -1}, {"", -1}, {"0", -1},
                            {"99999999999999", 999999998}};
    for (Level const& l : levels)
        EXPECT_EQ(MenuCommands::ChapterOfLevelArgument(l.argument), l.chapter) << l.argument;
}

} // namespace

#include "Menus/MenuRoomList.h"

namespace {

TEST(MenuRoomList, SlotsLabelsAndPaging)
{
    EXPECT_EQ(MenuRoomList::SlotName("btn_server", 0), "btn_server01");
    EXPECT_EQ(MenuRoomList::SlotName("btn_server", 9), "btn_server10");
    // Slots are counted from 0 and named from 1 with two digits, so index 98 is the last one; 99
    // would need a third digit and gives no name.
    EXPECT_EQ(MenuRoomList::SlotName("btn_server", 98), "btn_server99");
    EXPECT_EQ(MenuRoomList::SlotName("btn_server", 99), "");
    EXPECT_EQ(MenuRoomList::SlotName("btn_server", -1), "");
    struct Label {
        char const* name;
        int language;
        char const* html;
    };
    // Only Korean and Russian shorten here, and by bytes: up to 10 bytes are kept whole, longer
    // names are cut to at most 9 bytes plus dots, and never inside a letter.
    Label const labels[] = {
        {"LongRoomName", LANGUAGE_EN, "LongRoomName"},
        {"LongRoomName", LANGUAGE_KO, "LongRoomN..."},
        {"TenBytes10", LANGUAGE_KO, "TenBytes10"},
        {"Elevenbytes", LANGUAGE_RU, "Elevenbyt..."},
        // Three-byte letters: 9 bytes hold exactly three of them.
        {"\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8", LANGUAGE_KO, "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98..."},
        // Two-byte letters: the fifth would end at byte 10, so four are kept.
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", LANGUAGE_RU, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2..."},
        // Markup in a name from another device is shown as text.
        {"<b>x</b>&", LANGUAGE_EN, "&lt;b&gt;x&lt;/b&gt;&amp;"},
        {"<font size='40'>", LANGUAGE_FR, "&lt;font size=&apos;40&apos;&gt;"},
        {nullptr, LANGUAGE_EN, ""},
    };
    for (Label const& l : labels)
        EXPECT_EQ(MenuRoomList::RoomLabel(l.name, l.language), l.html) << (l.name ? l.name : "null");
    struct Paging {
        int page, devices;
        bool more;
    };
    // On the first page there are more rooms once ten devices are known. On later pages the answer
    // is yes whatever the count, which lets the list go round to its first page again.
    Paging const pages[] = {{0, 10, true}, {0, 9, false}, {1, 0, true}, {1, 25, true}, {0, 25, true}, {2, 3, true}};
    for (Paging const& p : pages)
        EXPECT_EQ(MenuRoomList::MoreRoomsAvailable(p.page, p.devices), p.more) << p.page << " " << p.devices;
    EXPECT_EQ(MenuRoomList::MapLogoFrame(0), 0);
    EXPECT_EQ(MenuRoomList::MapLogoFrame(4), 4);
    // Numbers above the last logo are held at frame 4, while a negative one is passed through.
    EXPECT_EQ(MenuRoomList::MapLogoFrame(6), 4);
    EXPECT_EQ(MenuRoomList::MapLogoFrame(-1), -1);
    EXPECT_STREQ(MenuRoomList::GameModeLabel(8), "defusebomb");
    // A mode without a label gives null, so the caller has to test before using it.
    EXPECT_EQ(MenuRoomList::GameModeLabel(3), nullptr);
}

} // namespace

namespace {

TEST(MenuText, FormatsFromTheStringTablesReadOneInteger)
{
    // The integer goes to the first %d or %i. A later one finds nothing left to print and stays in
    // the text as written, while %% gives one percent sign.
    EXPECT_EQ(MenuText::FormatInt("Rank %d", 12), "Rank 12");
    EXPECT_EQ(MenuText::FormatInt("%i%%", 5), "5%");
    EXPECT_EQ(MenuText::FormatInt("%d and %d", 1), "1 and %d");
    // A damaged text cannot make the formatter read what was not passed.
    EXPECT_EQ(MenuText::FormatInt("%s %n %x", 3), "%s %n %x");
    EXPECT_EQ(MenuText::FormatInt("trailing %", 3), "trailing %");
    EXPECT_EQ(MenuText::FormatInt(nullptr, 3), "");
    float ratio = 0;
    // With a zero divisor there is no ratio, and the false result tells the caller to show
    // something else.
    EXPECT_FALSE(MenuText::KillRatio(10, 0, ratio));
    ASSERT_TRUE(MenuText::KillRatio(10, 4, ratio));
    // 10 / 4 is 2.5, and 0.005 is added on top.
    EXPECT_FLOAT_EQ(ratio, 2.505f);
}

} // namespace

#include "App/AppMenuEnvironment.h"

namespace {

TEST(AppMenuEnvironment, WithoutARunningApplicationItAnswersTheInertValues)
{
    // No application object exists in this test, so each getter has to notice that and fall back
    // without touching it.
    AppMenuEnvironment env;
    EXPECT_EQ(env.GetResourcePath(3), nullptr);
    EXPECT_EQ(env.GetResourceName(3), nullptr);
    std::vector<char> bytes;
    EXPECT_FALSE(env.ReadResource(3, bytes));
    EXPECT_EQ(env.GetVideoDriver(), nullptr);
    EXPECT_TRUE(env.IsNullDriver());
    EXPECT_EQ(env.GetViewportWidth(), 1024);
    EXPECT_EQ(env.GetViewportHeight(), 600);
    EXPECT_TRUE(env.IsWifiEnabled());
    // The list starts with one touch to show that the call empties it and does not merely add
    // nothing.
    std::vector<MenuTouch> touches{{1, 2, true}};
    env.GetTouches(touches);
    EXPECT_TRUE(touches.empty());
    env.QuitToMenu(); // no level: nothing
    EXPECT_FALSE(env.LoadLanguage(LANGUAGE_FR));
}

} // namespace

#include "App/Application.h"
#include "Sound/SoundManager.h"

namespace {

// The menus' music: started looping unless it already plays.
class MusicSounds : public SoundManager {
public:
    // One line for each start of a sound; the number of lines tells how often the music was really
    // started.
    std::vector<std::string> log;
    bool playing = false;
    // Answers only for the menu music's id, so asking about another sound would count as not
    // playing and lead to a second start.
    bool IsPlaying(int id, bool) override { return playing && id == AppMenuEnvironment::kMenuMusic; }
    int PlayEx(int id, vector3d const* at, bool loop, float gain, float pitch, int fadeMs, bool, void*, int, float,
               float) override
    {
        // Writes down what a caller could get wrong: the id, whether it loops, whether it was
        // given a position, then gain, pitch and fade time. std::to_string prints the floats with
        // six decimals, hence "1.000000" in the expectation.
        log.push_back(std::to_string(id) + (loop ? " loop" : "") + (at ? " placed" : "") + " " + std::to_string(gain) +
                      " " + std::to_string(pitch) + " " + std::to_string(fadeMs));
        // From here on IsPlaying answers true, which is what has to stop the second PlayMenuMusic.
        playing = true;
        return 1;
    }
};

TEST(AppMenuEnvironment, TheMenuMusicStartsOnceAndTheOnlineStoreFlagIsTheApplications)
{
    AppMenuEnvironment env;
    env.PlayMenuMusic(); // no sound manager: nothing
    MusicSounds sounds;
    // The sound manager is reached through a global pointer, here aimed at a local object.
    SoundManager::s_instance = &sounds;
    env.PlayMenuMusic();
    env.PlayMenuMusic();
    // Cleared before the first ASSERT, which could leave the function early and let the pointer
    // outlive the local object.
    SoundManager::s_instance = nullptr;
    ASSERT_EQ(sounds.log.size(), 1u);
    // No "placed" in the line: the music is started without a position in the world.
    EXPECT_EQ(sounds.log[0], "5292 loop 1.000000 1.000000 0");

    EXPECT_FALSE(env.IsGotoOnlineStore());
    env.SetGotoOnlineStore(true);
    EXPECT_TRUE(Application::s_gotoOnlineIAP);
    EXPECT_TRUE(env.IsGotoOnlineStore());
    // The flag is a static of the application, so it is put back to false and does not reach other
    // tests.
    env.SetGotoOnlineStore(false);
    EXPECT_FALSE(Application::s_gotoOnlineIAP);

    // Without the online service the account and room requests go nowhere and nothing waits.
    env.RetrievePassword("ann");
    env.SendOnlineMessage("bob", 8, "title", "body");
    env.CreateLobby("ann", 8, "settings", "player");
    // Starts at a nonzero value, so the false result cannot come merely from a time that was never
    // set.
    unsigned sentAt = 1;
    EXPECT_FALSE(env.IsWaitingForLobby(sentAt));
    env.SetWorldToLoad(0, 0, false); // no in-game state: nothing
}

} // namespace
