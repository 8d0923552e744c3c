// Cover: the search's choice by distance, the enemy's side and zones already taken; a held
// cover judged again as the enemy moves; forced and preferred covers; the decisions on the way
// in; the cover conditions and instructions; and the player's moves out of cover.
#include "CharacterFixture.h"
#include "Core/MathConstants.h"

#include "World/States/GameObjectState.h"
#include "World/Zones/CoverZone.h"
#include "World/States/InteractionState.h"
#include "World/Zones/InteractionZone.h"
#include "World/Zones/InteractionZoneJumpDown.h"
#include "AI/PathFinding.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using vec3 = GameObject::vec3;

// An open floor of 100-unit tiles (see LayOpenFloor).
struct CoverLevel : CharacterWorld {
    // Laying the floor in the constructor matters because the tests build this fixture as a plain
    // local object, and gtest calls SetUp only on the objects it creates itself.
    CoverLevel() { LayOpenFloor(); }
    // TestBody is pure virtual in gtest's Test class, so without this empty override a CoverLevel
    // could not be declared inside a TEST. Being able to declare one lets a table-driven test
    // build a fresh level for each row, so no zone, spot or cooldown carries over from the row
    // before.
    void TestBody() override {}

    // The default yaw of 0 turns the zone towards +z, where most tests put the enemy, and 180
    // turns it the other way. Length is in percent: the default gives one spot, while the 250 used
    // further down gives two.
    CoverZone* Zone(vec3 position, int yawDegrees = 0, int lengthPercent = 100, int kind = 0)
    {
        return AddCoverZone(position, yawDegrees, lengthPercent, kind);
    }
    // An enemy soldier at a place on the floor, facing +z, that takes covers within 1000 units
    // and not within 200 of an enemy.
    Character* Seeker(vec3 position, char const* name = "seeker", int faction = 2)
    {
        auto r = CharacterRecord(name, Character::CF_VULNERABLE, 100);
        // The faction decides the side. The default 2 makes the soldier an enemy of the player;
        // the ally test below builds its own record with 1 here.
        r->params[35] = faction;
        r->params[15] = 3000;  // attack range
        r->params[59] = 1000;  // farthest cover
        r->params[72] = 200;   // nearest enemy to a cover
        Character* s = Make(std::move(r));
        Place(s, position);
        return s;
    }
    void Place(GameObject* o, vec3 position)
    {
        // Current and last position are set together so that the jump to the new place does not
        // look like movement, and the floor is initialised only after that, from the place where
        // the object now stands.
        o->m_position = o->m_lastPosition = position;
        o->InitFloor();
    }
    Character* Enemy(vec3 position)
    {
        // The seekers' enemy is the player himself, which is why some rows can move "the enemy"
        // later through world.GetPlayer().
        Character* p = Player();
        Place(p, position);
        return p;
    }
    // A seeker holding a spot in a zone, the zone its target.
    Character* InCover(vec3 seekerAt, vec3 zoneAt)
    {
        // The soldier need not stand in the zone: tests pass two different places to get one that
        // is still on its way. The spot is booked in the zone first, then OccupyCover ties the
        // soldier to it. Tests that want a cover held without a walk to it call SetCoverZone
        // instead.
        Character* s = Seeker(seekerAt);
        CoverZone* zone = Zone(zoneAt);
        zone->TakeCoverSpot(s, false);
        s->OccupyCover(zone);
        return s;
    }
    // Runs the search to its end: false when it never ends.
    bool Search(Character* s)
    {
        // Search index 0 means that no search is running, which is also the state before the first
        // call. The first FindCover therefore stands outside the loop; testing the index
        // beforehand would report a finished search that had not begun. The limit of 64 further
        // calls turns an endless search into a failed assertion instead of a hanging test.
        s->FindCover();
        for (int call = 0; call < 64 && s->GetCoverSearchIndex() != 0; ++call)
            s->FindCover();
        return s->GetCoverSearchIndex() == 0;
    }
};

