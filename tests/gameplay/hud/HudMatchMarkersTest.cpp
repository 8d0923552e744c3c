// The match's markers over its objects: which objects each game mode marks, with what type and
// text for the player's side; on Mesa the two flags of a capture-the-flag match marked over the
// level's flag objects, the enemy flag's marker gone once the player holds it and the overlay
// told so; conquest zones marked by their owner and contest from the match's zone states.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Hud/Widgets/HudMatchMarkers.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldMatchWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using menutest::Place;
using menutest::RectShape;
using swfwriter::Bytes;
using swfwriter::concat;
using Marker = HudMatchMarkers::Marker;

constexpr int kHudMovie = 11219;
constexpr int kMatchMovie = 11220;
// Side of each marker's square in pixels. The pixel checks sample at plus kMarker / 2, 10 pixels
// inside the square, so rounding at its edges cannot decide a result.
constexpr int kMarker = 20;

// The static vector owns the objects until the program ends, so the raw pointers stay valid in
// every test; growing it moves the unique_ptrs, not the objects. ACTIVE is set here because a flag
// without it loses its marker.
GameObject* Object(GameObject* owner = nullptr, int type = GameObject::kTypeObject)
{
    static std::vector<std::unique_ptr<GameObject>> objects;
    objects.push_back(std::make_unique<GameObject>(type, nullptr, nullptr));
    GameObject* o = objects.back().get();
    o->m_flags |= GameObject::ACTIVE;
    o->m_owner = owner;
    return o;
}

