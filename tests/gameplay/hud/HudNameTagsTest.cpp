// The name tags over the 3D view: outside a match the nearest named character under the
// reticle, in front of the player and in sight, gets its name beside the screen's centre (read
// back from Mesa); unnamed, flagged, dead, hidden or off-reticle characters get none; a tag
// leaves when its character does; the health bar follows the health; three lock-on markers at
// most follow their targets; the current objective's marker points at its object, in front or
// from behind, while objectives show.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Data/GameSettings.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Level/ObjectiveEngine.h"
#include "Menus/ClipMember.h"
#include "World/LevelData/LevelDataReader.h"
#include "vntools/ObjectivesFile.h"
#include "Menus/MenuManager.h"
#include "Scene/Rooms/SceneRoom.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using menutest::Place;
using menutest::RectShape;
using swfwriter::Bytes;
using swfwriter::concat;

constexpr int kHudMovie = 11219;
constexpr int kTagW = 80;
constexpr int kTagH = 24;
constexpr int kMarker = 20;

// The HUD movie's "ALLIESNAME": two name-tag clips (an orange card with "text_name" and a
// "HealthBar" holding its "mask"), three lock-on markers (green squares), a generic tag and the
// interaction button's icon.
Bytes NameTagMovie()
{
    std::vector<Bytes> tags;
    tags.push_back(RectShape(1, 0, 0, kTagW, kTagH, {255, 128, 0, 255}));
    swfwriter::EditText e;
    e.id = 2;
    e.bounds = {0, kTagW * 20, 0, kTagH * 20};
    e.html = true;
    e.hasText = true;
    e.text = "";
    tags.push_back(swfwriter::defineEditText(e));
    tags.push_back(RectShape(3, 0, 0, 10, 4, {255, 255, 255, 255}));
    tags.push_back(swfwriter::defineSprite(4, 1, concat({swfwriter::placeObject2(Place(1, 3)), swfwriter::showFrame(), swfwriter::endTag()})));
    tags.push_back(swfwriter::defineSprite(5, 1, concat({swfwriter::placeObject2(Place(1, 4, "mask")), swfwriter::showFrame(), swfwriter::endTag()})));
    tags.push_back(swfwriter::defineSprite(6, 1,
                                           concat({swfwriter::placeObject2(Place(1, 1)), swfwriter::placeObject2(Place(2, 2, "text_name")),
                                                   swfwriter::placeObject2(Place(3, 5, "HealthBar")), swfwriter::showFrame(),
                                                   swfwriter::endTag()})));
    tags.push_back(RectShape(7, 0, 0, 16, 16, {0, 255, 0, 255}));
    tags.push_back(swfwriter::defineSprite(8, 1, concat({swfwriter::placeObject2(Place(1, 7)), swfwriter::showFrame(), swfwriter::endTag()})));
    // The match's name tag: the same card, keeping the player icon it is told.
    swfwriter::As2Assembler icon;
    icon.defineFunction("setHUDPlayerIcon", {"n"});
    icon.pushString("this").op(0x1C).pushString("icon").pushString("n").op(0x1C).op(0x4F);
    icon.endFunction();
    tags.push_back(swfwriter::defineSprite(12, 1,
                                           concat({swfwriter::placeObject2(Place(1, 1)), swfwriter::placeObject2(Place(2, 2, "text_name")),
                                                   swfwriter::placeObject2(Place(3, 5, "HealthBar")),
                                                   swfwriter::doAction(icon.finish()), swfwriter::showFrame(), swfwriter::endTag()})));
    // A generic tag: a blue square keeping what its methods are told as texts.
    tags.push_back(hudtest::GenericTagClip(10, 11, {0, 0, 255, 255}, kMarker));
    Bytes overlay = concat({swfwriter::placeObject2(Place(1, 6, "allyName1")), swfwriter::placeObject2(Place(2, 6, "allyName2")),
                            swfwriter::placeObject2(Place(3, 8, "lockOnTarget0")), swfwriter::placeObject2(Place(4, 8, "lockOnTarget1")),
                            swfwriter::placeObject2(Place(5, 8, "lockOnTarget2")), swfwriter::placeObject2(Place(6, 11, "displayTarget0")),
                            swfwriter::placeObject2(Place(7, 8, "weaponName")), swfwriter::placeObject2(Place(8, 12, "allyNameMulti1")),
                            swfwriter::placeObject2(Place(9, 12, "allyNameMulti2")), swfwriter::showFrame(), swfwriter::endTag()});
    tags.push_back(swfwriter::defineSprite(9, 1, overlay));
    tags.push_back(swfwriter::placeObject2(Place(1, 9, "ALLIESNAME")));
    tags.push_back(swfwriter::showFrame());
    tags.push_back(swfwriter::endTag());
    swfwriter::MovieHeader h;
    h.frame = {0, 960 * 20, 0, 640 * 20};
    return swfwriter::movie(h, concat(tags), false);
}