TEST(CoverSearch, ChoosesByDistanceEnemySideAndRoom)
{
    // Each row arranges the zones and returns the one it expects, or null when the soldier should
    // end up without cover. The callback also gets the soldier, so a row can change his wishes
    // before the search.
    struct Row {
        char const* what;
        std::function<CoverZone*(CoverLevel&, Character*)> setUp;  // the zone expected, or null
    };
    vec3 const seekerAt(1050, 0, 550);
    std::vector<Row> const rows = {
        {"a level without cover zones", [](CoverLevel&, Character*) { return nullptr; }},
        {"the nearer of two", [](CoverLevel& l, Character*) {
             // The farther zone is added first, so the answer can't come from the order in the
             // level: it is 400 across and 300 ahead, 500 units away, against 300 for the one
             // straight ahead.
             l.Zone({1450, 0, 850});
             return l.Zone({1050, 0, 850});
         }},
        {"farther than the record allows", [](CoverLevel& l, Character*) {
             // This zone is 1100 units from the soldier at z 550, past the 1000 his record allows.
             l.Zone({1050, 0, 1650});
             return nullptr;
         }},
        {"a zone turned away from the enemy is passed over", [](CoverLevel& l, Character*) {
             // Turned by 180 degrees, this zone faces -z while the enemy stands at z 1850. It is
             // 300 units away and still loses to one at 500 that faces him.
             l.Zone({1050, 0, 850}, 180);
             return l.Zone({1450, 0, 850});
         }},
        {"a zone whose one spot is held by a nearer soldier", [](CoverLevel& l, Character*) {
             // The holder stands on the zone itself while the searching soldier is 300 units off,
             // so the occupant is the nearer of the two and keeps the only spot.
             CoverZone* taken = l.Zone({1050, 0, 850});
             Character* holder = l.Seeker({1050, 0, 850}, "holder");
             EXPECT_TRUE(taken->TakeCoverSpot(holder, false));
             holder->SetCoverZone(taken);
             return l.Zone({1450, 0, 850});
         }},
        {"a zone too near the enemy", [](CoverLevel& l, Character*) {
             // The player is moved to z 1400, which leaves the first zone 150 units from him,
             // inside the 200 that the record demands between a cover and an enemy.
             l.Place(l.world.GetPlayer(), {1050, 0, 1400});
             l.Zone({1050, 0, 1250});
             return l.Zone({1450, 0, 850});
         }},
        {"an ally's cover too near this soldier refuses every zone", [](CoverLevel& l, Character* s) {
             // Spacing is kept as a square, here that of 300 units. The ally himself is far away
             // at 2500, 2500, but the zone he holds is only 100 units from this soldier. That is
             // enough to refuse even the free zone 500 units away, so the result is null.
             s->SetCoverAllySpacingSq(300.0f * 300.0f);
             CoverZone* theirs = l.Zone({1050, 0, 650});
             Character* ally = l.Seeker({2500, 0, 2500}, "ally");
             theirs->TakeCoverSpot(ally, false);
             ally->SetCoverZone(theirs);
             l.Zone({1450, 0, 850});
             return nullptr;
         }},
        {"a side cover when the soldier does not want one in front", [](CoverLevel& l, Character* s) {
             // Without the wish for a front cover, the zone 300 units ahead loses to one about 600
             // units to the side, even though the nearest-cover flag is set.
             s->SetWantFrontCover(false);
             l.Zone({1050, 0, 850});
             return l.Zone({1650, 0, 500});
         }},
        {"a cover 160 units up", [](CoverLevel& l, Character*) {
             // Height alone rules this zone out, since the same place on the floor is accepted in
             // other rows. The forced cover test below uses the very same position and does get
             // its zone.
             l.Zone({1050, 160, 850});
             return nullptr;
         }},
    };
    for (Row const& row : rows) {
        CoverLevel level;
        Character* s = level.Seeker(seekerAt);
        level.Enemy({1050, 0, 1850});
        // This flag makes the search settle on the nearest candidate instead of drawing one at
        // random, so the rows need no scripted rolls. Flag and wish are set before the row's own
        // setup runs, because a row may override them.
        s->SetCharacterFlag(Character::CF_NEAREST_COVER, true);
        s->SetWantFrontCover(true);
        CoverZone* const expected = row.setUp(level, s);
        ASSERT_TRUE(level.Search(s)) << row.what;
        EXPECT_EQ(s->GetCover(), expected) << row.what;
        if (expected) {
            EXPECT_EQ(s->GetTarget(), expected) << row.what;
            // A successful search leaves no waiting time, and the cover becomes the walking target
            // as well. One that finds nothing sets a delay of 5000.
            EXPECT_EQ(s->GetCoverSearchDelay(), 0) << row.what;
        } else {
            EXPECT_EQ(s->GetCoverSearchDelay(), 5000) << row.what;
        }
    }
}

// The search is spread over several calls. A zone that fails on distance costs nothing and the
// call goes on to the next, but once a zone has been examined and listed the call returns, with
// the index pointing at the zone to look at next.
TEST(CoverSearch, OnePassingZoneIsExaminedPerCall)
{
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 550});
    level.Enemy({1050, 0, 1850});
    level.Zone({1050, 0, 2900});  // too far: passed over in the same call
    CoverZone* a = level.Zone({850, 0, 850});
    CoverZone* b = level.Zone({1250, 0, 850});
    s->SetWantFrontCover(true);
    // The zone at index 0 is 2350 units away and is skipped, the one at index 1 is listed, and the
    // index stops at 2. Candidates are only collected at this stage, so no cover is held yet.
    s->FindCover();
    EXPECT_EQ(s->GetCoverSearchIndex(), 2);
    EXPECT_EQ(s->GetNumFrontCovers(), 1);
    EXPECT_EQ(s->GetCover(), nullptr);
    s->FindCover();
    EXPECT_EQ(s->GetCoverSearchIndex(), 3);
    EXPECT_EQ(s->GetNumFrontCovers(), 2);
    // The frame update carries the search on; the end chooses at random in the front list (the
    // update's own pose roll may come first: both rolls odd).
    level.context.Script({1, 1});
    // With two front covers listed, an odd roll picks the second entry, which is b. The index
    // returns to 0, and only the chosen zone has a spot booked; a was a candidate but loses
    // nothing.
    s->Update(16);
    EXPECT_EQ(s->GetCoverSearchIndex(), 0);
    EXPECT_EQ(s->GetCover(), b);
    EXPECT_EQ(b->GetUsedSpots(), 1);
    EXPECT_EQ(a->GetUsedSpots(), 0);
}

// The list of front covers holds 16 entries, but the best cover is tracked apart from it. A zone
// met when the list is already full can therefore still win when the nearest one is wanted.
TEST(CoverSearch, TheSeventeenthFrontCoverIsListedNowhereButCanBeTheBest)
{
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 550});
    level.Enemy({1050, 0, 1850});
    // Seventeen places from x 150 to 1750, less the one at 1050, give exactly 16 zones and fill
    // the list. All are in reach: the farthest, at x 150, is 900 across and 300 ahead, about 949
    // units away, under the limit of 1000.
    for (int i = 0; i < 17; ++i)
        if (150 + 100 * i != 1050)
            level.Zone({150.0f + 100.0f * static_cast<float>(i), 0, 850});
    // Added last, so the search meets it when the list is full; at 300 units it is also the
    // nearest of all.
    CoverZone* straightAhead = level.Zone({1050, 0, 850});
    s->SetWantFrontCover(true);
    s->SetCharacterFlag(Character::CF_NEAREST_COVER, true);
    ASSERT_TRUE(level.Search(s));
    EXPECT_EQ(s->GetNumFrontCovers(), 16);
    for (int i = 0; i < Character::kMaxCoverCandidates; ++i)
        EXPECT_NE(s->GetFrontCover(i), straightAhead);
    EXPECT_EQ(s->GetBestCover(), straightAhead);
    EXPECT_EQ(s->GetCover(), straightAhead);
}

