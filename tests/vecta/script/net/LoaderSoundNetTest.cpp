// Selection, MovieClipLoader events over two advances, Sound without a sound handler, and the
// network classes.
#include <string>
#include <vector>

#include "../../display/ClipFixture.h"
#include "../NativeCalls.h"
#include "vecta/script/net/ASLocalConnection.h"
#include "vecta/script/net/ASMovieClipLoader.h"
#include "vecta/script/net/ASNetConnection.h"
#include "vecta/script/net/ASNetStream.h"
#include "vecta/script/builtins/ASSound.h"
#include "vecta/swf/SoundHandler.h"

using namespace vecta;
using namespace swfwriter;
using vectatest::callMember;
using vectatest::callNative;
using vectatest::numberMember;

namespace {

// Shared by all the tests because record is a plain function with nowhere to keep state. SetUp
// empties it, so the events of one test never reach the next.
std::vector<std::string> g_events;

// A listener method: records its name and arguments.
void record(FunctionCall const& call)
{
    // One function serves every event, so the name it was called by is what tells the events apart
    // in the list.
    std::string line = call.name;
    for (int i = 0; i < call.nargs; ++i) {
        ASValue const& a = call.arg(i);
        String buffer;
        line += " ";
        // Null is spelled out here and everything else goes through toString, so the expected
        // lines can tell "onLoadInit null" from "onLoadStart undefined".
        line += a.isNull() ? "null" : a.toString(buffer).c_str();
    }
    g_events.push_back(line);
}

// Hands out sound ids from 40 and lists what the Sound objects ask of it.
class CallListSoundHandler : public SoundHandler {
public:
    std::vector<std::string> calls;
    // The id is the same for every sample, which is enough while a test defines just one. A test
    // with two samples could not tell them apart by id.
    int createSound(void const*, int, int, int, int, bool) override { return 40; }
    void appendSound(int, void const*, int) override {}
    void playSound(int id, int loops) override { calls.push_back("play " + std::to_string(id) + " " + std::to_string(loops)); }
    void stopSound(int id) override { calls.push_back("stop " + std::to_string(id)); }
    // Logged so that a test can prove the call was not made when a Sound object is let go.
    void deleteSound(int id) override { calls.push_back("delete " + std::to_string(id)); }
    bool isActive() override { return true; }
};

class LoaderSoundNetTest : public vectatest::ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        g_events.clear();
    }
    void TearDown() override
    {
        // The held script values go before the base fixture is torn down, while everything it set
        // up is still there.
        kept.clear();
        ClipFixture::TearDown();
    }
    // A root with an empty clip "slot" at depth 1.
    void stage()
    {
        // The clip gets a single frame and no content of its own, so it serves as a plain target
        // for focus, loads and sounds. The advance has to come before the tests look "slot" up in
        // the display list by name.
        Bytes body = concat({showFrame(), endTag()});
        swfwriter::PlaceObject2 p;
        p.characterId = 5;
        p.depth = 1;
        p.name = "slot";
        play(concat({defineSprite(5, 1, body), placeObject2(p), showFrame(), endTag()}), 1);
        root->advance(0.0f, false);
        env = clip()->getEnvironment();
    }
    ASValue global(char const* name)
    {
        ASValue v;
        player->getGlobal()->getMember(name, &v);
        return v;
    }
    // Runs the native constructor directly, with a null this, instead of executing a script. It
    // needs env, so stage must come first. A global that is not a native function gives undefined,
    // which callers catch by asserting on the cast type.
    ASValue make(char const* name, std::vector<ASValue> const& args = {})
    {
        ASValue ctor = global(name);
        auto* native = castTo<ASCppFunction>(ctor.toObject());
        ASValue r = native ? callNative(env, native->getCallback(), nullptr, args) : ASValue();
        // Callers go on with the bare pointer from toObject, so a reference has to be held here
        // until TearDown.
        kept.push_back(r);
        return r;
    }
    ASObject* listener()
    {
        ASObject* o = create<ASObject>(player.get_ptr());
        kept.push_back(ASValue(o));
        ASValue f;
        // The same native function goes under all five event names. An event missing from the list
        // below would go unrecorded and a test would not notice it.
        f.setASCppFunction(record);
        for (char const* n : {"onLoadStart", "onLoadInit", "onLoadProgress", "onLoadComplete", "onLoadError"})
            o->setMember(n, f);
        return o;
    }
    // Calls a method with the clip's environment and keeps the result, so an object it returns,
    // such as the one from getProgress, stays valid after the temporary value is gone.
    ASValue call(ASObject* self, char const* name, std::vector<ASValue> const& args = {})
    {
        ASValue r = callMember(env, self, name, args);
        kept.push_back(r);
        return r;
    }
    // Null until stage has run, or until a test that plays its own movie sets it. Both make and
    // call pass it on.
    ASEnvironment* env = nullptr;
    std::vector<ASValue> kept;
    CallListSoundHandler handler; // outlives the movie's samples
};