// The camera of the test with one wall: sight to the characters in `hidden` is blocked.
struct WalledView : hudtest::CameraView {
    std::set<GameObject const*> hidden;
    GameObject* screen = nullptr;
    bool LineOfSight(Character&, GameObject& target, vec3 const&, vec3 const&, GameObject*& blocker) const override
    {
        blocker = screen;
        return hidden.count(&target) == 0;
    }
};

class HudNameTagsTest : public CharacterWorld {
protected:
    void SetUp() override { env.paths[kHudMovie] = dir.Write("hud.swf", menutest::Text(NameTagMovie())); }
    void TearDown() override
    {
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    // The HUD movie loaded, the world's characters seen by the camera, the player attached.
    void Load()
    {
        manager = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(manager.get());
        hud.SetTargetView(&view);
        hud.LoadBeforeWorld(false);
        player = Player();
        view.characters.insert(view.characters.begin(), player);
        hud.LoadAfterWorld(world);
    }
    Character* Named(char const* name, float x, float z)
    {
        Character* c = Soldier(name);
        c->SetCharacterName(name);
        c->m_position = {x, 0, z};
        view.characters.push_back(c);
        return c;
    }
    // Frames enough for a choice (75 ms) and its placement.
    void Frames(int n = 4)
    {
        for (int i = 0; i < n; ++i)
            hud.Update(33);
    }
    MenuDisplayName& Tags() { return *hud.GetNameTags(); }
    // The names shown, in pool order.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        for (MenuDisplayName::Instance const& i : Tags().GetPool())
            if (i.reserved && i.root.isVisible())
                out.push_back(manager->GetRoot(kHudMovie)->find("text_name", i.root).getText().c_str());
        return out;
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    WalledView view;
    Hud hud{hudtest::ReferenceScreen()};
    Character* player = nullptr;
};

} // namespace

TEST_F(HudNameTagsTest, TheNameOfTheCharacterUnderTheReticleShowsBesideTheCentreOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Character* alpha = Named("Alpha", 300, 300);
    Load();
    ASSERT_NE(hud.GetNameTags(), nullptr);
    ASSERT_EQ(Tags().GetTags().size(), 1u) << "the player has no tag";

    auto at = [&](int x, int y) { return mesa.At(*manager, x, y); };
    auto near = hudtest::MenuMesa::Near;
    // The card stands 20 units right of and 20 above the reference screen's centre (500, 300);
    // the 960 x 640 movie is drawn at 600 / 640 in the window.
    int const x = static_cast<int>((500 + kTagW / 4) * 0.9375f), y = static_cast<int>((300 + kTagH / 2) * 0.9375f);
    Frames();
    EXPECT_TRUE(Shown().empty()) << "Alpha stands off the reticle";
    EXPECT_TRUE(near(at(x, y), {0, 0, 0}));

    alpha->m_position = {0, 0, 300};
    Frames();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Alpha"});
    EXPECT_TRUE(near(at(x, y), {255, 128, 0})) << "the name card beside the centre";
    EXPECT_TRUE(near(at(static_cast<int>(495 * 0.9375f), y), {0, 0, 0})) << "its left edge";

    // Wherever Alpha moves under the reticle, the card stays by the centre.
    alpha->m_position = {30, 0, 900};
    Frames();
    EXPECT_TRUE(near(at(x, y), {255, 128, 0}));

    // A cutscene takes the tags away.
    player->SetInCutscene(true);
    Frames(1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(near(at(x, y), {0, 0, 0}));
}

TEST_F(HudNameTagsTest, WhoGetsTheTag)
{
    struct Case {
        char const* what;
        float x, z;
        bool named, flagged, dead, hidden;
        bool tagged;
    };
    Case const cases[] = {
        {"a named soldier under the reticle", 0, 300, true, false, false, false, true},
        {"one beside the reticle", 100, 300, true, false, false, false, false},
        {"one without a name", 0, 300, false, false, false, false, false},
        {"one flagged for match tags", 0, 300, true, true, false, false, false},
        {"a dead one", 0, 300, true, false, true, false, false},
        {"one behind a wall", 0, 300, true, false, false, true, false},
        {"one behind the player", 0, -300, true, false, false, false, false},
    };
    Character* c = Named("Bravo", 0, 300);
    Load();
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        c->m_position = {k.x, 0, k.z};
        c->SetCharacterName(k.named ? "Bravo" : nullptr);
        c->SetCharacterFlags(k.flagged ? Character::CF_NAME_TAG : 0u);
        c->SetHealthPoints(k.dead ? 0.0f : 100.0f);
        view.hidden.clear();
        if (k.hidden)
            view.hidden.insert(c);
        hud.ReInitDisplayNames();
        Frames();
        EXPECT_EQ(Shown(), k.tagged ? std::vector<std::string>{"Bravo"} : std::vector<std::string>{});
    }
}