TEST(HudMatchMarkersPlan, EachModeMarksItsObjectsForThePlayersSide)
{
    GameObject* player = Object(nullptr, GameObject::kTypeCharacter);
    GameObject* other = Object(nullptr, GameObject::kTypeCharacter);
    GameObject* home = Object();
    GameObject* sites[2] = {Object(), Object()};
    // The pickable bomb's state is read from its owner alone: a plain object means it is at home,
    // null means it was dropped, a character means it is carried.
    GameObject* bombAt = nullptr;
    struct Case {
        char const* what;
        int mode, team;
        GameObject* bombOwner;
        // Each marker is its index, the object, the type, the text id and whether it is shown, in
        // the order in which Build has to answer them.
        std::vector<Marker> markers;
        bool bombCarried;
    };
    GameObject* bomb = Object();
    GameObject* pickable = Object();
    GameObject* device = Object();
    // Teams share a marker's type in the bomb modes and differ in its text, while sabotage changes
    // both. A carried bomb gives way to its two sites, whoever of the side carries it, but
    // bombCarried is true only when the carrier is the player himself.
    Case const cases[] = {
        {"timed defuse, defenders", 8, 0, nullptr, {{0, bomb, 1, 131218, true}}, false},
        {"timed defuse, attackers", 8, 1, nullptr, {{0, bomb, 1, 131219, true}}, false},
        {"bomb at home, defenders", 6, 0, home, {{0, pickable, 1, 131218, true}}, false},
        {"bomb at home, attackers", 6, 1, home, {{0, pickable, 1, 131219, true}}, false},
        {"bomb dropped, defenders", 6, 0, bombAt, {{0, pickable, 1, 131219, true}}, false},
        {"bomb dropped, attackers", 6, 1, bombAt, {{0, pickable, 1, 131220, true}}, false},
        {"bomb carried by the player", 6, 1, player, {{0, sites[0], 0, 131221, true}, {1, sites[1], 0, 131221, true}}, true},
        {"bomb carried by a mate", 6, 1, other, {{0, sites[0], 0, 131221, true}, {1, sites[1], 0, 131221, true}}, false},
        {"sabotage, attackers", 5, 0, nullptr, {{0, device, 6, 131225, true}}, false},
        {"sabotage, defenders", 5, 1, nullptr, {{0, device, 7, 131226, true}}, false},
        {"death match marks nothing", 0, -1, nullptr, {}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share this one object, so its owner is set anew for each; otherwise the carrier
        // of one row would leak into the next.
        pickable->m_owner = c.bombOwner;
        HudMatchMarkers::Situation s;
        s.mode = c.mode;
        s.team = c.team;
        s.player = player;
        // Both bombs, the sites and the device are filled in for every mode, so a row also proves
        // that Build picks by mode: mode 8 marks the bomb, mode 6 the pickable one, and mode 0
        // none of them.
        s.bomb = bomb;
        s.pickableBomb = pickable;
        s.bombSites = {sites[0], sites[1]};
        s.device = device;
        HudMatchMarkers::Plan const plan = HudMatchMarkers::Build(s);
        EXPECT_TRUE(plan.active);
        EXPECT_EQ(plan.markers, c.markers);
        EXPECT_EQ(plan.bombCarried, c.bombCarried);
        EXPECT_FALSE(plan.flagMode);
        // Inactive is more than having no markers: the death match row is active with an empty
        // list, whereas a lone host gets an inactive plan in every mode.
        s.hostAlone = true;
        EXPECT_FALSE(HudMatchMarkers::Build(s).active) << "the host alone gets no markers";
        EXPECT_TRUE(HudMatchMarkers::Build(s).markers.empty());
    }
}

TEST(HudMatchMarkersPlan, FlagsShowWhileNoCharacterHoldsThemAndZonesByOwnerAndContest)
{
    GameObject* player = Object(nullptr, GameObject::kTypeCharacter);
    GameObject* base = Object();
    // An owner alone does not hide a flag. The base is a plain object, so both flags start out
    // shown, and only a character as owner takes the marker away.
    GameObject* flags[2] = {Object(base), Object(base)};
    HudMatchMarkers::Situation s;
    s.mode = 2;
    s.team = 1;
    s.player = player;
    s.flags[0] = flags[0];
    s.flags[1] = flags[1];
    HudMatchMarkers::Plan plan = HudMatchMarkers::Build(s);
    // The type goes with the flag's index, 2 for flag 0 and 3 for flag 1, and the text with the
    // player's side. For team 1 flag 0 is the one to capture (131222) and flag 1 the one to
    // protect (131223).
    EXPECT_EQ(plan.markers, (std::vector<Marker>{{0, flags[0], 2, 131222, true}, {1, flags[1], 3, 131223, true}}));
    EXPECT_TRUE(plan.flagMode);
    EXPECT_FALSE(plan.flagCarried);
    // The player takes team 0's flag; team 1's is put away.
    flags[0]->m_owner = player;
    // This flag still belongs to the base, so its marker goes only because ACTIVE is cleared; the
    // other one goes because of its owner. Hidden markers keep their places in the list, with
    // shown false.
    flags[1]->m_flags &= ~GameObject::ACTIVE;
    plan = HudMatchMarkers::Build(s);
    EXPECT_FALSE(plan.markers[0].shown);
    EXPECT_FALSE(plan.markers[1].shown);
    EXPECT_TRUE(plan.flagCarried);

    // The hill reuses flags[0], which the player still holds, so its single marker comes out
    // hidden and flagCarried stays true. The two entries of s.flags are still set and must not be
    // marked in this mode.
    s.mode = 3;
    s.hillFlag = flags[0];
    plan = HudMatchMarkers::Build(s);
    EXPECT_EQ(plan.markers, (std::vector<Marker>{{0, flags[0], 4, 131222, false}}));
    EXPECT_TRUE(plan.flagCarried);

    // Conquest: zone i's types lie 6 x i further.
    GameObject* zones[5] = {Object(), Object(), Object(), Object(), Object()};
    s.mode = 4;
    s.team = 0;
    // Each zone is its object, whether it is contested, and its owner, -1 for none. Before the
    // offset the type is 8 or 9 for an owner of team 0 or 1, 10 without one, and 11 or 13 when
    // contested under team 0 or nobody. Zone 3 is therefore 11 + 6 x 3 = 29.
    s.zones = {{zones[0], false, -1}, {zones[1], false, 0}, {zones[2], false, 1}, {zones[3], true, 0}, {zones[4], true, -1}};
    EXPECT_EQ(HudMatchMarkers::Build(s).markers, (std::vector<Marker>{{0, zones[0], 10, 131227, true},
                                                                       {1, zones[1], 8 + 6, 131228, true},
                                                                       {2, zones[2], 9 + 12, 131227, true},
                                                                       {3, zones[3], 11 + 18, 131229, true},
                                                                       {4, zones[4], 13 + 24, 131229, true}}));
    s.team = 1;
    EXPECT_EQ(HudMatchMarkers::Build(s).markers[1].textId, 131227) << "another team's zone is to capture";
    EXPECT_EQ(HudMatchMarkers::Build(s).markers[2].textId, 131228) << "the own team's zone is to hold";
}

// The HUD movie's "ALLIESNAME" with five generic tags: 0 blue, 1 red, the others grey.
Bytes MarkerMovie()
{
    // Each call defines a shape and the sprite that places it, so the tag sprites are 2, 4 and 6.
    // They come ahead of sprite 7, which refers to them, as a movie's definitions have to precede
    // their use.
    std::vector<Bytes> tags;
    tags.push_back(hudtest::GenericTagClip(1, 2, {0, 0, 255, 255}, kMarker));
    tags.push_back(hudtest::GenericTagClip(3, 4, {255, 0, 0, 255}, kMarker));
    tags.push_back(hudtest::GenericTagClip(5, 6, {128, 128, 128, 255}, kMarker));
    std::vector<Bytes> overlay;
    // Tags 2 to 4 share sprite 6, but each is an instance with its own depth and name, so each
    // keeps its own text and frame.
    for (int i = 0; i < 5; ++i)
        overlay.push_back(swfwriter::placeObject2(Place(i + 1, i == 0 ? 2 : i == 1 ? 4 : 6, "displayTarget" + std::to_string(i))));
    overlay.push_back(swfwriter::showFrame());
    overlay.push_back(swfwriter::endTag());
    tags.push_back(swfwriter::defineSprite(7, 1, concat(overlay)));
    tags.push_back(swfwriter::placeObject2(Place(1, 7, "ALLIESNAME")));
    tags.push_back(swfwriter::showFrame());
    tags.push_back(swfwriter::endTag());
    swfwriter::MovieHeader h;
    // The frame is given in twips, 20 to a pixel, which makes the stage 960 x 640.
    h.frame = {0, 960 * 20, 0, 640 * 20};
    return swfwriter::movie(h, concat(tags), false);
}

// The HUD with the objects of a level world built over the test's world.
struct MatchHud : Hud {
    MatchHud() : Hud(hudtest::ReferenceScreen()) {}
    // The world the HUD passes in is ignored in favour of the test's own. Until Load sets the
    // pointer nothing is gathered, and the situation stays as the caller made it.
    void GatherMatchObjects(WorldSynchronizer& match, HudMatchMarkers::Situation& s) const override
    {
        if (objects)
            Hud::GatherMatchObjects(*objects, match, s);
    }
    WorldMatchWorld const* objects = nullptr;
};

class HudMatchMarkersTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hudtest::LoadStringIds(strings, {{131222, "Capture"}, {131223, "Protect"}, {131227, "Take"},
                                                     {131228, "Hold"}, {131229, "Contested"}}));
        env.paths[kHudMovie] = dir.Write("hud.swf", menutest::Text(MarkerMovie()));
        // The overlay draws nothing; its methods keep what they are told.
        menutest::Screen messages{"MultiMessages", {0, 0, 0, 0}};
        swfwriter::As2Assembler a;
        for (char const* member : {"flag", "bomb"}) {
            a.defineFunction(std::string(member) + "IndicatorVisibility", {"v"});
            // The stack receives the object, the member's name and the value before the set-member
            // opcode, so flagIndicatorVisibility(v) does this.flag = v, which Overlay("flag")
            // reads back.
            a.pushString("this").op(0x1C).pushString(member).pushString("v").op(0x1C).op(0x4F);
            a.endFunction();
        }
        messages.script = a.finish();
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({messages})));
    }
    void TearDown() override
    {
        // The HUD was given a raw pointer to the manager and outlives it, being a fixture member,
        // so it has to let go before the manager is destroyed.
        hud.SetMenuManager(nullptr);
        menus.reset();
    }
    // Both tests place their objects before Load, because Load calls CacheObjects once and does
    // not repeat it for objects added afterwards.
    GameObject* Placed(int metatype, float x, float z)
    {
        auto* o = new GameObject(GameObject::kTypeObject, nullptr, &world);
        o->m_metatype = metatype;
        o->m_flags |= GameObject::ACTIVE;
        o->m_position = {x, 0, z};
        manager.Add(o, false);
        return o;
    }
    // The menu manager is attached before the loading steps that need its movies, and the match is
    // set only after the world is loaded. The final menu update runs before a test looks at any
    // clip.
    void Load(matchtest::HostFixture& match)
    {
        objects.CacheObjects();
        hud.objects = &objects;
        menus = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(menus.get());
        hud.SetTargetView(&view);
        hud.QuickLoadBeforeWorld(true);
        hud.LoadBeforeWorld(true);
        player = Player();
        view.characters.push_back(player);
        hud.LoadAfterWorld(world);
        hud.SetMatch(match.sync.get());
        menus->Update(42);
    }
    // A frame that sets the markers and one that places them.
    void Frames()
    {
        hud.Update(33);
        hud.Update(33);
    }
    MenuDisplayName& Tags() { return *hud.GetNameTags(); }
    std::string Member(vecta::CharacterHandle clip, char const* name)
    {
        // The text is copied into the returned string while the buffer it may point into is still
        // alive.
        vecta::String buffer;
        return ClipMember::Get(clip, name).toString(buffer).c_str();
    }
    std::string Overlay(char const* name) { return Member(hud.GetMultiMessage()->getCharacter(), name); }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> menus;
    StringMgr strings;
    hudtest::CameraView view;
    MatchHud hud;
    WorldMatchWorld objects{world, 0};
    Character* player = nullptr;
};

} // namespace