TEST(CoverSearch, WithEveryZoneTakenTheSoldierKeepsItsCover)
{
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 550});
    level.Enemy({1050, 0, 1850});
    // The cover he already holds faces away from the enemy, so it is kept because nothing else has
    // room and not because it is a good one.
    CoverZone* mine = level.Zone({1050, 0, 450}, 180);
    ASSERT_TRUE(mine->TakeCoverSpot(s, false));
    s->SetCoverZone(mine);
    int n = 0;
    for (float x : {850.0f, 1250.0f}) {
        CoverZone* zone = level.Zone({x, 0, 850});
        Character* holder = level.Seeker({x, 0, 850}, ("holder" + std::to_string(n++)).c_str());
        ASSERT_TRUE(zone->TakeCoverSpot(holder, false));
        holder->SetCoverZone(zone);
        // Checks the precondition: with its holder standing in it, each zone must have no room for
        // this soldier, or the search would have somewhere to go.
        EXPECT_FALSE(zone->HasRoom(s));
    }
    // Asking for a change does not give up the old spot in advance. The search finds nothing, so
    // the spot stays booked, the usual delay of 5000 is set and the request is cleared, which
    // keeps it from being repeated without end.
    s->SetChangeCover(true);
    ASSERT_TRUE(level.Search(s));
    EXPECT_EQ(s->GetCover(), mine);
    EXPECT_EQ(mine->GetUsedSpots(), 1);
    EXPECT_EQ(s->GetCoverSearchDelay(), 5000);
    EXPECT_FALSE(s->IsChangeCover());
}

TEST(CoverSearch, AForcedCoverIsTakenDirectlyAndOneFailingItsTestIsApproachedFiring)
{
    struct Row {
        vec3 zone;
        bool advance;  // the position test fails under test: 160 up only matters to a search
    } const rows[] = {{{1050, 160, 850}, false}, {{1050, 0, 1700}, true}};
    for (Row const& row : rows) {
        CoverLevel level;
        Character* s = level.Seeker({1050, 0, 550});
        level.Enemy({1050, 0, 1850});
        CoverZone* forced = level.Zone(row.zone);
        // With true as its second argument the test refuses both zones. The first is 160 units up;
        // the second is 1150 units from the soldier, over his 1000, and 150 from the enemy, under
        // the required 200.
        EXPECT_FALSE(s->TestCoverPosition(forced, true));
        s->SetForcedCover(forced);
        // The rolls are drawn in the order advance, blind run, slide. As 99 rules out advancing by
        // chance, the advance in the second row can only come from the failed position test.
        level.context.Script({99, 99, 50});  // no advance by chance, no blind run, no slide by chance
        s->FindCover();
        EXPECT_EQ(s->GetCover(), forced);
        EXPECT_EQ(s->GetTarget(), forced);
        EXPECT_EQ(s->GetCoverSearchIndex(), 0) << "no search in the same call";
        EXPECT_EQ(s->IsAdvanceFiring(), row.advance) << row.zone.Y;
        EXPECT_FALSE(s->IsBlindRun());
        EXPECT_EQ(s->IsSlideIntoCover(), !row.advance) << "certain when running in, else the roll";
    }
    // A forced cover without room pushes its farthest occupant out.
    CoverLevel level;
    // The only occupant stands 250 units from the zone, so he is the farthest one. The zone is
    // named as both forced and preferred, and a single FindCover is enough to hand it over and
    // leave the holder without a cover.
    Character* t = level.Seeker({1050, 0, 550});
    CoverZone* full = level.Zone({1050, 0, 850});
    Character* holder = level.Seeker({1050, 0, 1100}, "holder");
    ASSERT_TRUE(full->TakeCoverSpot(holder, false));
    holder->SetCoverZone(full);
    t->SetForcedCover(full);
    t->SetPreferredCover(full);
    t->FindCover();
    EXPECT_EQ(t->GetCover(), full);
    EXPECT_EQ(holder->GetCover(), nullptr);
}

TEST(CoverSearch, APlayersAllyWithoutEnemiesKeepsClearOfThePlayer)
{
    CoverLevel level;
    Character* player = level.Player();
    level.Place(player, {1050, 0, 1050});
    auto r = CharacterRecord("friend", Character::CF_VULNERABLE, 100);
    r->params[35] = 1;
    r->params[59] = 2000;  // farthest cover
    // Having no enemy switches to this tighter limit: the last zone is 1200 units away, within the
    // 2000 above but past 1000, and is refused.
    r->params[60] = 1000;  // farthest cover without enemies
    r->params[70] = 400;   // the player is near within 400
    Character* ally = level.Make(std::move(r));
    level.Place(ally, {1050, 0, 550});
    ASSERT_TRUE(ally->IsAlly());
    // What counts here is the distance from the zone to the player at z 1050, not from the ally.
    // 150 units is refused and 250 accepted, so the clearance required is smaller than the 400
    // within which the player counts as near.
    EXPECT_FALSE(ally->TestCoverPosition(level.Zone({1050, 0, 900}), false));  // 150 from the player
    EXPECT_TRUE(ally->TestCoverPosition(level.Zone({1050, 0, 800}), false));   // 250 from him
    EXPECT_FALSE(ally->TestCoverPosition(level.Zone({2250, 0, 550}), false));  // beyond 1000
}

TEST(CoverSearch, AnEnemyWalkingBehindTheCoverMakesItInvalidAndTheNextSearchFacesHim)
{
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 850});
    Character* player = level.Enemy({1050, 0, 1850});
    CoverZone* front = level.Zone({1050, 0, 850});
    // This zone faces -z, so it is useless against the player at z 1850 and becomes the right one
    // once he has walked round to z 50.
    CoverZone* back = level.Zone({1450, 0, 650}, 180);
    ASSERT_TRUE(front->TakeCoverSpot(s, false));
    s->SetCoverZone(front);
    Structs::GameObjectState record;
    GameObjectState state{record};
    // While the enemy is in front all three conditions hold. After he moves, 153 and 154 drop to 0
    // without the soldier or his zone having changed, because the held cover is judged against the
    // enemy's present place each time.
    EXPECT_EQ(s->SA_CheckCondition(state, 153), 1);
    EXPECT_EQ(s->SA_CheckCondition(state, 154), 1);
    EXPECT_EQ(s->SA_CheckCondition(state, 155), 1);
    level.Place(player, {1050, 0, 50});
    EXPECT_EQ(s->SA_CheckCondition(state, 153), 0);
    EXPECT_EQ(s->SA_CheckCondition(state, 154), 0);
    s->SetWantFrontCover(false);
    ASSERT_TRUE(level.Search(s));
    EXPECT_EQ(s->GetCover(), back);
    EXPECT_EQ(front->GetUsedSpots(), 0) << "the spot left behind is given back";
}

