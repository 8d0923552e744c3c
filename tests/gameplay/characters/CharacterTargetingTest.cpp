// Choosing the shoot target by interest points, the aim countdown and the push between characters.
#include "CharacterFixture.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Scores other characters as shoot targets for a soldier, lets it choose one, and checks the aim
// countdown and the way characters push each other aside. Candidates join the shared world through
// the manager, and SelectEnemy finds them there without being handed a list. The tests mostly set
// interest weights on the soldier and a reveal percentage on the candidate, then read
// GetInterestPoints or GetShootingTarget. Where the distance weight matters the weapon attack
// range must be set as well, because the score falls off over that range. Characters stay in the
// world until the test ends, so a test that wants one out of the choice kills it or sets its
// reveal to 0.
struct Targeting : CharacterWorld {
    using vec3 = GameObject::vec3;
    // A visible candidate that reveals itself fully.
    Character* Candidate(char const* name, int faction, vec3 position, bool human = true)
    {
        Character* c = human ? Soldier(name) : Vehicle(name);
        c->SetFaction(faction);
        // Reveal is a percentage applied to the summed weights, so 100 leaves the sum as it is and
        // the expected scores can be worked out from the weights alone.
        c->SetRevealsOnAttack(100);
        c->m_position = position;
        return c;
    }
    Character* Vehicle(char const* name)
    {
        // The kind goes to the constructor, so a vehicle cannot be made from a finished soldier.
        // The record is loaded before the manager gets the object, and no test deletes it.
        auto* v = new Character(GameObject::kTypeVehicle, nullptr, &world, &context);
        v->Load(CharacterRecord(name, 0, 500));
        manager.Add(v, false);
        return v;
    }
};

TEST_F(Targeting, InterestPointsAddTheRecordsWeightsAndScaleByTheCandidatesReveal)
{
    Character* s = Soldier();
    Character* p = Player();
    p->SetRevealsOnAttack(50);
    // Five times the range of 1000 away and crouched, so only the player weight is left: 30 * 50 /
    // 100 = 15.
    p->m_position = {0, 0, 5000};
    p->SetCrouched(true);
    s->SetWeaponAttackRange(1000);
    s->SetInterestPlayer(30);
    EXPECT_EQ(s->GetInterestPoints(p), 15);

    p->m_position = {0, 0, 250};  // a quarter of the range away: three quarters of 40
    p->SetRevealsOnAttack(100);
    s->SetInterestDistance(40);
    EXPECT_EQ(s->GetInterestPoints(p), 30 + 30);
    s->SetInterestStanding(7);
    s->SetInterestPlayerAimingAtMe(100);
    // Set far above the other weights so that it would stand out in the sum. The total of 167
    // shows that a player who aims at the soldier earns the player's own weight of 100 and not
    // this one as well.
    s->SetInterestAimingAtMe(1000);
    p->SetCrouched(false);
    p->SetShootTarget(s);
    EXPECT_EQ(s->GetInterestPoints(p), 60 + 7 + 100);
    s->SetInterestPerAlly(5);
    Character* ally = Soldier("ally");
    ally->SetShootTarget(p);
    EXPECT_EQ(s->GetInterestPoints(p), 60 + 7 + 100 + 5);
    ally->SetHealthPoints(0.0f);  // a dead ally's aim counts no more
    EXPECT_EQ(s->GetInterestPoints(p), 60 + 7 + 100);
    // The percentage multiplies the whole sum, so a reveal of 0 wipes out every weight at once.
    p->SetRevealsOnAttack(0);
    EXPECT_EQ(s->GetInterestPoints(p), 0);
}

TEST_F(Targeting, ANearVehicleOutsideAMatchIsNeverChosen)
{
    Character* s = Soldier();
    s->SetInterestVisible(50);
    s->SetInterestDistance(50);
    s->SetWeaponAttackRange(2000);
    Character* v = Candidate("jeep", 1, {0, 0, 400}, false);
    // The score of -1 is kept apart from 0: it rules the vehicle out despite the weights for
    // visibility and distance. The same vehicle at 600 units is accepted below, so the limit lies
    // between 400 and 600.
    EXPECT_EQ(s->GetInterestPoints(v), -1);
    s->SelectEnemy();
    EXPECT_EQ(s->GetShootingTarget(), nullptr);
    v->m_position = {0, 0, 600};
    s->SelectEnemy();
    EXPECT_EQ(s->GetShootingTarget(), v);
}

