/*
 * Checks how character definitions work with the instances made from them. An instance passes
 * bounds, hit tests and drawing on to its definition, so the tests drive an instance and then read
 * what SquareDef recorded. Instances hold a counted reference to their definition, whereas a
 * parent or player may die first and then reads as null. Later tests cover class ids, video
 * streams, culling through a render handler and the function a player uses to build sprite
 * instances.
 */
#include <gtest/gtest.h>

#include "support/VectaHost.h"
#include "vecta/core/CastTo.h"
#include "vecta/core/Rect.h"
#include "vecta/display/GenericCharacter.h"
#include "vecta/display/VideoStreamInstance.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/Player.h"
#include "vecta/swf/SpriteDefinition.h"

using namespace vecta;

namespace {

class GenericCharacterTest : public vectatest::VectaTest {};

// A definition with a 100 x 100 twip square and a record of what it was asked.
class SquareDef : public CharacterDef {
public:
    using CharacterDef::CharacterDef;
    void getBound(Rect* r) override
    {
        r->x_min = 0;
        r->x_max = 100;
        r->y_min = 0;
        r->y_max = 100;
    }
    bool pointTestLocal(float x, float y) override
    {
        // The point is stored before the range check, so a miss is recorded too and a test can see
        // which local coordinates the caller arrived at.
        lastX = x;
        lastY = y;
        return x >= 0 && x <= 100 && y >= 0 && y <= 100;
    }
    void display(Character* c) override
    {
        ++displays;
        lastWorld = c->getWorldMatrix();
    }
    float lastX = 0, lastY = 0;
    int displays = 0;
    Matrix lastWorld;
};

TEST_F(GenericCharacterTest, ThePlayerMakesThemWithTheDefinitionsBounds)
{
    smart_ptr<Player> player(create<Player>());
    smart_ptr<SquareDef> def(create<SquareDef>(player.get_ptr()));
    smart_ptr<Character> c(player->createGenericCharacter(def.get_ptr(), nullptr, 7));
    auto* g = castTo<GenericCharacter>(c.get_ptr());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getCharacterDef(), def.get_ptr());
    EXPECT_EQ(g->getId(), 7);
    EXPECT_FALSE(g->getNeedAdvance());
    Rect r;
    g->getBound(&r);
    EXPECT_EQ(r.x_max, 100);
    EXPECT_EQ(r.y_max, 100);
}

TEST_F(GenericCharacterTest, TwoInstancesShareTheirDefinition)
{
    smart_ptr<Player> player(create<Player>());
    SquareDef* def = create<SquareDef>(player.get_ptr());
    smart_ptr<CharacterDef> keep(def);
    smart_ptr<Character> a(def->createCharacterInstance(nullptr, 4));
    smart_ptr<Character> b(def->createCharacterInstance(nullptr, 5));
    // One reference from keep and one from each instance make 3; the raw pointer def adds none.
    // Dropping keep leaves 2, so the instances alone hold the definition alive.
    EXPECT_EQ(def->getRefCount(), 3);
    keep = nullptr;
    EXPECT_EQ(def->getRefCount(), 2);
    auto* g = castTo<GenericCharacter>(a.get_ptr());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->is(1));
    EXPECT_TRUE(g->is(0));
    EXPECT_FALSE(g->is(2));
    EXPECT_EQ(g->getCharacterDef(), def);
    EXPECT_FLOAT_EQ(g->getBound().x_max, 100.0f);
    EXPECT_FALSE(g->getNeedAdvance());
    EXPECT_EQ(g->getPlayer(), player.get_ptr());
    a = nullptr;
    b = nullptr; // the definition goes with its last instance
}

TEST_F(GenericCharacterTest, HitTestMapsThroughTheInverseMatrix)
{
    smart_ptr<SquareDef> def(create<SquareDef>());
    smart_ptr<Character> c(def->createCharacterInstance(nullptr, 1));
    Matrix m;
    m.m00 = 2;
    m.m11 = 2;
    c->setMatrix(m);
    // The matrix doubles the size, so (20, 20) maps back to (10, 10) inside the square, while x =
    // 300 maps to 150, beyond the edge at 100.
    EXPECT_TRUE(c->hitTest(20, 20));
    EXPECT_FLOAT_EQ(def->lastX, 10.0f);
    EXPECT_FLOAT_EQ(def->lastY, 10.0f);
    EXPECT_EQ(c->getTopmostMouseEntity(20, 20), c.get_ptr());
    EXPECT_FALSE(c->hitTest(300, 20));
}

TEST_F(GenericCharacterTest, WorldMatrixFollowsTheParentUntilItDies)
{
    smart_ptr<SquareDef> def(create<SquareDef>());
    smart_ptr<Character> parent(def->createCharacterInstance(nullptr, 1));
    Matrix shift;
    shift.m02 = 500;
    parent->setMatrix(shift);
    smart_ptr<Character> child(def->createCharacterInstance(parent.get_ptr(), 2));
    Matrix own;
    own.m12 = 40;
    child->setMatrix(own);
    child->display();
    EXPECT_FLOAT_EQ(def->lastWorld.m02, 500.0f);
    EXPECT_FLOAT_EQ(def->lastWorld.m12, 40.0f);
    parent = nullptr;
    EXPECT_EQ(child->getParent(), nullptr);
    // The parent has been released, so once the child is marked stale its world matrix comes from
    // its own matrix alone, and m02 goes from 500 to 0.
    child->markWorldStale();
    child->display();
    EXPECT_FLOAT_EQ(def->lastWorld.m02, 0.0f);
    EXPECT_EQ(def->displays, 2);
    child->setVisible(false);
    child->display();
    EXPECT_EQ(def->displays, 2);
}