TEST_F(LoaderSoundNetTest, SelectionSendsSetFocus)
{
    stage();
    ASObject* selection = global("Selection").toObject();
    ASSERT_TRUE(selection);
    // The target is given by name and found through the clip's environment. An unknown name or a
    // missing argument gives false.
    EXPECT_TRUE(call(selection, "setFocus", {ASValue("slot")}).toBool());
    EXPECT_EQ(script.log.back(), "slot:onSetFocus");
    EXPECT_FALSE(call(selection, "setFocus", {ASValue("nothing")}).toBool());
    EXPECT_FALSE(call(selection, "setFocus").toBool());
}

TEST_F(LoaderSoundNetTest, LoaderReportsALoadOverTwoAdvances)
{
    stage();
    Bytes kid = swfwriter::movie(MovieHeader{}, concat({showFrame(), endTag()}), false);
    dir.Write("kid.swf", std::string(kid.begin(), kid.end()));
    ASObject* loader = make("MovieClipLoader").toObject();
    ASSERT_TRUE(castTo<ASMovieClipLoader>(loader));
    EXPECT_TRUE(call(loader, "addListener", {ASValue(listener())}).toBool());
    EXPECT_TRUE(call(loader, "loadClip", {ASValue("kid.swf"), ASValue("slot")}).toBool());
    // The file's size serves as both the loaded and the total count, since the whole file is
    // reported in one progress event.
    std::string const n = std::to_string(kid.size());
    // The start event is sent from inside loadClip. Everything else waits for the next advance.
    EXPECT_EQ(g_events, std::vector<std::string>({"onLoadStart undefined"}));
    // Taken before the advance and used afterwards only for comparison: the loaded movie is a
    // different character under the same name, so pointers to the old target must be looked up
    // again.
    Character* slot = clip()->getDisplayList().get_character_by_name_i("slot");
    step();
    Character* loaded = clip()->getDisplayList().get_character_by_name_i("slot");
    EXPECT_NE(loaded, slot) << "the movie took the target's place";
    EXPECT_EQ(g_events, std::vector<std::string>({"onLoadStart undefined", "onLoadInit null",
                                                  "onLoadProgress null " + n + " " + n,
                                                  "onLoadComplete null " + n + " " + n}));
    EXPECT_EQ(castTo<ASMovieClipLoader>(loader)->getPendingCount(), 0);
    ASValue progress = call(loader, "getProgress", {ASValue(loaded)});
    ASSERT_TRUE(progress.toObject());
    EXPECT_EQ(numberMember(progress.toObject(), "bytesLoaded"), static_cast<double>(kid.size()));
    // A number is no clip, so the answer is null and not an object with zero counts.
    EXPECT_TRUE(call(loader, "getProgress", {ASValue(5)}).isNull());

    // An advance with nothing pending takes the loader off the list: a later load waits for
    // the next addListener.
    step();
    EXPECT_EQ(root->getAdvanceListeners().size(), 0);
    // Emptied so that the list shows the second load alone. Its onLoadStart still arrives because
    // loadClip sends that itself, but no advance reaches the loader to finish the job.
    g_events.clear();
    call(loader, "loadClip", {ASValue("kid.swf"), ASValue("slot")});
    step();
    EXPECT_EQ(g_events, std::vector<std::string>({"onLoadStart undefined"}));
}

TEST_F(LoaderSoundNetTest, LoaderRefusesMissingFilesAndWrongCounts)
{
    stage();
    ASObject* loader = make("MovieClipLoader").toObject();
    call(loader, "addListener", {ASValue(listener())});
    EXPECT_FALSE(call(loader, "loadClip", {ASValue("missing.swf"), ASValue("slot")}).toBool());
    EXPECT_FALSE(call(loader, "loadClip", {ASValue("../outside.swf"), ASValue("slot")}).toBool());
    // With the target missing the call fails before any event is sent, which is why three refused
    // loads leave only two error lines below.
    EXPECT_FALSE(call(loader, "loadClip", {ASValue("kid.swf")}).toBool());
    EXPECT_EQ(g_events, std::vector<std::string>({"onLoadError undefined URLNotFound",
                                                  "onLoadError undefined URLNotFound"}));
    EXPECT_FALSE(call(loader, "addListener").toBool());
    EXPECT_TRUE(call(loader, "unloadClip", {ASValue("slot")}).toBool());
    // Unloading takes the clip itself out of the display list, so the loads that need "slot" as a
    // target come before it.
    EXPECT_EQ(clip()->getDisplayList().get_character_by_name_i("slot"), nullptr);
    // Methods copied onto another object do nothing there.
    ASObject* other = create<ASObject>(player.get_ptr());
    kept.push_back(ASValue(other));
    ASValue loadClip;
    loader->getMember("loadClip", &loadClip);
    other->setMember("loadClip", loadClip);
    EXPECT_FALSE(call(other, "loadClip", {ASValue("kid.swf"), ASValue("slot")}).toBool());
}