TEST_F(Targeting, AFlaggedVehicleScoresOnlyWithHumanEnemiesNearIt)
{
    Character* s = Soldier();
    s->SetWeaponAttackRange(5000);
    s->SetInterestDistance(100);
    s->SetInterestPerHumanNear(10);
    Character* v = Candidate("truck", 1, {0, 0, 1000}, false);
    // This is the bit that the test of neutral characters below names kEscorted.
    v->SetCharacterFlag(1u << 20, true);
    // With no human enemy near it the whole score is 0, even the share for distance.
    EXPECT_EQ(s->GetInterestPoints(v), 0);
    // Stands 300 units from the truck, which counts as near. The distance share is 100 * (1 - 1000
    // / 5000) = 80, and one human adds 10.
    Candidate("escort", 1, {0, 0, 1300});
    EXPECT_EQ(s->GetInterestPoints(v), 80 + 10);
}

TEST_F(Targeting, EqualScoresKeepTheFirstAndTheBestIsFacedAndAimed)
{
    Character* s = Soldier();
    s->SetWeaponAttackRange(1000);
    s->SetInterestDistance(100);
    Character* first = Candidate("first", 1, {300, 0, 0});
    // Mirrors the first candidate at the same distance, so both score 100 * (1 - 300 / 1000) = 70
    // and only the order in which they were added decides.
    Candidate("second", 1, {-300, 0, 0});
    s->SelectEnemy();
    EXPECT_EQ(s->GetShootingTarget(), first);
    // Scores 100 * (1 - 100 / 1000) = 90 against 70, so it replaces a target that is still valid.
    Character* nearer = Candidate("nearer", 1, {0, 0, 100});
    s->SelectEnemy();
    EXPECT_EQ(s->GetShootingTarget(), nearer);
    EXPECT_NEAR(s->m_rotation.Y, 0.0f, 1e-4f);  // faces +z at once
    nearer->SetRevealsOnAttack(0);  // out of the choice
    nearer->m_flags &= ~static_cast<std::uint32_t>(GameObject::FLASHABLE);
    first->SetHealthPoints(0.0f);
    // With the nearest scoring 0 and the first one dead, the remaining candidate wins with its 70
    // points, although the soldier still held another target.
    s->SelectEnemy();
    EXPECT_STREQ(s->GetShootingTarget()->GetName(), "second");
}

// Outside a match a neutral character is a target only when it is an escorted one, alive, and
// scores better than the enemies; a non-human one also needs humans of the other side near it.
TEST_F(Targeting, OutsideAMatchOnlyEscortedNeutralsAreTargets)
{
    Character* s = Soldier();
    s->SetWeaponAttackRange(1000);
    s->SetInterestDistance(100);
    constexpr std::uint32_t kEscorted = 1u << 20;
    struct Case {
        bool escorted, alive, human;
        float neutralAt, enemyAt;  // 0: no enemy
        bool neutralTaken, enemyTaken;
    };
    // Rows four and five swap the distances. At 300 units a character scores 70 and at 500 units
    // 50, so the better score wins whichever side it belongs to.
    Case const cases[] = {
        {false, true, true, 300, 0, false, false},
        {true, true, true, 300, 0, true, false},
        {true, false, true, 300, 0, false, false},
        {true, true, true, 300, 500, true, false},
        {true, true, true, 500, 300, false, true},
        {true, true, false, 300, 0, false, false},  // a vehicle with no human near scores 0
    };
    int i = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(i);
        // Characters of earlier rows stay in the manager, so each row gives its own a different
        // name.
        std::string const name = "neutral" + std::to_string(i++);
        // Neutral by its record, as the level's queries sort characters.
        auto record = CharacterRecord(name.c_str(), Character::CF_VULNERABLE | (c.escorted ? kEscorted : 0u), 100);
        record->params[35] = GameObject::kNeutralFaction;
        auto* n = new Character(c.human ? GameObject::kTypeCharacter : GameObject::kTypeVehicle, nullptr, &world, &context);
        // Counting as human takes the head bone as well as the object kind, so the vehicle row
        // clears both.
        n->SetHasHeadBone(c.human);
        n->Load(std::move(record));
        manager.Add(n, false);
        n->SetRevealsOnAttack(100);
        n->m_position = {0, 0, c.neutralAt};
        if (!c.alive)
            n->SetHealthPoints(0.0f);
        Character* e = c.enemyAt > 0 ? Candidate(("enemy" + name).c_str(), 1, {0, 0, c.enemyAt}) : nullptr;
        // Drops the choice of the previous row, which could otherwise still be set in a row that
        // expects no target.
        s->ClearShootTarget();
        s->SelectEnemy();
        GameObject* const expected = c.neutralTaken ? n : c.enemyTaken ? e : nullptr;
        EXPECT_EQ(s->GetShootingTarget(), expected);
        // A dead character is not chosen, so killing both leaves the next row with only its own
        // candidates. The enemy is null in rows without one.
        for (Character* gone : {n, e})
            if (gone)
                gone->SetHealthPoints(0.0f);
    }
}

