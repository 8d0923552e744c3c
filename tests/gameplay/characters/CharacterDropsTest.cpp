// Impacts reuse the oldest when the pool is empty; blood only from bleeding characters with gore
// on; interaction zones wait for the area to clear.
#include "CharacterFixture.h"

namespace {

using Drops = CharacterWorld;

TEST_F(Drops, ImpactsStandOffTheSurfaceAndTheOldestIsReused)
{
    GameObject* first = Pooled(600);
    GameObject* second = Pooled(600);
    Character* p = Player();
    // A floor triangle (normal +y).
    GameObject::vec3 const a(0, 0, 0), b(0, 0, 10), c(10, 0, 0);
    world.SetTime(100);
    EXPECT_EQ(p->SpawnImpact(600, {5, 0, 5}, a, b, c), first);
    EXPECT_EQ(first->m_position, GameObject::vec3(5, 1, 5));
    world.SetTime(200);
    EXPECT_EQ(p->SpawnImpact(600, {6, 0, 6}, a, b, c), second);
    world.SetTime(300);
    EXPECT_EQ(p->SpawnImpact(600, {7, 0, 7}, a, b, c), first);  // none free: the oldest moves
    EXPECT_EQ(first->m_position, GameObject::vec3(7, 1, 7));
    EXPECT_EQ(p->SpawnImpact(601, {7, 0, 7}, a, b, c), nullptr);
}

TEST_F(Drops, BloodNeedsTheFlagAndGore)
{
    GameObject* body = Pooled(57);
    Pooled(59);
    Character* s = Soldier();
    EXPECT_EQ(s->StartBlood(false), nullptr);
    s->SetCharacterFlag(Character::CF_BLEEDS, true);
    context.dismemberment = false;
    EXPECT_EQ(s->StartBlood(false), nullptr);
    context.dismemberment = true;
    context.Script({30, 10});
    EXPECT_EQ(s->StartBlood(false), body);
    // Yaw 0: the side is +x; r1 = 10, r2 = -10 around the torso.
    EXPECT_NEAR(body->m_position.X, 10.0f, 1e-4f);
    EXPECT_NEAR(body->m_position.Y, 30.0f, 1e-4f);
    GameObject* head = s->StartBlood(true);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_metatype, 59);
}

TEST_F(Drops, InteractionZoneWithATargetWaitsForTheAreaToClear)
{
    Character* s = Soldier();
    EXPECT_FALSE(s->ShouldInteractWithZone());
    GameObject zone(1, nullptr, &world);
    s->SetInteractionZone(&zone);
    EXPECT_TRUE(s->ShouldInteractWithZone());
    Character* other = Soldier("other");
    other->SetHealthPoints(100.0f);
    other->m_position = {50, 0, 0};
    zone.m_target = other;
    EXPECT_FALSE(s->ShouldInteractWithZone());
    other->m_position = {150, 0, 0};
    EXPECT_TRUE(s->ShouldInteractWithZone());
    s->SetInteractionDone(true);
    EXPECT_FALSE(s->ShouldInteractWithZone());
    s->SetInteractionZone(nullptr);
    EXPECT_FALSE(s->IsInInteractionZone());
}

}  // namespace
