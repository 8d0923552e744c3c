/*
 * Checks how a script environment turns names into values and how its stacks behave at their
 * limits. A name is looked up through the with scopes, the locals, the target, the standard names
 * and at last the global object, while a path is first split and then walked member by member.
 * Most tests use the environment and target of the fixture; an empty array of with entries stands
 * for code outside such a block. Locals lie in one list in the order they were added, and an entry
 * without a name marks where a call begins. Two helpers for file types and addresses are checked
 * at the end.
 */
#include "../ScriptFixture.h"

using namespace vecta;
using vectatest::ScriptFixture;

namespace {

class EnvironmentTest : public ScriptFixture {};

TEST_F(EnvironmentTest, PathsSplitAtTheLastColonOrDot)
{
    struct Case {
        char const* in;
        bool split;
        char const* path;
        char const* var;
    };
    // The last colon or dot decides, so "a.b.c" gives "a.b" and "c". A slash alone does not split:
    // "/a/b" returns false and leaves both outputs empty. ":x" does split, with an empty path.
    Case cases[] = {
        {"/:x", true, "/", "x"},      {"/a/:x", true, "/a", "x"}, {"/a/b:c", true, "/a/b", "c"},
        {"a.b.c", true, "a.b", "c"},  {"/a/b", false, "", ""},    {"plain", false, "", ""},
        {":x", true, "", "x"},
    };
    for (Case const& c : cases) {
        String path, var;
        EXPECT_EQ(ASEnvironment::parsePath(c.in, &path, &var), c.split) << c.in;
        EXPECT_STREQ(path.c_str(), c.path) << c.in;
        EXPECT_STREQ(var.c_str(), c.var) << c.in;
    }
}

TEST_F(EnvironmentTest, LocalsSeeCallersButDeclareInTheirOwnFrame)
{
    // This x takes slot 0 and the barrier slot 1, which the indexes further down rely on.
    env->addLocal("x", ASValue(1));
    env->addLocal(String(), ASValue()); // a call's barrier
    array<WithStackEntry> none;
    EXPECT_EQ(env->getVariable("x", none).toNumber(), 1);
    // Reading and assigning both look past the barrier, so the callee changes the caller's x in
    // slot 0.
    env->setVariable("x", ASValue(2), none);
    EXPECT_EQ(env->localValue(0).toNumber(), 2);
    // Declaring stops at the barrier: the caller's x does not count, and a new undefined x goes
    // into slot 2 and hides it.
    env->declareLocal("x");
    EXPECT_TRUE(env->getVariable("x", none).isUndefined());
    EXPECT_EQ(env->findLocal("x", false), 2);
    // Local names compare with case: Foo is not foo, which falls through to the target.
    env->addLocal("Foo", ASValue(3));
    // Members of the target are matched without case, so "foo" finds "FOO" once the locals have
    // failed.
    target->setMember("FOO", ASValue(4));
    EXPECT_EQ(env->getVariable("foo", none).toNumber(), 4);
    EXPECT_EQ(env->getVariable("Foo", none).toNumber(), 3);
    // Cutting the list to one entry removes the barrier and all that was added after it, as the
    // end of a call does, and the caller's x with its 2 is visible again.
    env->setLocalFrameSize(1);
    EXPECT_EQ(env->getVariable("x", none).toNumber(), 2);
}

TEST_F(EnvironmentTest, LookupGoesWithLocalsTargetStandardThenGlobal)
{
    array<WithStackEntry> with;
    ASValue scope(create<ASObject>(player.get_ptr()));
    WithStackEntry e;
    e.object = scope.toObject();
    e.end = 1000;
    with.push_back(e);
    ASObject* global = player->getGlobal();
    // From here the same name is added to one place after another, each ahead of the last in the
    // search order, so every read must switch to the newest.
    global->setMember("v", ASValue("global"));
    EXPECT_STREQ(env->getVariable("v", with).toCStr(), "global");
    target->setMember("v", ASValue("target"));
    EXPECT_STREQ(env->getVariable("v", with).toCStr(), "target");
    env->addLocal("v", ASValue("local"));
    EXPECT_STREQ(env->getVariable("v", with).toCStr(), "local");
    scope.toObject()->setMember("v", ASValue("with"));
    // Starts at -1 so that a reported index of 0, the first with entry, is distinguishable from no
    // report.
    int found = -1;
    EXPECT_STREQ(env->getVariable("v", with, &found).toCStr(), "with");
    EXPECT_EQ(found, 0);

    // Standard names are found without regard to case.
    EXPECT_EQ(env->getVariable("THIS", with).toObject(), target.get_ptr());
    EXPECT_EQ(env->getVariable("_Global", with).toObject(), global);
    // A member of the target named like a standard name wins.
    target->setMember("_global", ASValue(3));
    EXPECT_EQ(env->getVariable("_global", with).toNumber(), 3);
}

TEST_F(EnvironmentTest, PathReadsFallBackToTheGlobalButWritesDoNot)
{
    array<WithStackEntry> none;
    ASValue a(create<ASObject>(player.get_ptr()));
    ASValue b(create<ASObject>(player.get_ptr()));
    a.toObject()->setMember("b", b);
    b.toObject()->setMember("c", ASValue(5));
    player->getGlobal()->setMember("a", a);
    EXPECT_EQ(env->getVariable("a.b.c", none).toNumber(), 5);
    // The first part of the path is not looked for in the global object when writing, so the 6
    // goes nowhere and c keeps its 5.
    env->setVariable("a.b.c", ASValue(6), none);
    EXPECT_EQ(env->getVariable("a.b.c", none).toNumber(), 5);
    // Written with slashes, the same path does not get the fallback to the global object either.
    EXPECT_TRUE(env->getVariable("/a/b", none).isUndefined());
}

TEST_F(EnvironmentTest, WithoutTargetWritesBecomeLocals)
{
    // With no target there is no object to hold a new variable, so the assignment has to create a
    // local.
    ASEnvironment bare(player.get_ptr());
    array<WithStackEntry> none;
    bare.setVariable("x", ASValue(1), none);
    EXPECT_EQ(bare.getVariable("x", none).toNumber(), 1);
    EXPECT_EQ(bare.findTarget("anything"), nullptr);
}

TEST_F(EnvironmentTest, StackUnderflowReadsUndefined)
{
    EXPECT_TRUE(env->pop().isUndefined());
    EXPECT_TRUE(env->top(3).isUndefined());
    EXPECT_TRUE(env->bottom(-1).isUndefined());
    // Dropping more than there is stops at zero and does not make the size negative.
    env->drop(10);
    EXPECT_EQ(env->getStackSize(), 0);
    EXPECT_EQ(env->localRegister(0), nullptr);
    // Before this call even register 0 is null. A frame of 2 makes index 2 valid and index 3 not,
    // so the number given is itself a usable index.
    env->pushRegisterFrame(2);
    EXPECT_NE(env->localRegister(2), nullptr);
    EXPECT_EQ(env->localRegister(3), nullptr);
    env->popRegisterFrame();
}

TEST_F(EnvironmentTest, FileTypesAndUrls)
{
    // The extension is matched without case, and something must stand before it: ".swf" alone
    // counts as no known type.
    EXPECT_EQ(getFileType("a.SWF"), 1);
    EXPECT_EQ(getFileType(".swf"), 0);
    EXPECT_EQ(getFileType("pic.jpg"), 2);
    EXPECT_EQ(getFileType("pic.png"), 0);
    // The base is put in front unless the name starts with a slash or with a drive letter and
    // colon.
    EXPECT_STREQ(getFullURL("menus/", "a.swf").c_str(), "menus/a.swf");
    EXPECT_STREQ(getFullURL("menus/", "/abs.swf").c_str(), "/abs.swf");
    EXPECT_STREQ(getFullURL("menus/", "c:x.swf").c_str(), "c:x.swf");
}

} // namespace