TEST(CoverSearch, ALeftCoverIsPassedOverByTheNextSearch)
{
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 550});
    level.Enemy({1050, 0, 1850});
    CoverZone* first = level.Zone({1050, 0, 850});
    s->SetCharacterFlag(Character::CF_NEAREST_COVER, true);
    s->SetWantFrontCover(true);
    ASSERT_TRUE(level.Search(s));
    ASSERT_EQ(s->GetCover(), first);
    // Leaving by instruction clears cover and target, gives the spot back and remembers the zone
    // as left.
    s->ProcessScriptInstruction(459, 0);
    EXPECT_EQ(s->GetCover(), nullptr);
    EXPECT_EQ(s->GetTarget(), nullptr);
    EXPECT_EQ(s->GetLeftCover(), first);
    EXPECT_EQ(first->GetUsedSpots(), 0);
    // The new zone is about 360 units away and the one just left is 300, so under the
    // nearest-cover flag the first would win again if it were not passed over. The memory lasts
    // for one search: afterwards the left cover is null and that zone may be chosen again.
    CoverZone* second = level.Zone({1250, 0, 850});
    ASSERT_TRUE(level.Search(s));
    EXPECT_EQ(s->GetCover(), second);
    EXPECT_EQ(s->GetLeftCover(), nullptr);
}

TEST(CoverSearch, ArrivalDecisionsFollowTheirRollsAndDistances)
{
    // The soldier is 300 units from his cover in all rows, and a roll succeeds when it is below
    // its chance. In the first row 10 is below 50 twice, so he advances and runs blind; in the
    // second 60 fails twice, so he runs in and slides. The last row repeats the second with
    // sliding forbidden.
    struct Row {
        int advanceChance, advanceMin, advanceMax;
        bool noSlide;
        std::vector<int> rolls;
        bool advance, blind, slide;
    } const rows[] = {
        {50, 0, 1000, false, {10, 10}, true, true, false},   // advancing: the slide is a chance
        {50, 0, 1000, false, {60, 60}, false, false, true},  // runs to its target: slides
        {50, 400, 1000, false, {10, 60}, false, false, true},  // the cover is nearer than 400
        {50, 0, 1000, true, {60, 60}, false, false, false},
    };
    for (Row const& row : rows) {
        CoverLevel level;
        Character* s = level.InCover({1050, 0, 550}, {1050, 0, 850});
        s->SetAdvanceFiringChance(row.advanceChance);
        // The distance limits are handed over as squares. A minimum of 400 becomes 160000, and the
        // soldier's 300 units give 90000, so he is too close to advance even though his roll of 10
        // would have passed.
        s->SetAdvanceFiringMinDistSq(row.advanceMin * row.advanceMin);
        s->SetAdvanceFiringMaxDistSq(row.advanceMax * row.advanceMax);
        s->SetBlindRunChance(50);
        s->SetNoSlide(row.noSlide);
        level.context.Script(row.rolls);
        // This adds to the queue behind the row's rolls, so the slide has a known value to draw if
        // it is reached.
        level.context.Script({0});  // the slide's own roll when it comes to one
        s->DecideCoverArrival(false);
        EXPECT_EQ(s->IsAdvanceFiring(), row.advance) << row.advanceMin;
        EXPECT_EQ(s->IsBlindRun(), row.blind);
        EXPECT_EQ(s->IsSlideIntoCover(), row.slide);
    }
}

TEST(CoverSearch, ABlindRunTakesTheEnemysSideAndEndsNearTheCover)
{
    // The soldier looks along +z from z 550 and his cover is 700 units ahead. The first two
    // enemies are 600 units to one side and 500 ahead, which gives side 0 for his left and 1 for
    // his right. With no side to prefer, or the enemy behind him, the answer is no and the side
    // reads -1.
    struct Row {
        vec3 enemy;
        bool runs;
        int side;
    } const rows[] = {
        {{1650, 0, 1050}, true, 0},  // ahead on the left (yaw 0 faces +z, its right is -x)
        {{450, 0, 1050}, true, 1},
        {{1050, 0, 1850}, false, -1},  // straight ahead
        {{1050, 0, 50}, false, -1},    // behind
    };
    for (Row const& row : rows) {
        CoverLevel level;
        Character* s = level.InCover({1050, 0, 550}, {1050, 0, 1250});
        Character* enemy = level.Enemy(row.enemy);
        s->SetBlindRun(true);
        s->SetSightedTarget(enemy);
        // The question also settles the side, so the side is read after it.
        EXPECT_EQ(s->ShouldRunBlindCover(), row.runs) << row.enemy.X;
        EXPECT_EQ(s->GetBlindRunSide(), row.side) << row.enemy.X;
    }
    // Within 150 units of the cover nothing changes; once over (-2) it stays over.
    CoverLevel level;
    // Only 100 units remain to the cover here, which is inside the 150. The answer is no, but the
    // side chosen earlier is left as it was instead of being reset to -1.
    Character* s = level.InCover({1050, 0, 1150}, {1050, 0, 1250});
    s->SetBlindRun(true);
    s->SetBlindRunSide(1);
    EXPECT_FALSE(s->ShouldRunBlindCover());
    EXPECT_EQ(s->GetBlindRunSide(), 1);
    s->SetBlindRunSide(-2);
    EXPECT_FALSE(s->ShouldRunBlindCover());
    EXPECT_EQ(s->GetBlindRunSide(), -2);
}