// Outside a match nobody has a team: an ally screening another ally in the same room still
// lets the one behind be named, by their sides, not by teams.
TEST_F(HudNameTagsTest, AnAllyInFrontOfAnotherAllyInTheSameRoomDoesNotHideIt)
{
    struct Case {
        char const* what;
        int screenFaction, behindFaction;
        bool otherRoom;
        bool tagged;
    };
    Case const cases[] = {
        {"an ally behind an ally", 1, 1, false, true},
        {"an ally behind an ally of another room", 1, 1, true, false},
        {"an ally behind an enemy", 2, 1, false, false},
        {"an enemy behind an ally", 1, 2, false, false},
    };
    SceneRoom room(nullptr, nullptr);
    Character* behind = Named("Charlie", 0, 600);
    // The screen has no name: only the one behind it can be labelled.
    Character* screen = Soldier("screen");
    screen->m_position = {0, 0, 300};
    view.characters.push_back(screen);
    view.screen = screen;
    view.hidden.insert(behind);
    Load();
    ASSERT_EQ(player->GetTeam(), -1);
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        screen->SetFaction(k.screenFaction);
        behind->SetFaction(k.behindFaction);
        behind->m_room = k.otherRoom ? &room : nullptr;
        hud.ReInitDisplayNames();
        Frames();
        EXPECT_EQ(Shown(), k.tagged ? std::vector<std::string>{"Charlie"} : std::vector<std::string>{});
    }
    behind->m_room = nullptr;
}

TEST_F(HudNameTagsTest, InAMatchAPlayersTagCarriesHisRankIcon)
{
    // Alice is player 1, of rank 5; the other soldier is nobody's character.
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH);
    Character* alice = Named("alice", -10, 300);
    Character* stranger = Named("stranger", 10, 300);
    match.world.characters[alice] = 1;
    hud.SetMatch(match.sync.get());
    hud.m_multiplayer = true;
    Load();
    Frames();
    vecta::CharacterHandle aliceCard, strangerCard;
    for (MenuDisplayName::Tag const& tag : Tags().GetTags())
        if (tag.shown && tag.instance >= 0)
            (tag.character == stranger ? strangerCard : aliceCard) = Tags().GetPool()[std::size_t(tag.instance)].root;
    ASSERT_TRUE(aliceCard.isValid());
    ASSERT_TRUE(strangerCard.isValid());
    vecta::String buffer;
    EXPECT_STREQ(ClipMember::Get(aliceCard, "icon").toString(buffer).c_str(), "5");
    EXPECT_TRUE(ClipMember::Get(strangerCard, "icon").isUndefined()) << "no player, no icon";

    // A veteran's icon follows the ranks.
    struct Case {
        int rank, veteran, icon;
    } const cases[] = {{1, 0, 1}, {90, 0, 90}, {90, 1, 91}, {40, 10, 100}};
    for (Case const& c : cases) {
        WorldSynchronizer::PlayerInfo info;
        info.bits = std::uint32_t(c.rank) << 21 | std::uint32_t(c.veteran) << 28;
        EXPECT_EQ(info.GetRankIcon(), c.icon) << c.rank << " " << c.veteran;
    }
    EXPECT_EQ(match.sync->GetPlayerIcon(nullptr), -1);
}