TEST_F(Targeting, InAMatchAVisibleHumanOutranksAHigherScoringVehicle)
{
    context.inMatch = true;
    Character* s = Soldier();
    s->SetMatchTeam(0);
    s->SetWeaponAttackRange(10000);
    s->SetInterestDistance(100);
    // Scores 100 * (1 - 1000 / 10000) = 90, far above the human, so only the preference for humans
    // can explain the final choice.
    Character* v = Candidate("jeep", 2, {0, 0, 1000}, false);
    v->SetMatchTeam(1);
    Character* h = Candidate("rifleman", 2, {0, 0, 9999});
    h->SetMatchTeam(1);
    h->SetRevealsOnAttack(1);  // scores 0
    AwarenessInfo record(&world);
    record.SetOwner(s);
    s->SetAwarenessRecord(&record);
    // The number matches the squared distance to the soldier: 1000 * 1000 here, and about 9999 *
    // 9999 for the human below.
    record.AddActiveEnemy(v, 1e6f);
    record.AddVisibleCharacter(v, 2);
    s->SelectEnemy();
    EXPECT_EQ(s->GetShootingTarget(), v);  // the human is not seen
    record.AddActiveEnemy(h, 1e8f);
    record.AddVisibleCharacter(h, 2);
    s->SelectEnemy();
    EXPECT_EQ(s->GetShootingTarget(), h);
    // The record is a local that dies with this test body, while the soldier lives on until the
    // fixture is torn down, so the pointer has to be cleared first.
    s->SetAwarenessRecord(nullptr);
}

TEST_F(Targeting, AimingCountsDownFromTheWeaponsAimTimeAfterEachChange)
{
    Character* s = Soldier();
    Character* a = Candidate("a", 1, {0, 0, 100});
    Character* b = Candidate("b", 1, {0, 0, 200});
    s->SetAimTimeFactor(0.5f);
    s->SetShootTarget(a);
    s->AimEnemy();  // unarmed: nothing changes
    EXPECT_TRUE(s->HasEnemyInAim());
    TestRifle rifle;
    rifle.aimTime = 1000;
    Arm(s, rifle);
    // The target was set before the weapon was there, yet the countdown starts now: 1000 * 0.5 =
    // 500.
    s->AimEnemy();
    EXPECT_FALSE(s->HasEnemyInAim());
    EXPECT_EQ(s->GetAimCountdown(), 500);
    s->UpdateAim(300);
    s->AimEnemy();  // the same target: the countdown goes on
    EXPECT_EQ(s->GetAimCountdown(), 200);
    // Far more than the 200 left; overshooting simply ends the countdown.
    s->UpdateAim(999);
    EXPECT_TRUE(s->HasEnemyInAim());
    s->SetShootTarget(b);
    s->AimEnemy();
    EXPECT_EQ(s->GetAimCountdown(), 500);
    s->UpdateAim(500);
    // Forgets whom the soldier was aiming at, so aiming at the same target again starts from the
    // full 500.
    s->UnaimEnemy();
    s->AimEnemy();
    EXPECT_EQ(s->GetAimCountdown(), 500);
    EXPECT_FLOAT_EQ(s->GetAttackRange(), static_cast<float>(s->GetWeaponAttackRange()));
}