TEST(CoverSearch, AShooterFacesItsTargetExceptOnTheWayIntoItsCover)
{
    CoverLevel level;
    Character* s = level.InCover({1050, 0, 550}, {1050, 0, 850});
    // The enemy is level with the soldier at +x, exactly a quarter turn from his heading, while
    // the cover lies straight ahead. A yaw of 0 therefore means that he follows his way, and one
    // of pi/2 in size that he turned to the enemy.
    Character* enemy = level.Enemy({1650, 0, 550});  // on the soldier's left
    s->SetShootTarget(enemy);
    s->StartAction_Shoot();
    s->Update(16);
    EXPECT_NEAR(s->m_rotation.Y, 0.0f, 1e-5f) << "running into cover: its way decides";
    s->SetAdvanceFiring(true);
    s->Update(16);
    EXPECT_NEAR(std::fabs(s->m_rotation.Y), kPi / 2, 1e-4f) << "advancing firing: faces the enemy";
    // Facing the cover wins over the enemy; without a zone it is let go.
    s->m_rotation.Y = 0.0f;
    // Advance firing is still on from the step above, so this also shows that facing the cover
    // takes precedence over it.
    s->SetFaceCover(true);
    s->Update(16);
    EXPECT_NEAR(s->m_rotation.Y, 0.0f, 1e-5f);
    s->ReleaseCover();
    // ReleaseCover is followed by a frame because the wish to face the cover is checked after an
    // update, once there is no zone left to face.
    s->Update(16);
    EXPECT_FALSE(s->IsFaceCover());
}

TEST(CoverConditions, ThePlayersFireIsAnsweredOnceEveryThreeSecondsAndNotInsideCover)
{
    // The rows sit on both sides of each chance. Being shot at reacts below 40, so 39 does and 40
    // does not; being aimed at reacts below 20. In the zone even a roll of 0 brings no reaction.
    struct Row {
        bool shooting, aiming, inZone;
        std::vector<int> rolls;
        bool reacts;
    } const rows[] = {
        {true, false, false, {39}, true}, {true, false, false, {40}, false}, {false, true, false, {19}, true},
        {false, true, false, {20}, false}, {true, false, true, {0}, false},  {false, false, false, {}, false},
    };
    for (Row const& row : rows) {
        CoverLevel level;
        Character* s = level.InCover({1050, 0, row.inZone ? 850.0f : 550.0f}, {1050, 0, 850});
        Character* player = level.Enemy({1050, 0, 1850});
        s->SetShotAtReactChance(40);
        s->SetAimedAtReactChance(20);
        if (row.shooting) {
            player->SetShootTarget(s);
            player->StartAction_Shoot();
        }
        s->SetAimedByHud(row.aiming);
        level.context.Script(row.rolls);
        Structs::GameObjectState record;
        GameObjectState state{record};
        EXPECT_EQ(s->SA_CheckCondition(state, 172), row.reacts) << row.shooting << row.aiming << row.inZone;
        // The cooldown starts whenever the condition is asked, whatever the answer, even in the
        // row with no threat at all. Asking it is therefore not free of effects: a second query
        // within the three seconds gets 0.
        EXPECT_EQ(s->GetThreatCooldown(), 3000);
        // Each scripted roll must have been drawn, including the one of the soldier already inside
        // his cover.
        EXPECT_FALSE(level.context.ScriptedLeft());
        // A roll of 0 is below both chances, so in the rows that reacted before only the running
        // cooldown can refuse it.
        level.context.Script({0});
        EXPECT_EQ(s->SA_CheckCondition(state, 172), 0) << "cooling down";
    }
}

TEST(CoverConditions, EachIdAnswersFromTheCoverState)
{
    struct Row {
        int id;
        std::function<void(CoverLevel&, Character*, CoverZone*)> setUp;  // soldier, its zone
        int answer;
    };
    using L = CoverLevel&;
    using C = Character*;
    using Z = CoverZone*;
    // Every row starts from a soldier standing in the middle of the zone he holds, with that zone
    // as his target, and then changes what the condition should notice. An empty setup is the
    // plain case. In the second row he is put 300 units away, and 155 turns to 0 although his spot
    // is still booked. For 290 the player is exactly 500 units off: the limit of 500 includes him,
    // 400 does not.
    std::vector<Row> const rows = {
        {155, [](L, C, Z) {}, 1},
        {155, [](L l, C s, Z) { l.Place(s, {1050, 0, 550}); }, 0},
        {157, [](L, C, Z) {}, 1},  // a zone 100 high is low cover
        {158, [](L, C, Z) {}, 1},
        {159, [](L, C, Z) {}, 0},
        {162, [](L, C, Z) {}, 1},
        {162, [](L, C s, Z) { s->SetCoverSearchIndex(2); }, 0},
        {86, [](L, C, Z) {}, 1},
        {86, [](L, C s, Z) { s->SetAdvanceFiring(true); }, 0},
        {86, [](L, C s, Z) { s->SetCharacterFlag(Character::CF_NO_RUN, true); }, 0},
        {86, [](L, C s, Z) { s->SetTarget(nullptr); }, 0},
        {97, [](L, C s, Z) { s->SetCrouched(true); }, 1},
        {97, [](L, C s, Z) { s->ReleaseCover(); s->SetCrouched(true); }, 0},
        {290, [](L l, C s, Z) { s->SetNearPlayerDistSq(500 * 500); l.Place(l.Player(), {1050, 0, 1350}); }, 1},
        {290, [](L l, C s, Z) { s->SetNearPlayerDistSq(400 * 400); l.Place(l.Player(), {1050, 0, 1350}); }, 0},
        {74, [](L, C, Z) {}, 1},  // runs to its cover
        {74, [](L, C s, Z) { s->SetAdvanceFiring(true); }, 0},
        {78, [](L, C s, Z) {
             // This row and the next differ only in path length. The slide begins with 360 left
             // and not yet with 380, so the limit lies between the two.
             s->SetSlideIntoCover(true);
             s->SetCharacterFlag(Character::CF_MAY_CROUCH, true);
             s->SetSteerPoint({1050, 0, 900});
             s->SetPathLength(360.0f);
         }, 1},
        {78, [](L, C s, Z) {
             s->SetSlideIntoCover(true);
             s->SetCharacterFlag(Character::CF_MAY_CROUCH, true);
             s->SetSteerPoint({1050, 0, 900});
             s->SetPathLength(380.0f);
         }, 0},
    };
    for (Row const& row : rows) {
        CoverLevel level;
        Character* s = level.InCover({1050, 0, 850}, {1050, 0, 850});
        // The setup runs after the cover is taken and before the condition is asked, so a row may
        // also undo the cover, as the one with ReleaseCover does.
        row.setUp(level, s, s->GetCover());
        Structs::GameObjectState record;
        GameObjectState state{record};
        EXPECT_EQ(s->SA_CheckCondition(state, row.id), row.answer) << "condition " << row.id;
    }
}

