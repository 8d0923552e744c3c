// A movie loaded by the front end runs its scripts with the script engine: its commands reach
// the front end's listener, and the game calls its script methods by handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/ClipFixture.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/front/ZirazuZI.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Records commands as "command=arguments" and ignores other events, so the log shows exactly what
// the scripts sent.
class Commands : public ZirazuZI::EventListener {
public:
    std::vector<std::string> log;
    void onEvent(ZirazuZI::Event&) override {}
    void onFSCommand(char const* command, char const* arguments) override
    {
        log.push_back(std::string(command) + "=" + arguments);
    }
};

class ScriptedMenuTest : public vectatest::ClipFixture {
protected:
    void TearDown() override
    {
        // Unloading here, before any member is destroyed, means no script is left to call the
        // listener when commands goes away.
        front.unload();
        ClipFixture::TearDown();
    }
    ZirazuZI front;
    Commands commands;
};

TEST_F(ScriptedMenuTest, CommandsReachTheListenerAndTheGameCallsMethods)
{
    using A = As2Assembler;
    As2Assembler a;
    a.op(A::kStop);
    // A URL that begins with "FSCommand:" opens nothing: the rest of it is the command, and the
    // target is its argument, so the listener gets "ready" with "menu".
    a.getUrl("FSCommand:ready", "menu");
    a.defineFunction("show", {});
    // GetURL2 takes the target from the top of the stack and then the URL, so the URL is pushed
    // first.
    a.pushString("FSCommand:shown").pushString("yes").getUrl2(0);
    a.endFunction();
    Bytes file = actionMovie(a.finish());
    dir.Write("menu.swf", std::string(file.begin(), file.end()));
    ASSERT_TRUE(front.load("menu.swf"));
    // Setting the listener after load is early enough, because the first frame's actions run in
    // the update that follows.
    front.setEventListener(&commands);
    front.update(0, false);
    EXPECT_EQ(commands.log, (std::vector<std::string>{"ready=menu"}));
    Character* root = front.getRoot()->getRootMovie();
    ASSERT_NE(root, nullptr);
    // Defining the function ran nothing; the body runs inside this call, so its command is already
    // in the log on return.
    EXPECT_TRUE(root->invokeMethod("show"));
    EXPECT_EQ(commands.log, (std::vector<std::string>{"ready=menu", "shown=yes"}));
}

// Arguments reach a script method in the order given, from the game and from an event.
TEST_F(ScriptedMenuTest, MethodsAndHandlersTakeArgumentsInOrder)
{
    using A = As2Assembler;
    As2Assembler a;
    a.op(A::kStop);
    // function pair(a, b) { fscommand("pair", a + "," + b); }
    a.defineFunction("pair", {"a", "b"});
    // The stack holds the URL, then "first", then ",", which the first add joins to "first,".
    // Adding b gives "first,2", which is left above the URL as the target for GetURL2.
    a.pushString("FSCommand:pair").pushString("a").op(A::kGetVariable).pushString(",").op(A::kAdd2);
    a.pushString("b").op(A::kGetVariable).op(A::kAdd2).getUrl2(0);
    a.endFunction();
    // onPress = pair;
    a.pushString("onPress").pushString("pair").op(A::kGetVariable).op(A::kSetVariable);
    Bytes file = actionMovie(a.finish());
    dir.Write("menu.swf", std::string(file.begin(), file.end()));
    ASSERT_TRUE(front.load("menu.swf"));
    front.setEventListener(&commands);
    front.update(0, false);
    CharacterHandle root = front.getRootHandle();
    ASSERT_TRUE(root.isValid());

    ASValue args[] = {ASValue("first"), ASValue(2.0)};
    EXPECT_TRUE(root.invokeMethod("pair", args, 2));
    // Missing arguments do not stop the call: both parameters are undefined in the body, and the
    // method still counts as found.
    EXPECT_TRUE(root.invokeMethod("pair"));
    EventId press;
    press.code = EventId::kPress;
    // The event points at the array and does not own it, so args has to live until onEvent
    // returns.
    press.args = args;
    press.argCount = 2;
    root.getCharacter()->onEvent(press);
    EXPECT_EQ(commands.log, (std::vector<std::string>{"pair=first,2", "pair=undefined,undefined", "pair=first,2"}));
    // An empty handle has no character to call and answers false.
    EXPECT_FALSE(CharacterHandle().invokeMethod("pair", args, 2));
}

TEST_F(ScriptedMenuTest, TheGameReadsAndWritesVariables)
{
    using A = As2Assembler;
    As2Assembler a;
    a.op(A::kStop);
    a.pushString("score").pushInt(12).op(A::kSetVariable);
    Bytes file = actionMovie(a.finish());
    dir.Write("menu.swf", std::string(file.begin(), file.end()));
    ASSERT_TRUE(front.load("menu.swf"));
    front.update(0, false);
    CharacterHandle root = front.getRootHandle();
    auto* clip = castTo<SpriteInstance>(root.getCharacter());
    ASSERT_NE(clip, nullptr);
    // getVariable gives text whatever the stored type is, while the two handle calls below return
    // the value itself.
    EXPECT_STREQ(clip->getVariable("score"), "12");
    EXPECT_EQ(root.getLocalVariable("score").toNumber(), 12);
    EXPECT_EQ(root.getMember("score").toNumber(), 12);

    clip->setVariable("label", "ok");
    EXPECT_STREQ(clip->getVariable("label"), "ok");
    // Wide text is read back as UTF-8: the character U+00E9 becomes the two bytes C3 A9.
    clip->setVariable("wide", L"\u00e9t\u00e9");
    EXPECT_STREQ(clip->getVariable("wide"), "\xc3\xa9t\xc3\xa9");
    // A null name is ignored, as is the null value in the next call.
    clip->setVariable(nullptr, "x");
    clip->setVariable("label", static_cast<char const*>(nullptr));
    EXPECT_STREQ(clip->getVariable("label"), "ok") << "a null value stores nothing";
    // An unknown name and a null name both read as the text "undefined", so the result can be
    // compared without a null check.
    EXPECT_STREQ(clip->getVariable("nothing"), "undefined");
    EXPECT_STREQ(clip->getVariable(nullptr), "undefined");

    root.setLocalVariable("level", ASValue(3.0));
    EXPECT_STREQ(clip->getVariable("level"), "3");
    root.setMember("title", ASValue("t"));
    EXPECT_STREQ(clip->getVariable("title"), "t");
    EXPECT_TRUE(CharacterHandle().getMember("title").isUndefined());
}

} // namespace