TEST_F(HudNameTagsTest, TheNearestWinsAndATagLeavesWithItsCharacter)
{
    // The nearer comes first in the level: the choice does not just take the last candidate.
    Character* nearer = Named("Near", -10, 400);
    Character* far = Named("Far", 10, 800);
    Load();
    Frames();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Near"});
    // Its health on the bar: half health puts the mask half way (1000 twips).
    nearer->SetHealthPoints(nearer->GetFullHealth() / 2);
    Tags().UpdateCharaterHealthBar(nearer);
    MenuDisplayName::Instance const& card = Tags().GetPool()[0];
    EXPECT_FLOAT_EQ(card.healthMask.getPosition().x, 1000.0f);
    EXPECT_FALSE(card.healthBar.isVisible()) << "the bar shows for flagged characters only";

    // The nearer one dies: its card goes back to the pool and the far one's name is written.
    nearer->SetHealthPoints(0.0f);
    Frames();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Far"});
    EXPECT_EQ(Tags().GetTags()[1].character, far);
    EXPECT_TRUE(Tags().GetTags()[1].shown);
    // Another level: the tags of the old one are forgotten (with their movie, or by the
    // overlay when the movie stays).
    hud.QuickLoadBeforeWorld(false);
    MenuDisplayName* names = hud.GetNameTags();
    EXPECT_TRUE(!names || names->GetTags().empty());
}

TEST_F(HudNameTagsTest, ThreeLockOnMarkersAtMostFollowTheirTargets)
{
    Character* targets[4] = {Named("A", -100, 300), Named("B", 0, 300), Named("C", 100, 300), Named("D", 200, 300)};
    Load();
    for (Character* t : targets)
        hud.SetLockOnTag(t);
    for (int i = 0; i < MenuDisplayName::kLockOnTags; ++i) {
        EXPECT_EQ(Tags().GetLockOn(i).target, targets[i]);
        EXPECT_TRUE(Tags().GetLockOn(i).clip.isVisible());
    }
    Frames(1);
    // The camera puts (x, 0, z) at (480 + x, 460): the marker's twips.
    EXPECT_FLOAT_EQ(Tags().GetLockOn(0).clip.getPosition().x, 380.0f * 20);
    EXPECT_FLOAT_EQ(Tags().GetLockOn(0).clip.getPosition().y, 460.0f * 20);
    EXPECT_FLOAT_EQ(Tags().GetLockOn(2).clip.getPosition().x, 580.0f * 20);
    hud.ClearLockOnTag();
    EXPECT_FALSE(Tags().GetLockOn(0).clip.isVisible());
    hud.SetLockOnTag(targets[3]);
    EXPECT_EQ(Tags().GetLockOn(0).target, targets[3]) << "a cleared marker is free again";
}