TEST(CoverScript, InstructionsOfCover)
{
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 550});
    level.Enemy({1050, 0, 1850});
    CoverZone* zone = level.Zone({1050, 0, 850});
    // 189 rolls the wish for a front cover, then searches.
    s->SetFrontCoverChance(30);
    // With a chance of 30, a roll of 29 sets the wish and 30 clears it. Each use of the
    // instruction rolls anew and then carries the search one step on, so the wish can change in
    // the middle of a search.
    level.context.Script({29});
    s->ProcessScriptInstruction(189, 0);
    EXPECT_TRUE(s->IsWantFrontCover());
    EXPECT_NE(s->GetCoverSearchIndex(), 0);
    level.context.Script({30});
    s->ProcessScriptInstruction(189, 0);
    EXPECT_FALSE(s->IsWantFrontCover());
    // The wish was cleared by the second roll, but the search still ends with this zone, as there
    // is no other.
    EXPECT_EQ(s->GetCover(), zone) << "the search ended with the only zone";
    // 459 leaves it, remembered as left.
    s->ProcessScriptInstruction(459, 0);
    EXPECT_EQ(s->GetCover(), nullptr);
    EXPECT_EQ(s->GetLeftCover(), zone);
    // 465 names the target as preferred cover only when it is one.
    s->SetTarget(zone);
    s->ProcessScriptInstruction(465, 0);
    EXPECT_EQ(s->GetPreferredCover(), zone);
    s->SetTarget(level.world.GetPlayer());
    // With the player as target the instruction does not leave the old preference standing: it is
    // replaced by null.
    s->ProcessScriptInstruction(465, 0);
    EXPECT_EQ(s->GetPreferredCover(), nullptr);
    // 84 turns to the held zone and keeps facing it; 85 lets go and advances firing.
    s->ProcessScriptInstruction(84, 0);
    EXPECT_FALSE(s->IsFaceCover()) << "no zone held: nothing";
    // Taken directly, without a search, so it does not matter that this zone is still remembered
    // as the left cover.
    zone->TakeCoverSpot(s, false);
    s->OccupyCover(zone);
    s->ProcessScriptInstruction(84, 0);
    EXPECT_TRUE(s->IsFaceCover());
    EXPECT_TRUE(s->IsFacingCoverZone());
    // 15 units along the zone's facing is still inside it from the middle, not from its front.
    level.Place(s, {1050, 0, 850});
    EXPECT_FALSE(s->IsNearFrontCoverZone());
    float const front = zone->GetZoneBox().MaxEdge.Z;
    // From 10 units inside the front edge, 15 units forward end 5 units beyond it, and this counts
    // as near the front.
    level.Place(s, {1050, 0, front - 10.0f});
    EXPECT_TRUE(s->IsNearFrontCoverZone());
    // A side is set beforehand so that the reset to -1 by instruction 85 can be seen.
    s->SetBlindRunSide(1);
    s->ProcessScriptInstruction(85, 0);
    EXPECT_FALSE(s->IsFaceCover());
    EXPECT_TRUE(s->IsAdvanceFiring());
    EXPECT_EQ(s->GetBlindRunSide(), -1);
    s->ProcessScriptInstruction(251, 1);
    EXPECT_TRUE(s->IsNoSlide());
    s->ProcessScriptInstruction(251, 0);
    EXPECT_FALSE(s->IsNoSlide());
}

TEST(CoverObjective, AZoneTargetLeadsToTheSpotHeldInIt)
{
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 550});
    CoverZone* zone = level.Zone({1050, 0, 850}, 0, 250);  // two spots
    CoverZone* other = level.Zone({1450, 0, 850});
    s->SetTarget(zone);
    // A zone is no destination in itself, since the place to walk to is that of the booked spot.
    // Without one the refresh clears the target, so the spot must be taken before the soldier is
    // sent off.
    s->RefreshObjectivePosition();
    EXPECT_EQ(s->GetTarget(), nullptr) << "no spot held: the walk stops";
    ASSERT_TRUE(zone->TakeCoverSpot(s, false));
    // The refresh above removed the target, so OccupyCover has to bring it back for the next
    // refresh to have a place to lead to.
    s->OccupyCover(zone);
    s->RefreshObjectivePosition();
    EXPECT_EQ(s->GetObjectivePos(), zone->GetBestCoverPosition(s));
    // Walking anywhere else gives the spot back.
    s->SetTarget(other);
    // The soldier has no spot in the other zone, and a target that is not his cover makes the
    // refresh drop the cover he held along with its booking.
    s->RefreshObjectivePosition();
    EXPECT_EQ(s->GetCover(), nullptr);
    EXPECT_EQ(zone->GetUsedSpots(), 0);
    // An interaction zone is gone to the same way: through a spot held in it.
    Structs::InteractionZone r;
    r.type = 17;
    r.name = "lever";
    r.posX = 1650;
    r.posZ = 850;
    auto* lever = new InteractionZone(17, nullptr, &level.world);
    // The order is the same for every zone built by hand here: the record is loaded, the zone
    // joins the manager, and then it is initialised.
    lever->Load(std::make_unique<Structs::InteractionZone>(r));
    level.manager.Add(lever, false);
    lever->Initialize();
    ASSERT_TRUE(lever->TakeCoverSpot(s, false));
    s->OccupyCover(lever);
    s->RefreshObjectivePosition();
    EXPECT_EQ(s->GetTarget(), lever);
    EXPECT_EQ(s->GetObjectivePos(), lever->GetBestCoverPosition(s));
}