TEST_F(Targeting, TheClosestEnemySkipsNeutralsUnlessAsked)
{
    Character* s = Soldier();
    Character* neutral = Candidate("civilian", 3, {0, 0, 50});
    Character* enemy = Candidate("enemy", 1, {0, 0, 500});
    // The nearest of the three, yet neither call returns it: asking for neutrals does not let
    // friends in.
    Candidate("friend", 2, {0, 0, 10});
    EXPECT_EQ(s->GetClosestEnemy(false), enemy);
    EXPECT_EQ(s->GetClosestEnemy(true), neutral);
}

TEST_F(Targeting, ThePushGrowsAsACharacterInFrontComesNearer)
{
    Character* s = Soldier();
    Character* o = Soldier("other");
    // The offset to itself has no length, and the result must still be a plain zero; a NaN from
    // normalising it would fail here.
    EXPECT_EQ(s->GetEnemyPosModifier(*s).getLengthSQ(), 0.0f);
    o->m_position = {0, 0, 100};  // at the radius: no push
    EXPECT_EQ(s->GetEnemyPosModifier(*o).getLengthSQ(), 0.0f);
    o->m_position = {0, 0, 50};  // straight ahead, half the radius: (1 * 0.25) of the offset
    GameObject::vec3 const push = s->GetEnemyPosModifier(*o);
    // A quarter of the offset of 50 is 12.5, negative because the push points away from the other
    // character.
    EXPECT_NEAR(push.Z, -50.0f * 0.25f, 1e-3f);
    o->m_position = {0, 0, -50};  // behind: no push
    EXPECT_NEAR(s->GetEnemyPosModifier(*o).getLengthSQ(), 0.0f, 1e-6f);
}

} // namespace

namespace {

TEST_F(Targeting, TheRecordGivesTheWeightsAndRanges)
{
    auto record = CharacterRecord("reader", 0, 100);
    record->params[32] = 40;
    record->params[69] = 30;
    record->params[15] = 120;
    // Kept as a square, 700 * 700 = 490000, so it can be compared with squared distances.
    record->params[82] = 700;
    record->params[52] = 900;
    record->params[16] = 3000;  // auto-lock distance max, min and zone scale
    record->params[17] = 200;
    record->params[18] = 150;
    Character* s = Make(std::move(record));
    EXPECT_EQ(s->GetAutoLockDistanceMax(), 3000);
    EXPECT_EQ(s->GetAutoLockDistanceMin(), 200);
    EXPECT_EQ(s->GetAutoLockZoneScale(), 150);
    EXPECT_EQ(s->GetInterestDistance(), 40);
    EXPECT_EQ(s->GetInterestPlayer(), 30);
    EXPECT_EQ(s->GetUnarmedAttackRange(), 120);
    EXPECT_EQ(s->GetRushRangeSq(), 490000);
    // This instruction loads the script timer with the 900 from slot 52 of the record.
    s->ProcessScriptInstruction(448, 0);
    EXPECT_EQ(s->GetScriptTimer(), 900);
}

TEST_F(Targeting, ARushRangeWhoseSquareIsPastAnIntReachesAnyDistance)
{
    // 46340 is the last value whose square, 2147395600, fits in an int; the square of 46341 is
    // 2147488281. The squares of the last two are multiples of 2 to the 32nd, so cut to 32 bits
    // they would become 0, a range that reaches nothing.
    for (int range : {46340, 46341, -3145728, std::numeric_limits<int>::min()}) {
        auto record = CharacterRecord("reader", 0, 100);
        record->params[82] = range;
        Character* s = Make(std::move(record));
        // Widened before multiplying. Even the smallest int gives 2 to the 62nd, which fits.
        std::int64_t const square = std::int64_t{range} * range;
        EXPECT_EQ(s->GetRushRangeSq(), square <= std::numeric_limits<int>::max() ? square : std::numeric_limits<int>::max())
            << range;
    }
}

// Allies and enemies are human characters of the good and the bad side, asked through any object.
TEST_F(Targeting, SidesAnswerThroughTheObject)
{
    struct Case {
        char const* what;
        bool vehicle, headBone;
        int faction;
        bool ally, enemy;
    };
    // The last two rows carry the bad side's faction and still count as no enemy, one for want of
    // a head bone and the other for being a vehicle.
    Case const cases[] = {
        {"good soldier", false, true, 1, true, false},   {"bad soldier", false, true, 2, false, true},
        {"neutral soldier", false, true, 3, false, false}, {"model without a head", false, false, 2, false, false},
        {"bad vehicle", true, true, 2, false, false},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        Character* c = k.vehicle ? Vehicle(k.what) : Soldier(k.what);
        c->SetHasHeadBone(k.headBone);
        c->SetFaction(k.faction);
        GameObject const& object = *c;
        EXPECT_EQ(object.IsAllyCharacter(), k.ally);
        EXPECT_EQ(object.IsEnemyCharacter(), k.enemy);
    }
}

} // namespace

