// A generated movie whose DoABC block defines the class that SymbolClass binds to the root:
// the root takes the class's traits, its constructor attaches frame1 with addFrameScript, and
// the frame script runs with the root as this.
#include <gtest/gtest.h>

#include "support/VectaHost.h"
#include "swfwriter/AbcWriter.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/abc/AbcDef.h"
#include "vecta/abc/As3Function.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/TagLoaders.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Stands in for the movie-clip method the constructor calls (two arguments, a frame and a
// function): records what the clip was given.
struct FrameScript {
    ASObject* clip = nullptr;
    int calls = 0;
    int frame = -1;
    smart_ptr<ASFunction> function;
};
FrameScript s_script;

void addFrameScript(FunctionCall const& call)
{
    ++s_script.calls;
    s_script.clip = call.thisPtr;
    if (call.nargs == 2) {
        s_script.frame = static_cast<int>(call.arg(0).toNumber());
        s_script.function = call.arg(1).toFunction();
    }
}

class As3MovieTest : public vectatest::VectaTest {
protected:
    void SetUp() override
    {
        VectaTest::SetUp();
        s_script = FrameScript();
        ensureLoadersRegistered();
        registerNativeFunction("addFrameScript", addFrameScript);
        player = create<Player>();
        player->enableScripts();
    }
    void TearDown() override
    {
        s_script = FrameScript();
        root = nullptr;
        movie = nullptr;
        player = nullptr;
        clearsTagLoaders();
        clearStandardMethodMap();
        VectaTest::TearDown();
    }
    void play(Bytes const& tags)
    {
        MovieHeader h;
        h.frameCount = static_cast<std::uint16_t>(frames);
        bytes = swfwriter::movie(h, tags, false);
        movie = create<MovieDefImpl>(player.get_ptr());
        ASSERT_TRUE(movie->read(create<File>(File::memory_buffer, static_cast<int>(bytes.size()), bytes.data())));
        root = Root::create(player.get_ptr(), movie.get_ptr());
        root->advance(0.0f, false);
        root->advance(root->getFrameInterval(), false);
    }
    ASValue member(char const* name)
    {
        ASValue v;
        root->getRootClip()->getMember(name, &v);
        return v;
    }

    int frames = 1;
    Bytes bytes;
    smart_ptr<Player> player;
    smart_ptr<MovieDefImpl> movie;
    smart_ptr<Root> root;
};

TEST_F(As3MovieTest, SymbolClassBindsTheRootAndRunsItsFrameScript)
{
    AbcBlock b = clipClassBlock("Main", {});
    std::uint32_t marker = b.addQName("", "marker");
    std::uint32_t done = b.addString("done");
    // frame1: this.marker = "done"
    b.bodies[1].code = As3Code().op(0xD0).op(0x2C).u30(done).op(0x68).u30(marker).op(0x47).bytes();
    play(concat({symbolClass({{0, "Main"}}), doABC(1, "frame1", writeAbc(b)), showFrame(), endTag()}));
    ASSERT_NE(movie->getAbc(), nullptr);
    SpriteInstance* clip = root->getRootClip();
    ASSERT_NE(clip, nullptr);
    // The method trait became a member holding the block's method.
    ASValue frame1 = member("frame1");
    EXPECT_EQ(frame1.toObject(), movie->getAbc()->getMethod(1));
    EXPECT_EQ(clip->getThisReference(), clip);
    EXPECT_EQ(movie->getRegisteredClassConstructor(), movie->getAbc()->getMethod(0));
    // The constructor found the clip as the scope answering addFrameScript and gave it frame 0
    // and the frame1 method.
    EXPECT_EQ(s_script.calls, 1);
    EXPECT_EQ(s_script.clip, clip);
    EXPECT_EQ(s_script.frame, 0);
    EXPECT_EQ(s_script.function.get_ptr(), movie->getAbc()->getMethod(1));
    // Run as the frame's script, frame1 works on the clip.
    ASEnvironment env(player.get_ptr());
    call_method(ASValue(s_script.function.get_ptr()), &env, ASValue(static_cast<ASObject*>(clip)), 0, -1, "???");
    EXPECT_STREQ(member("marker").toCStr(), "done");
    // A collection keeps the methods the clip and the block hold, and they still run.
    clip->setMember("marker", ASValue());
    player->collect();
    EXPECT_EQ(member("frame1").toObject(), movie->getAbc()->getMethod(1));
    call_method(ASValue(s_script.function.get_ptr()), &env, ASValue(static_cast<ASObject*>(clip)), 0, -1, "???");
    EXPECT_STREQ(member("marker").toCStr(), "done");
    for (auto const& l : host.lines)
        ADD_FAILURE() << l.text;
}

// The same movie with the player's own MovieClip.addFrameScript: the frame script runs when the
// root plays its frame 0 again.
class As3FrameScriptTest : public As3MovieTest {
protected:
    void SetUp() override
    {
        vectatest::VectaTest::SetUp();
        ensureLoadersRegistered();
        player = create<Player>();
        player->enableScripts();
    }
};

TEST_F(As3FrameScriptTest, TheClipsOwnAddFrameScriptRunsTheFrameMethod)
{
    AbcBlock b = clipClassBlock("Main", {});
    std::uint32_t marker = b.addQName("", "marker");
    std::uint32_t done = b.addString("done");
    b.bodies[1].code = As3Code().op(0xD0).op(0x2C).u30(done).op(0x68).u30(marker).op(0x47).bytes();
    frames = 2;
    play(concat({symbolClass({{0, "Main"}}), doABC(1, "frame1", writeAbc(b)), showFrame(), showFrame(), endTag()}));
    ASSERT_NE(root->getRootClip(), nullptr);
    for (int i = 0; i < 3 && member("marker").isUndefined(); ++i)
        root->advance(root->getFrameInterval(), false);
    EXPECT_STREQ(member("marker").toCStr(), "done");
    for (auto const& l : host.lines)
        ADD_FAILURE() << l.text;
}

TEST_F(As3MovieTest, BindingNeedsBothTablesAndSurvivesACutBlock)
{
    AbcBlock b = clipClassBlock("Main", As3Code().op(0x20).bytes());
    play(concat({doABC(1, "frame1", writeAbc(b)), showFrame(), endTag()}));
    EXPECT_TRUE(member("frame1").isUndefined());
    EXPECT_EQ(movie->getRegisteredClassConstructor(), nullptr);
    root = nullptr;
    movie = nullptr;
    play(concat({symbolClass({{0, "Main"}}), showFrame(), endTag()}));
    EXPECT_TRUE(member("frame1").isUndefined());
    // A block cut inside its last body keeps what was read before the cut, with an error.
    root = nullptr;
    movie = nullptr;
    Bytes damaged = writeAbc(b);
    damaged.resize(damaged.size() - 3);
    play(concat({symbolClass({{0, "Main"}}), doABC(1, "frame1", damaged), showFrame(), endTag()}));
    EXPECT_EQ(host.errorCount(), 1);
    EXPECT_EQ(member("frame1").toObject(), movie->getAbc()->getMethod(1));
    EXPECT_EQ(s_script.calls, 1);
}

} // namespace