// Entering the interaction state in an interaction zone: the zone interacts (its one-shot
// condition fires once), the zone stops being the target, a spot held in it is given back, the
// zone's options keep the character's flag or turn him its way, and a ledge begins a jump down.
TEST(CoverObjective, EnteringTheInteractionStateRunsTheZonesInteraction)
{
    struct Case {
        char const* what;
        int type;
        bool zoneFlag, animFlag;
    };
    Case const cases[] = {
        {"a lever", 17, false, false},
        {"a lever that keeps the flag", 17, true, false},
        {"a lever that turns its user", 17, false, true},
        {"a ledge", 18, false, false},
    };
    // The character's bit 23 survives entry into the state only when the zone has its zoneFlag
    // set; otherwise it is cleared.
    constexpr std::uint32_t kFlag23 = 1u << 23;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        CoverLevel level;
        Character* s = level.Seeker({1650, 0, 850});
        Structs::InteractionZone r;
        r.type = c.type;
        r.name = "lever";
        r.posX = 1650;
        r.posZ = 850;
        r.rotY = 90;
        r.zoneFlag = c.zoneFlag;
        r.animFlag = c.animFlag;
        // The ledge needs its own class, as the jump down is expected only from type 18.
        InteractionZone* zone = c.type == 18 ? new InteractionZoneJumpDown(18, nullptr, &level.world)
                                             : new InteractionZone(17, nullptr, &level.world);
        zone->Load(std::make_unique<Structs::InteractionZone>(r));
        level.manager.Add(zone, false);
        zone->Initialize();
        // The character is tied to the zone in three ways before he enters the state: by a booked
        // spot, as target and as interaction zone. The checks below show that the first two are
        // undone on entry.
        ASSERT_TRUE(zone->TakeCoverSpot(s, false));
        s->OccupyCover(zone);
        s->SetTarget(zone);
        s->SetInteractionZone(zone);
        // These starting values make each effect visible: the bit is on so that clearing it shows,
        // the yaw of 0.25 differs from the zone's 90 degrees, and the floor height of 40 must
        // reappear as the start of the jump.
        s->m_flags |= kFlag23;
        s->m_rotation.Y = 0.25f;
        s->SetFloorHeight(40.0f);
        Structs::GameObjectState record;
        record.type = GameObjectState::kInteraction;
        InteractionState state{record};
        s->SA_OnFocusGain(state);
        EXPECT_EQ((s->m_flags & kFlag23) != 0, c.zoneFlag);
        EXPECT_EQ(s->m_rotation.Y, c.animFlag ? zone->GetRotation().Y : 0.25f);
        // Reading this condition uses it up: the first query after the interaction gets 1 and the
        // next gets 0, so only one listener can react to it.
        EXPECT_EQ(zone->SA_CheckCondition(state, InteractionZone::kConditionExecute), 1);
        EXPECT_EQ(zone->SA_CheckCondition(state, InteractionZone::kConditionExecute), 0) << "once";
        EXPECT_EQ(s->GetTarget(), nullptr);
        EXPECT_EQ(s->GetCover(), nullptr);
        EXPECT_EQ(zone->GetUsedSpots(), 0);
        EXPECT_TRUE(s->IsInteractionDone());
        EXPECT_EQ(s->ShouldJumpDown(), c.type == 18);
        if (c.type == 18) {
            EXPECT_EQ(s->GetJumpStartFloorY(), 40);
        }
    }
    // Another state's entry leaves the zone alone.
    CoverLevel level;
    Character* s = level.Seeker({1650, 0, 850});
    auto* zone = new InteractionZone(17, nullptr, &level.world);
    Structs::InteractionZone r;
    r.type = 17;
    zone->Load(std::make_unique<Structs::InteractionZone>(r));
    level.manager.Add(zone, false);
    zone->Initialize();
    s->SetInteractionZone(zone);
    Structs::GameObjectState record;
    // The record keeps its default type, so this is not an interaction state. The interaction zone
    // is set as before, which leaves the state's type as the reason why nothing runs.
    GameObjectState idle{record};
    s->SA_OnFocusGain(idle);
    EXPECT_FALSE(s->IsInteractionDone());
    EXPECT_EQ(zone->SA_CheckCondition(idle, InteractionZone::kConditionExecute), 0);
}

// A player closer than 15 units to a tile edge is pushed back to that distance, counted in whole
// units with the fraction kept. 205.3 is 5 past the edge at 200, so it moves by 10 to 215.3; 298
// is 2 short of 300 and moves back by 13 to 285. Negative coordinates mirror this, and the middle
// of a tile stays put.
TEST(CoverPlayer, MovingAwayFromTileEdges)
{
    struct Row {
        float from, to;
    } const rows[] = {{205.3f, 215.3f}, {298.0f, 285.0f}, {150.0f, 150.0f}, {-5.0f, -15.0f}, {-98.0f, -85.0f}, {-150.0f, -150.0f}};
    for (Row const& row : rows) {
        CoverLevel level;
        Character* p = level.Player();
        p->m_position = {row.from, 0, 150};
        p->MoveAwayFromEdge();
        EXPECT_NEAR(p->m_position.X, row.to, 1e-3f) << row.from;
        EXPECT_EQ(p->m_position.Z, 150.0f);
    }
    // Without grids there are no edges to keep from.
    CoverLevel level;
    // With a tile size of 0 the same 205.3 that moved in the first row must stay exactly where it
    // is.
    level.context.gridTileSize = 0;
    Character* p = level.Player();
    p->m_position = {205.3f, 0, 0};
    p->MoveAwayFromEdge();
    EXPECT_EQ(p->m_position.X, 205.3f);
}