namespace {

TEST_F(Targeting, TheFrameUpdateRunsTheAimCountdown)
{
    Character* s = Soldier();
    s->SetAimCountdown(50);
    s->Update(30);
    EXPECT_EQ(s->GetAimCountdown(), 20);
    // Only 20 are left of the 50, so this step overshoots and the aim is ready.
    s->Update(30);
    EXPECT_TRUE(s->HasEnemyInAim());
}

} // namespace

namespace {

TEST_F(Targeting, ThePlayerWalkingIntoASoldierPushesItAsideAndAlertsIt)
{
    Character* p = Player();
    Character* s = Soldier();
    p->SetRevealsOnAttack(10);
    s->m_position = {0, 0, 0};
    struct Row {
        GameObject::vec3 from, to;  // the player's last and current position
        bool pushed;
    } const rows[] = {
        {{0, 0, 120}, {0, 0, 100}, true},    // nearing, within 150
        {{0, 0, 100}, {0, 0, 120}, false},   // leaving
        {{0, 0, 180}, {0, 0, 160}, false},   // too far
        {{0, 0, 100}, {0, 0, 100}, false},   // standing
    };
    for (Row const& row : rows) {
        // A push writes both the awareness level and the sighted target, so they are reset or the
        // next row would read the values of this one.
        s->SetAwarenessLevel(0);
        s->SetSightedTarget(nullptr);
        p->m_lastPosition = row.from;
        p->m_position = row.to;
        // More than a getter: it works out the push from the player's last and current positions
        // and alerts the soldier on the way.
        GameObject::vec3 const push = s->GetEnemiesPosModifier();
        EXPECT_EQ(push.getLengthSQ() > 0.0f, row.pushed) << row.to.Z;
        EXPECT_EQ(push.Y, 0.0f);
        EXPECT_EQ(s->GetAwarenessLevel(), row.pushed ? 3 : 0) << row.to.Z;
        EXPECT_EQ(s->GetSightedTarget(), row.pushed ? p : nullptr);
        if (row.pushed) {
            // The player's step of 20 turned by 60 degrees, the other way with the dodge side.
            EXPECT_NEAR(push.getLength(), 20.0f, 1e-3f);
            // The sideways part of the step is 20 * sin(60) = 17.32; which side it goes to is left
            // to the dodge side.
            EXPECT_NEAR(std::fabs(push.X), 20.0f * std::sin(60.0f * 3.14159265f / 180.0f), 1e-3f);
            s->SetDodgeSide(true);
            EXPECT_NEAR(s->GetEnemiesPosModifier().X, -push.X, 1e-3f);
            s->SetDodgeSide(false);
        }
    }
}

TEST_F(Targeting, TheFrameUpdateMovesAPushedSoldierAside)
{
    Character* p = Player();
    Character* s = Soldier();
    s->m_position = s->m_lastPosition = {0, 0, 0};
    p->m_lastPosition = {0, 0, 120};
    p->m_position = {0, 0, 100};
    s->Update(16);
    EXPECT_EQ(s->m_position, GameObject::vec3(0, 0, 0)) << "without the flag it stands";
    s->SetCharacterFlag(Character::CF_PUSHED_BY_ENEMIES, true);
    // The player is not updated here, so its step from 120 to 100 still stands and pushes by the
    // full 20 units.
    s->Update(16);
    EXPECT_NEAR(s->m_position.getLength(), 20.0f, 1e-3f);
    EXPECT_EQ(s->m_position.Y, 0.0f);
}

} // namespace