TEST_F(HudNameTagsTest, TheCurrentObjectivesMarkerPointsAtItsObjectOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    StringMgr strings;
    ASSERT_TRUE(hudtest::LoadStrings(strings, {"", "Gate"}));
    auto* gate = new GameObject(GameObject::kTypeTriggerZone, nullptr, &world);
    gate->m_name = "gate";
    gate->m_position = {200, 0, 300};
    CharacterWorld::manager.Add(gate, false);
    namespace gd = vntools::gamedata;
    gd::ObjectiveNode reach;
    reach.completionType = 1;
    reach.targetName = "gate";
    reach.tagObjectName = "gate";
    reach.indicatorTextId = 1;
    gd::ObjectiveNode list;
    list.kind = 1;
    list.subObjectives = {reach};
    std::string const bytes = gd::ObjectivesFile(list);
    ObjectiveEngine objectives(world);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    ASSERT_TRUE(objectives.LoadObjectives(in, "mission"));
    Load();
    hud.SetObjectiveEngine(&objectives);
    auto at = [&](float x, float y) { return mesa.At(*manager, static_cast<int>(x * 0.9375f), static_cast<int>(y * 0.9375f)); };
    auto near = hudtest::MenuMesa::Near;
    auto member = [&](char const* name) {
        vecta::String buffer;
        return std::string(ClipMember::Get(Tags().GetGenericTag(0).clip, name).toString(buffer).c_str());
    };

    hud.UpdateObjectiveIndicator();
    Frames(1);
    // The camera puts the gate at (680, 460); the tag stands 10 below.
    EXPECT_TRUE(near(at(680 + kMarker / 2, 470 + kMarker / 2), {0, 0, 255})) << "the marker over the gate";
    EXPECT_EQ(member("text"), "Gate|");
    EXPECT_EQ(member("frame"), "0|0");

    // Scripts hide the objectives: the marker goes, and comes back with them.
    hud.ShowObjectives(false);
    Frames(1);
    EXPECT_TRUE(near(at(680 + kMarker / 2, 470 + kMarker / 2), {0, 0, 0}));
    hud.ShowObjectives(true);
    Frames(1);
    EXPECT_TRUE(near(at(680 + kMarker / 2, 470 + kMarker / 2), {0, 0, 255}));

    // Straight behind the player the marker sits at the bottom centre with the arrow down.
    struct BlindView : WalledView {
        bool ScreenPoint(vec3 const&, Vec&) const override { return false; }
    } blind;
    hud.SetTargetView(&blind);
    gate->m_position = player->GetPosition() - player->GetDirection() * 300.0f;
    Frames(1);
    EXPECT_EQ(member("frame"), "0|20");
    EXPECT_FLOAT_EQ(Tags().GetGenericTag(0).clip.getPosition().x, 480.0f * 20);
    EXPECT_FLOAT_EQ(Tags().GetGenericTag(0).clip.getPosition().y, 640.0f * 20);
    hud.SetTargetView(&view);

    // On a turret the marker goes unless the level forces it; a new world forgets the force.
    gate->m_position = {200, 0, 300};
    player->SetUsingTurret(true);
    Frames(1);
    EXPECT_TRUE(near(at(680 + kMarker / 2, 470 + kMarker / 2), {0, 0, 0})) << "hidden over the turret";
    hud.ForceShowObjectivesInTurretMode(true);
    Frames(1);
    EXPECT_TRUE(near(at(680 + kMarker / 2, 470 + kMarker / 2), {0, 0, 255})) << "forced by the level";
    hud.ReInitDisplayNames();
    EXPECT_FALSE(Tags().IsForceShowInTurretMode());
    hud.ForceShowObjectivesInTurretMode(false);
    player->SetUsingTurret(false);

    // A match never shows the single-player marker.
    hud.m_multiplayer = true;
    hud.ShowObjectives(true);
    EXPECT_EQ(Tags().GetGenericTag(0).type, -1);
    EXPECT_FALSE(Tags().GetGenericTag(0).clip.isVisible());
}

// The player's objective-marker option: off, the current objective puts up no marker (and takes
// down the one it had); on again, the marker comes back at the next update.
TEST_F(HudNameTagsTest, TheObjectiveMarkerOptionOffKeepsTheMarkerDown)
{
    StringMgr strings;
    ASSERT_TRUE(hudtest::LoadStrings(strings, {"", "Gate"}));
    auto* gate = new GameObject(GameObject::kTypeTriggerZone, nullptr, &world);
    gate->m_name = "gate";
    gate->m_position = {200, 0, 300};
    CharacterWorld::manager.Add(gate, false);
    namespace gd = vntools::gamedata;
    gd::ObjectiveNode reach;
    reach.completionType = 1;
    reach.targetName = "gate";
    reach.tagObjectName = "gate";
    reach.indicatorTextId = 1;
    gd::ObjectiveNode list;
    list.kind = 1;
    list.subObjectives = {reach};
    std::string const bytes = gd::ObjectivesFile(list);
    ObjectiveEngine objectives(world);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    ASSERT_TRUE(objectives.LoadObjectives(in, "mission"));
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    Load();
    hud.SetObjectiveEngine(&objectives);
    auto shown = [&] {
        MenuDisplayName::GenericTag const& tag = Tags().GetGenericTag(0);
        return tag.type == 0 && tag.target == gate;
    };
    struct Step {
        bool option;
        bool marker;
    } const kSteps[] = {{true, true}, {false, false}, {false, false}, {true, true}};
    for (Step const& step : kSteps) {
        SCOPED_TRACE(step.option ? "option on" : "option off");
        settings.m_objectiveArrow = step.option;
        hud.UpdateObjectiveIndicator();
        Frames(1);
        EXPECT_EQ(shown(), step.marker);
    }
    hud.SetObjectiveEngine(nullptr);
}