TEST_F(HudMatchMarkersTest, BothFlagsAreMarkedAndTheHeldOneLosesItsMarkerOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    // The host's player 0 is on team 0.
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_CTF);
    // These two share their positions with the pair below, yet the tags must target 192 and 193.
    // With the player on team 0, 192 is his side's flag.
    Placed(190, -200, 300);
    Placed(191, 200, 300);
    GameObject* ours = Placed(192, -200, 300);
    GameObject* theirs = Placed(193, 200, 300);
    Load(match);
    ASSERT_NE(hud.GetNameTags(), nullptr);
    ASSERT_NE(hud.GetMultiMessage(), nullptr);
    // The 640 high stage is drawn 600 pixels high, a factor of 0.9375. Stage point (290, 180), the
    // middle of our flag's marker, is read at window pixel (271, 168).
    auto at = [&](float x, float y) { return mesa.At(*menus, static_cast<int>(x * 0.9375f), static_cast<int>(y * 0.9375f)); };
    auto near = hudtest::MenuMesa::Near;

    Frames();
    EXPECT_EQ(Tags().GetGenericTag(0).target, ours);
    EXPECT_EQ(Tags().GetGenericTag(1).target, theirs);
    // The clip joins its two arguments with a bar, so the trailing one shows that the second
    // argument was empty.
    EXPECT_EQ(Member(Tags().GetGenericTag(0).clip, "text"), "Protect|");
    EXPECT_EQ(Member(Tags().GetGenericTag(1).clip, "text"), "Capture|");
    EXPECT_EQ(Member(Tags().GetGenericTag(1).clip, "frame"), "3|0");
    // The camera puts a flag 300 above (x, 0, z) at (480 + x, 160); the marker stands 10 below.
    EXPECT_TRUE(near(at(280 + kMarker / 2, 170 + kMarker / 2), {0, 0, 255})) << "our flag's marker";
    EXPECT_TRUE(near(at(680 + kMarker / 2, 170 + kMarker / 2), {255, 0, 0})) << "their flag's marker";
    // Midway between the two markers the screen must stay black, so the colours found above come
    // from separate squares and not from one wide fill.
    EXPECT_TRUE(near(at(480, 170 + kMarker / 2), {0, 0, 0}));
    EXPECT_EQ(Overlay("flag"), "false");
    EXPECT_EQ(Overlay("bomb"), "false");

    // The player takes their flag: its marker goes, the overlay shows the carried flag.
    theirs->m_owner = player;
    Frames();
    EXPECT_TRUE(near(at(680 + kMarker / 2, 170 + kMarker / 2), {0, 0, 0}));
    EXPECT_TRUE(near(at(280 + kMarker / 2, 170 + kMarker / 2), {0, 0, 255}));
    EXPECT_EQ(Overlay("flag"), "true");
    // Dropped where the player stood, it is marked there.
    theirs->m_owner = nullptr;
    // x = 100 puts the flag at 580 on the stage, and the square's middle is then sampled at (590,
    // 180).
    theirs->m_position = {100, 0, 300};
    Frames();
    EXPECT_TRUE(near(at(580 + kMarker / 2, 170 + kMarker / 2), {255, 0, 0}));
    EXPECT_EQ(Overlay("flag"), "false");
}

