// The flash package under the global object: the tree of objects, the CLICK name, the event
// objects' type tests, and the Events object on every ActionScript 3 method's scope stack.
#include <gtest/gtest.h>

#include "support/VectaHost.h"
#include "swfwriter/AbcWriter.h"
#include "vecta/abc/ASFlash.h"
#include "vecta/abc/AbcDef.h"
#include "vecta/abc/As3Function.h"
#include "vecta/display/Character.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Gives each test its own Player. The base SetUp comes first because it installs the host and
// opens the allocator; TearDown runs the other way round, releasing the player and the standard
// method map before the base closes the allocator, which reports blocks still in use as failures.
class ASFlashTest : public vectatest::VectaTest {
protected:
    void SetUp() override
    {
        VectaTest::SetUp();
        player = create<Player>();
    }
    void TearDown() override
    {
        player = nullptr;
        clearStandardMethodMap();
        VectaTest::TearDown();
    }
    // Accepts a null parent and returns null for a missing member, so lookups can be nested
    // without a check at each level.
    static ASObject* child(ASObject* parent, char const* name)
    {
        ASValue v;
        return parent && parent->getMember(name, &v) ? v.toObject() : nullptr;
    }

    smart_ptr<Player> player;
};

TEST_F(ASFlashTest, PackageTree)
{
    ASObject* flash = child(player->getGlobal(), "flash");
    ASSERT_NE(flash, nullptr);
    // The exact count and the indexed names fix the order of the members as well as their
    // presence.
    ASSERT_EQ(flash->getMemberCount(), 2);
    EXPECT_STREQ(flash->getMemberName(0).c_str(), "geom");
    EXPECT_STREQ(flash->getMemberName(1).c_str(), "Events");
    ASObject* events = child(flash, "Events");
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(events->is(ASEvent::kClassId));
    EXPECT_TRUE(events->is(ASObject::kClassId));
    ASObject* mouse = child(events, "MouseEvent");
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(mouse->is(ASMouseEvent::kClassId));
    EXPECT_TRUE(mouse->is(ASObject::kClassId));
    // MouseEvent is a plain object holding names, not a kind of ASEvent, although it is a member
    // of Events.
    EXPECT_FALSE(mouse->is(ASEvent::kClassId));
    ASValue click;
    ASSERT_TRUE(mouse->getMember("CLICK", &click));
    EXPECT_STREQ(click.toCStr(), "click");
    // Case does not matter for member names.
    EXPECT_NE(child(child(player->getGlobal(), "FLASH"), "events"), nullptr);
    EXPECT_NE(child(flash, "geom"), nullptr);
}

TEST_F(ASFlashTest, EventsAreOnEveryMethodsScopeStack)
{
    AbcBlock b;
    std::uint32_t mouseEvent = b.addQName("", "MouseEvent");
    std::uint32_t click = b.addQName("", "CLICK");
    std::uint32_t result = b.addQName("", "result");
    b.methods.resize(1);
    // The code pushes no scope of its own, so finding MouseEvent depends on what the interpreter
    // has already put on the scope stack.
    AbcBody body;
    // this.result = (findpropstrict MouseEvent).MouseEvent.CLICK
    body.code = As3Code()
                    .op(0xD0)
                    .op(0x5D)
                    .u30(mouseEvent)
                    .op(0x66)
                    .u30(mouseEvent)
                    .op(0x66)
                    .u30(click)
                    .op(0x68)
                    .u30(result)
                    .op(0x47)
                    .bytes();
    b.bodies.push_back(body);
    smart_ptr<abc_def> block(create<abc_def>(player.get_ptr()));
    Bytes bytes = writeAbc(b);
    ASSERT_TRUE(block->read(bytes.data(), static_cast<int>(bytes.size()), player.get_ptr()));
    // The character serves as "this" for the call, so the method's store lands on it and can be
    // read back afterwards.
    smart_ptr<Character> target(create<Character>(player.get_ptr(), nullptr, -1));
    ASEnvironment env(player.get_ptr());
    env.setTarget(target.get_ptr());
    ASValue out;
    ASValue self(static_cast<ASObject*>(target.get_ptr()));
    FunctionCall call{&out, target.get_ptr(), self, &env, 0, -1, "f"};
    (*block->getMethod(0))(call);
    ASValue r;
    ASSERT_TRUE(target->getMember("result", &r));
    EXPECT_STREQ(r.toCStr(), "click");
    // Drops this reference while the environment and the target still exist; as later locals they
    // would otherwise be destroyed before it.
    block = nullptr;
}

} // namespace