TEST_F(LoaderSoundNetTest, SoundWithoutAHandlerChecksItsArguments)
{
    stage();
    ASObject* sound = make("Sound").toObject();
    ASSERT_TRUE(castTo<ASSound>(sound));
    ASObject* bound = make("Sound", {ASValue("slot")}).toObject();
    ASSERT_TRUE(castTo<ASSound>(bound));
    for (char const* m : {"attachSound", "start", "stop", "setVolume", "loadSound"}) {
        ASValue f;
        EXPECT_TRUE(sound->getMember(m, &f) && f.isFunction()) << m;
    }
    call(sound, "attachSound");
    EXPECT_TRUE(logged("attach sound needs one argument\n"));
    call(sound, "setVolume");
    EXPECT_TRUE(logged("set volume of sound needs one argument\n"));
    // Taken after the two deliberate messages above. The calls that follow may do nothing without
    // a handler, but they must not add an error, not even for a name that was never exported.
    int errors = host.errorCount();
    call(bound, "attachSound", {ASValue("notExported")});
    call(sound, "setVolume", {ASValue(150)});
    call(sound, "start");
    call(sound, "stop");
    call(sound, "loadSound", {ASValue("a.mp3"), ASValue(true)});
    EXPECT_EQ(host.errorCount(), errors);
    // The id stays -1 as long as no sample has been attached.
    EXPECT_EQ(castTo<ASSound>(sound)->getSoundId(), -1);
    ASValue position;
    EXPECT_TRUE(sound->getMember("position", &position));
    EXPECT_TRUE(ASValue(position.toNumber()).isNumberKind());
    sound->setMember("position", ASValue(5));
}

TEST_F(LoaderSoundNetTest, SoundAttachesAnExportedSampleAndPlaysIt)
{
    // Set before the movie is played, so that the sample defined in it gets its id from this
    // handler.
    set_sound_handler(&handler);
    SoundFormat format;
    Bytes samples(8, 0);
    // The export ties character 3 to the name "beep", which is what attachSound is given. This
    // test plays its own movie in place of stage, so it has to advance the root and set env
    // itself.
    play(concat({defineSound(3, format, 4, samples), exportAssets({{3, "beep"}}), showFrame(), endTag()}), 1);
    root->advance(0.0f, false);
    env = clip()->getEnvironment();
    ASObject* sound = make("Sound", {ASValue(clip())}).toObject();
    call(sound, "attachSound", {ASValue("beep")});
    EXPECT_EQ(castTo<ASSound>(sound)->getSoundId(), 40);
    // The second argument reaches playSound as the loop count, giving "play 40 2". The call
    // without arguments below gives 0 loops.
    call(sound, "start", {ASValue(0), ASValue(2)});
    call(sound, "start");
    call(sound, "stop");
    EXPECT_EQ(handler.calls, std::vector<std::string>({"play 40 2", "play 40 0", "stop 40"}));
    // Lets go of the test's references to the Sound object. The count must stay at three: a
    // "delete 40" here would take the sample away from other users of it.
    kept.clear();
    EXPECT_EQ(handler.calls.size(), 3u) << "an attached sound belongs to its sample";
}

TEST_F(LoaderSoundNetTest, NetConnectionAnswersOnlyALocalConnect)
{
    stage();
    ASObject* nc = make("NetConnection").toObject();
    ASSERT_TRUE(castTo<ASNetConnection>(nc));
    // Exactly one null argument succeeds. No argument, an address, or a second null each give
    // false.
    EXPECT_TRUE(call(nc, "connect", {ASValue::null()}).toBool());
    EXPECT_FALSE(call(nc, "connect").toBool());
    EXPECT_FALSE(call(nc, "connect", {ASValue("rtmp://example")}).toBool());
    EXPECT_FALSE(call(nc, "connect", {ASValue::null(), ASValue::null()}).toBool());
    // An undefined result alone could also mean that the global is missing, so the logged message
    // is what shows that the constructor ran and refused.
    EXPECT_TRUE(make("NetStream", {ASValue(nc)}).isUndefined());
    EXPECT_TRUE(logged("video requires FFMPEG library\n"));
}

TEST_F(LoaderSoundNetTest, GlobalsArePublished)
{
    stage();
    for (char const* name : {"MovieClip", "TextField", "TextFormat", "Selection", "MovieClipLoader", "Color", "Sound",
                             "NetConnection", "NetStream", "LocalConnection"}) {
        // Only presence is checked, because the list mixes constructors with plain objects such as
        // Selection, whose methods are called directly.
        EXPECT_FALSE(global(name).isUndefined()) << name;
    }
    ASValue flash = global("flash");
    ASValue geom;
    // An assertion and not an expectation, since the loop below dereferences geom.
    ASSERT_TRUE(flash.toObject() && flash.toObject()->getMember("geom", &geom));
    for (char const* name : {"Matrix", "Point", "Transform", "ColorTransform"}) {
        ASValue c;
        EXPECT_TRUE(geom.toObject()->getMember(name, &c) && c.isFunction()) << name;
    }
    ASValue made = make("MovieClip");
    auto* fresh = castTo<SpriteInstance>(made.toObject());
    ASSERT_TRUE(fresh);
    // The clip whose environment ran the constructor becomes the parent, though it does not list
    // the new sprite among its displayed children.
    EXPECT_EQ(fresh->getParent(), clip());
    EXPECT_EQ(clip()->getDisplayList().get_character_by_ptr(fresh), -1) << "in no display list";
}

} // namespace
