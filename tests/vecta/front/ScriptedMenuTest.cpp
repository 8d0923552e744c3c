// A movie loaded by the front end runs its scripts with the script engine: its commands reach
// the front end's listener, and the game calls its script methods by handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/ClipFixture.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/front/ZirazuZI.h"

using namespace vecta;
using namespace swfwriter;

namespace {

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
    a.getUrl("FSCommand:ready", "menu");
    a.defineFunction("show", {});
    a.pushString("FSCommand:shown").pushString("yes").getUrl2(0);
    a.endFunction();
    Bytes file = actionMovie(a.finish());
    dir.Write("menu.swf", std::string(file.begin(), file.end()));
    ASSERT_TRUE(front.load("menu.swf"));
    front.setEventListener(&commands);
    front.update(0, false);
    EXPECT_EQ(commands.log, (std::vector<std::string>{"ready=menu"}));
    Character* root = front.getRoot()->getRootMovie();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->invokeMethod("show"));
    EXPECT_EQ(commands.log, (std::vector<std::string>{"ready=menu", "shown=yes"}));
}

} // namespace