TEST_F(GenericCharacterTest, DefinitionOutlivesItsPlayer)
{
    smart_ptr<Player> player(create<Player>());
    smart_ptr<SquareDef> def(create<SquareDef>(player.get_ptr()));
    // This was the last reference to the player: the definition points back to it without holding
    // it, and an instance made afterwards has no player either.
    player = nullptr;
    EXPECT_EQ(def->getPlayer(), nullptr);
    smart_ptr<Character> c(def->createCharacterInstance(nullptr, 1));
    EXPECT_EQ(c->getPlayer(), nullptr);
}

TEST_F(GenericCharacterTest, ClassIdsOfDefinitions)
{
    smart_ptr<SpriteDefinition> sprite(create<SpriteDefinition>(nullptr, nullptr));
    smart_ptr<CharacterDef> plain(create<CharacterDef>());
    EXPECT_TRUE(sprite->is(9));
    EXPECT_TRUE(sprite->is(11));
    EXPECT_FALSE(plain->is(9));
    EXPECT_EQ(castTo<MovieDefinitionSub>(plain.get_ptr()), nullptr);
    EXPECT_EQ(castTo<CharacterDef>(static_cast<CharacterDef*>(nullptr)), nullptr);
}

TEST_F(GenericCharacterTest, VideoInstanceAttachesOneStream)
{
    smart_ptr<VideoStreamDefinition> video(create<VideoStreamDefinition>());
    smart_ptr<Character> c(video->createCharacterInstance(nullptr, 3));
    auto* instance = castTo<VideoStreamInstance>(c.get_ptr());
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->is(14));
    smart_ptr<CharacterDef> stream(create<CharacterDef>());
    // The first argument is the argument count. With 0 the call logs a message and leaves the
    // stream unset, even though a stream pointer is passed.
    instance->attachVideo(0, stream.get_ptr());
    EXPECT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].text, "attachVideo needs 1 arg\n");
    EXPECT_EQ(instance->getStream(), nullptr);
    instance->attachVideo(1, stream.get_ptr());
    EXPECT_EQ(instance->getStream(), stream.get_ptr());
    instance->display(); // draws nothing without a decoder
    instance->attachVideo(1, nullptr);
    EXPECT_EQ(instance->getStream(), nullptr);
}

// A renderer whose screen is 0..1000 twips square.
class ScreenRenderer : public RenderHandler {
public:
    int asked = 0;
    void drawBitmap(Matrix const&, BitmapInfo*, Rect const&, Rect const&, Color) override {}
    bool isVisible(Rect const& r) override
    {
        ++asked;
        // A rectangle is rejected only when it lies wholly outside; one that touches an edge or
        // overlaps partly counts as visible.
        return r.x_max >= 0 && r.x_min <= 1000 && r.y_max >= 0 && r.y_min <= 1000;
    }
};

TEST_F(GenericCharacterTest, CullingSkipsCharactersOffScreen)
{
    ScreenRenderer renderer;
    setRenderHandler(&renderer);
    smart_ptr<Player> player(create<Player>());
    smart_ptr<SquareDef> def(create<SquareDef>(player.get_ptr()));
    smart_ptr<Character> c(def->createCharacterInstance(nullptr, 1));
    Matrix far;
    far.m02 = 5000;
    c->setMatrix(far);
    c->display();
    EXPECT_EQ(def->displays, 1); // culling off: drawn anyway
    EXPECT_EQ(renderer.asked, 0);
    player->setCullingEnabled(true);
    // With culling on, the square's world bounds of 5000 to 5100 miss the screen, so the renderer
    // is asked once and nothing is drawn. The identity matrix brings the square back to 0 to 100:
    // a second question, and a second draw.
    c->display();
    EXPECT_EQ(def->displays, 1);
    c->setMatrix(Matrix::identity);
    c->display();
    EXPECT_EQ(def->displays, 2);
    EXPECT_EQ(renderer.asked, 2);
    // The renderer is a local variable, so the global pointer must be cleared before it goes out
    // of scope.
    setRenderHandler(nullptr);
}

// Returns a plain Character and ignores the definition, which is enough to tell its result from a
// GenericCharacter. The caller takes the new object into a smart_ptr.
Character* makeClip(Player* player, SpriteDefinition*, Character*, Character* parent, int id)
{
    return create<Character>(player, parent, id);
}

TEST_F(GenericCharacterTest, SpritesAreMadeByThePlayersClipMaker)
{
    smart_ptr<Player> player(create<Player>());
    smart_ptr<SpriteDefinition> sprite(create<SpriteDefinition>(player.get_ptr(), nullptr));
    // Without a maker a sprite definition has no way to build an instance and answers null.
    EXPECT_EQ(sprite->createCharacterInstance(nullptr, 3), nullptr);
    player->setSpriteInstanceMaker(makeClip);
    smart_ptr<Character> clip(sprite->createCharacterInstance(nullptr, 3));
    ASSERT_NE(clip.get_ptr(), nullptr);
    EXPECT_EQ(clip->getId(), 3);
    EXPECT_EQ(castTo<GenericCharacter>(clip.get_ptr()), nullptr);
}

} // namespace