TEST_F(HudMatchMarkersTest, ConquestZonesFollowTheMatchsZoneStates)
{
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_CONQUEST);
    // All three share one metatype, and tag i is expected on the zone placed i-th.
    GameObject* zones[3] = {Placed(98, -300, 500), Placed(98, 0, 500), Placed(98, 300, 500)};
    Load(match);
    MatchModeState& modes = match.sync->GetModes();
    // Zone 0 is left without an owner, so the three types are 10 for nobody's, 8 + 6 for team 0's
    // zone 1 and 9 + 12 for team 1's zone 2.
    modes.SetConquestZoneTeam(1, 0);
    modes.SetConquestZoneTeam(2, 1);
    hud.Update(33);
    int const expected[3] = {10, 8 + 6, 9 + 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tags().GetGenericTag(i).target, zones[i]);
        EXPECT_EQ(Tags().GetGenericTag(i).type, expected[i]) << i;
        EXPECT_TRUE(Tags().GetGenericTag(i).clip.isVisible()) << i;
    }
    EXPECT_EQ(Tags().GetGenericTag(1).text, "Hold");
    // Players of both teams in zone 2: contested, and only then written again.
    modes.AddPlayerInConquestZone(2, 0, 0, 0);
    modes.AddPlayerInConquestZone(2, 1, 1, 0);
    hud.Update(33);
    // Zone 2 still belongs to team 1, and a contested zone of that team has base type 12; the
    // second 12 is the offset of zone 2.
    EXPECT_EQ(Tags().GetGenericTag(2).type, 12 + 12);
    EXPECT_EQ(Tags().GetGenericTag(2).text, "Contested");
    // Another level: no marker keeps an object of the old one.
    hud.QuickLoadBeforeWorld(true);
    // Every generic tag is checked, not just the three in use. The tags themselves may be gone
    // after the reload, which counts as holding no object.
    for (int i = 0; i < MenuDisplayName::kGenericTags; ++i)
        EXPECT_EQ(hud.GetNameTags() ? hud.GetNameTags()->GetGenericTag(i).target : nullptr, nullptr);
}