TEST(CoverPlayer, TakingAndLeavingCoverToTheFront)
{
    CoverLevel level;
    Character* p = level.Player();
    level.Place(p, {1050, 0, 850});
    p->TakeCover();
    EXPECT_EQ(p->GetActiveCommand(), -1) << "no zone: nothing";
    CoverZone* zone = level.Zone({1050, 0, 850});
    // The player does not search for cover as soldiers do. The zone's own update finds him inside
    // and becomes his cover, so TakeCover has something to act on only after this call.
    zone->Update(16);  // the zone adopts the player standing in it
    ASSERT_EQ(p->GetCover(), zone);
    EXPECT_TRUE(p->HasJustEnteredCover());
    p->TakeCover();
    EXPECT_EQ(p->GetActiveCommand(), 5);
    // Finishing the move puts the player on his objective position, so this point also decides
    // where the exit below begins.
    p->SetObjectivePos({1060, 0, 890});
    p->EndTakeCover();
    EXPECT_EQ(p->GetActiveCommand(), -1);
    EXPECT_EQ(p->m_position.X, 1060.0f);
    EXPECT_TRUE(p->IsCoverButtonArmed());
    EXPECT_TRUE(p->CanExitCoverFront());
    level.world.SetStepHeight(0);  // no step at all: the floor ahead is not reachable
    EXPECT_FALSE(p->CanExitCoverFront());
    // The step height has to be restored before the exit starts, since with 0 the way out in front
    // counts as closed.
    level.world.SetStepHeight(30);
    // Any value other than 0 would do here; it is set so that the reset by StartExitCoverFront
    // shows.
    p->SetPlayerCoverMoveState(3);
    p->StartExitCoverFront();
    EXPECT_EQ(p->GetActiveCommand(), 7);
    EXPECT_TRUE(p->IsInCutscene());
    EXPECT_FALSE(p->IsCoverButtonArmed());
    EXPECT_EQ(p->GetPlayerCoverMoveState(), 0);
    EXPECT_NEAR(p->m_position.X, 1060.0f, 1e-3f);
    // He stood at z 890, 10 units from the edge, and is moved back by 5; x 1060 is far enough from
    // its own edges and keeps its value.
    EXPECT_NEAR(p->m_position.Z, 885.0f, 1e-3f);  // 15 from the tile edge at 900
    EXPECT_TRUE(p->IsExitingCover());
    p->EndExitCover();
    EXPECT_EQ(p->GetActiveCommand(), -1);
    EXPECT_FALSE(p->IsInCutscene());
}

} // namespace

// In its cover by the front edge, already stopped by a wall and pushing on: the step is refused
// and the cover move state tells whether the vault over the front is open (1) or not (3); any
// other push, stance or character just walks.
TEST(CoverPlayer, PushingOnIntoTheCoversWallHoldsThePlayerAndTellsWhetherHeCanVault)
{
    // The fields from blocked onward default to the case in which the player is held, so each row
    // spells out just what departs from it.
    struct Row {
        char const* why;
        bool held;
        int state;
        bool blocked = true;
        vec3 input{0, 0, 1};
        float yaw = 0.0f;
        int command = -1;
        int stepHeight = 30;
    } const rows[] = {
        {"pushing on into the wall", true, 1},
        {"the floor beyond out of reach", true, 3, true, {0, 0, 1}, 0.0f, -1, 0},
        {"not stopped by a wall yet", false, 0, false},
        {"more sideways than on", false, 0, true, {0.8f, 0, 0.5f}},
        {"pulling back", false, 0, true, {0, 0, -1}},
        {"turned from the cover", false, 0, true, {0, 0, 1}, kPi},
        {"still taking the cover", false, 0, true, {0, 0, 1}, 0.0f, 5},
    };
    for (Row const& row : rows) {
        CoverLevel level;
        level.world.SetStepHeight(row.stepHeight);
        Character* p = level.Player();
        // At z 990 the player is still inside the zone centred on 850 but near its front, and the
        // zone's update below can adopt him there.
        level.Place(p, {1050, 0, 990});
        p->m_rotation.Y = row.yaw;
        CoverZone* zone = level.Zone({1050, 0, 850});
        zone->Update(16);
        ASSERT_EQ(p->GetCover(), zone) << row.why;
        ASSERT_TRUE(p->IsInCoverSpot()) << row.why;
        // Wall contact, input and command are set after the zone has adopted the player, right
        // before the step that reads them.
        p->m_blockedByWall = row.blocked;
        p->SetMoveInput(row.input);
        p->SetActiveCommand(row.command);
        vec3 const step(0, 0, 5);
        // The move returns false when the step is refused. A held player stays at z 990 and one
        // who walks gets the full 5 units, to 995, with the cover move state left at 0.
        EXPECT_EQ(p->MoveFromAnimationMotion(step, 33), !row.held) << row.why;
        EXPECT_NEAR(p->m_position.Z, row.held ? 990.0f : 995.0f, 1e-3f) << row.why;
        EXPECT_EQ(p->GetPlayerCoverMoveState(), row.state) << row.why;
    }
    // A soldier in the same place walks on.
    CoverLevel level;
    Character* s = level.Seeker({1050, 0, 990});
    CoverZone* zone = level.Zone({1050, 0, 850});
    zone->TakeCoverSpot(s, false);
    s->OccupyCover(zone);
    // The soldier gets by hand what the zone's update gives the player, so that being a soldier is
    // what differs from the first row. He walks on, and his cover move state stays 0.
    s->SetIsInCoverSpot(true);
    s->m_blockedByWall = true;
    s->SetMoveInput({0, 0, 1});
    EXPECT_TRUE(s->MoveFromAnimationMotion(vec3(0, 0, 5), 33));
    EXPECT_EQ(s->GetPlayerCoverMoveState(), 0);
}