// The objective says whether its marker shows the distance in metres (rounded to the nearest)
// and whether it fades with it: whole within 1500 units, half beyond 3500, straight between.
TEST_F(HudNameTagsTest, TheObjectiveSaysWhetherItsMarkerShowsTheDistanceAndFadesWithIt)
{
    StringMgr strings;
    ASSERT_TRUE(hudtest::LoadStrings(strings, {"", "Gate"}));
    auto* gate = new GameObject(GameObject::kTypeTriggerZone, nullptr, &world);
    gate->m_name = "gate";
    CharacterWorld::manager.Add(gate, false);
    Load();
    struct Case {
        int showDistance, fade;
        float distance;
        char const* text;
        float alpha;
    } const kCases[] = {
        {0, 0, 4000, "Gate|", 1.0f},     {1, 0, 1249, "Gate|12 m", 1.0f}, {1, 0, 149, "Gate|1 m", 1.0f},
        {1, 0, 150, "Gate|2 m", 1.0f},   {0, 1, 1000, "Gate|", 1.0f},     {0, 1, 4000, "Gate|", 0.5f},
        {1, 1, 2500, "Gate|25 m", 0.8f},
    };
    namespace gd = vntools::gamedata;
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::to_string(c.showDistance) + " " + std::to_string(c.fade) + " at " + std::to_string(c.distance));
        gd::ObjectiveNode reach;
        reach.completionType = 1;
        reach.targetName = "gate";
        reach.tagObjectName = "gate";
        reach.indicatorTextId = 1;
        reach.tagFlagA = c.showDistance;
        reach.tagFlagB = c.fade;
        gd::ObjectiveNode list;
        list.kind = 1;
        list.subObjectives = {reach};
        std::string const bytes = gd::ObjectivesFile(list);
        ObjectiveEngine objectives(world);
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        ASSERT_TRUE(objectives.LoadObjectives(in, "mission"));
        gate->m_position = player->GetPosition() + lumora::core::vector3df(c.distance, 0, 0);
        hud.SetObjectiveEngine(&objectives);
        hud.UpdateObjectiveIndicator();
        Frames(1);
        MenuDisplayName::GenericTag const& tag = Tags().GetGenericTag(0);
        EXPECT_EQ(tag.target, gate);
        EXPECT_EQ(tag.showDistance, c.showDistance != 0);
        EXPECT_EQ(tag.fadeWithDistance, c.fade != 0);
        vecta::String buffer;
        EXPECT_EQ(std::string(ClipMember::Get(tag.clip, "text").toString(buffer).c_str()), c.text);
        EXPECT_NEAR(tag.clip.getAlpha(), c.alpha, 0.01f);
        hud.SetObjectiveEngine(nullptr);
    }
}

TEST_F(HudNameTagsTest, TheInteractionIconShowsWhileItsButtonIsOfferedOutsideCutscenes)
{
    Load();
    hudtest::Tracker tracker;
    vntools::gamedata::HudLayoutControl root = hudtest::Control(1, "HUD", 0, 0, -1, -1);
    vntools::gamedata::HudLayoutControl clickable = hudtest::Control(1, "ClickableObject", 500, 300, 40, 40);
    clickable.activeAtStart = false;
    root.children.push_back(clickable);
    ASSERT_TRUE(hudtest::SetLayout(hud, &tracker, root));
    vecta::CharacterHandle const& icon = Tags().GetClickableIcon();
    ASSERT_TRUE(icon.isValid());
    Frames(1);
    EXPECT_FALSE(hud.IsClickableIconActive());
    EXPECT_FALSE(icon.isVisible());
    hud.GetEngine()->FindControlByName("ClickableObject")->Activate();
    EXPECT_TRUE(hud.IsClickableIconActive());
    Frames(1);
    EXPECT_TRUE(icon.isVisible());
    player->SetInCutscene(true);
    Frames(1);
    EXPECT_FALSE(icon.isVisible()) << "no tags in a cutscene";
    player->SetInCutscene(false);
    hud.GetEngine()->FindControlByName("ClickableObject")->DeActivate();
    Frames(1);
    EXPECT_FALSE(icon.isVisible());
}
