/*
 * Tests the soundpack reader against one XML document that mixes ordinary entries with odd ones.
 * Each test loads the text through a temporary file and then queries sounds, groups, banks, masks
 * or events by uid or by label. Picking a sound from an event changes the state of the pack, so
 * those tests depend on the order of their calls. Random picks draw from a replaceable function,
 * which the tests script to make the results predictable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audex/files/AudexSoundPackXML.h"
#include "audex/files/FileSystemInterface.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"

using namespace audex;

namespace {

// Many entries are irregular on purpose, and the tests rely on them. Sounds and events are
// numbered from 0 to size - 1, so event 9 and sounds -1 and 6 fall outside. Groups and banks run
// from 1 to size, so group 2 is valid and group 3 is not. Sound 5 and bank 2 lie within their
// sizes but are never defined. Changing a size or a uid here shifts what several tests expect.
char const* const kPack = R"(<?xml version="1.0"?>
<soundpack>
  <events size="6">
    <event uid="0" label="Shots" type="random" value="4, 7 9" params="1;50"/>
    <event uid="1" label="Music" type="playlist" value="4,7,9" customparam="a;b;c" customparamqty="2"/>
    <event uid="2" label="Many" type="random" value="1 2 3" params="9"/>
    <event uid="3" label="Never" type="random" value="1" params="0 0"/>
    <event uid="4" label="Empty" type="pl_random"/>
    <event uid="5" label="Guns" type="playlist" value="0"/>
    <event uid="9" label="Outside"/>
  </events>
  <sounds size="6">
    <sound uid="0" label="gun" format="ogg" loop="yes" priority="5" group="1" bank="2"/>
    <sound uid="1" label="bank" format="adn" loop="y" loadingflags="load to ram"/>
    <sound uid="2" label="plain" loop="Yes" mingainmod="1.0" maxpitchmod="1.2"/>
    <sound uid="3" label="Boom" filename="x/boom.wav" format="pcm" loop="no" mingainmod="0.8"
           customparam="p;q;r" customparamqty="7" loadingflags="load and decode"/>
    <sound uid="4" label="BOOM" format="mpc8" loop="1" refdistance="12.5" group="9"/>
    <sound uid="-1" label="negative"/>
    <sound uid="6" label="past the end"/>
  </sounds>
  <groups size="2">
    <group uid="1" pos3d="yes" bus="AUX1" name="Weapons"/>
    <group uid="2" pos3d="rel" name="Ui"/>
    <group uid="3" name="outside"/>
  </groups>
  <groupmasks>
    <groupmask label="All" mask="255"/>
    <groupmask label="nomask"/>
  </groupmasks>
  <banks size="3">
    <bank uid="1" name="Guns" maxplaybacks="4" threshold="2" behaviour="steal oldest"/>
    <bank uid="3" name="Voices" behaviour="steal low. prio. or old. same prio"/>
  </banks>
</soundpack>)";

struct Pack : ::testing::Test {
    vntest::TempDir dir;
    FileSystemVNF fs;
    AudexSoundPackXML pack;
    Pack()
    {
        FileSystemInterface::SetInstance(&fs);
        fs.PushDirectory((dir.Path() + "/").c_str());
    }
    ~Pack() override
    {
        FileSystemInterface::SetInstance(nullptr);
        // The random function is static, so a scripted one left installed would carry over into
        // the next test.
        AudexSoundPackXML::SetRandomFunction(nullptr);
    }
    // Each call overwrites the same file and loads it into the same pack, so a second call also
    // tests what becomes of the previous content.
    int Load(std::string const& text)
    {
        dir.Write("pack.xml", text);
        return pack.LoadXML("pack.xml");
    }
};

// A scripted random source.
std::vector<int> gDraws;
size_t gDraw = 0;
// Walks through gDraws and starts over at its end. A test that replaces gDraws must also reset
// gDraw, or the new script begins somewhere in the middle.
int Scripted() { return gDraws.empty() ? 0 : gDraws[gDraw++ % gDraws.size()]; }

} // namespace

TEST_F(Pack, SoundsCarryTheirAttributes)
{
    ASSERT_EQ(Load(kPack), 1);
    // Without a filename attribute the name is built from the label and the format, so "gun" with
    // ogg gives gun.ogg; with no format either, there is no name. The words "yes" and "y" turn
    // looping on, but "Yes" does not. A modulation counts only if it differs from 1: sound 2 has a
    // gain of 1.0 and a pitch of 1.2, so only its pitch is modulated.
    struct Case {
        int uid;
        char const* filename;
        int format;
        bool loop;
        int loadingFlags;
        bool gainModulated;
        bool pitchModulated;
    } const cases[] = {
        {0, "gun.ogg", 2, true, 0, false, false},   {1, "bank.adn", 4, true, 1, false, false},
        {2, nullptr, -1, false, 0, false, true},    {3, "x/boom.wav", 1, false, 2, true, false},
        {4, "BOOM.mpc", 3, false, 0, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.uid);
        DataSourceInfoXML d;
        ASSERT_TRUE(pack.GetDataSourceInfo(c.uid, d));
        if (c.filename)
            EXPECT_STREQ(d.filename, c.filename);
        else
            EXPECT_EQ(d.filename, nullptr);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.loadingFlags, c.loadingFlags);
        EmitterInfoXML e;
        // Sound 4 refers to group 9. Its data source can still be described, but an emitter needs
        // the group and is refused.
        if (c.uid == 4) {
            // Its group is not defined.
            EXPECT_FALSE(pack.GetEmitterInfo(c.uid, e));
            continue;
        }
        ASSERT_TRUE(pack.GetEmitterInfo(c.uid, e));
        EXPECT_EQ(e.loop, c.loop);
        EXPECT_EQ(e.gainModulated, c.gainModulated);
        EXPECT_EQ(e.pitchModulated, c.pitchModulated);
    }
    EmitterInfoXML gun;
    ASSERT_TRUE(pack.GetEmitterInfo("GUN", gun));
    EXPECT_EQ(gun.priority, 5);
    // The type and the bus come from group 1; the sound itself only names the group.
    EXPECT_EQ(gun.type, Audex3DSound_Positional);
    EXPECT_STREQ(gun.bus, "AUX1");
    // The document gives no distances for this sound, so these are the defaults.
    EXPECT_FLOAT_EQ(gun.refDistance, 100.0f);
    EXPECT_FLOAT_EQ(gun.maxDistance, 5000.0f);
    // The later of two labels that differ in case wins.
    EXPECT_EQ(pack.GetSoundUid("boom"), 4);
    // Sounds with a uid outside the range are skipped while loading, so their labels are not found
    // either.
    EXPECT_EQ(pack.GetSoundUid("negative"), -1);
    EXPECT_EQ(pack.GetSoundUid("past the end"), -1);
    DataSourceInfoXML undefined;
    // Uid 5 fits the announced size of 6, but no element fills it. An empty slot answers false,
    // just like a uid out of range.
    EXPECT_FALSE(pack.GetDataSourceInfo(5, undefined));
    // More parameters announced than given: the ones given.
    char const* text = nullptr;
    EXPECT_TRUE(pack.GetSoundCustomParam(3, 2, text));
    EXPECT_STREQ(text, "r");
    // A failed lookup also resets the output pointer, so the "r" from the call before does not
    // linger.
    EXPECT_FALSE(pack.GetSoundCustomParam(3, 3, text));
    EXPECT_EQ(text, nullptr);
}

TEST_F(Pack, GroupsBanksAndMasks)
{
    ASSERT_EQ(Load(kPack), 1);
    GroupInfoXML g;
    ASSERT_TRUE(pack.GetGroupInfo(2, g));
    EXPECT_EQ(g.type, Audex3DSound_Relative);
    EXPECT_STREQ(g.bus, "");
    EXPECT_EQ(pack.GetGroupUid("Weapons"), 1);
    // Group and bank names are matched exactly, unlike the labels of sounds, events and masks,
    // where case is ignored.
    EXPECT_EQ(pack.GetGroupUid("weapons"), -1);
    BankInfoXML b;
    // Bank 0 exists although the document does not mention it. Its limits are so wide that it
    // hardly restricts anything.
    ASSERT_TRUE(pack.GetBankInfo(0, b));
    EXPECT_EQ(b.maxPlaybacks, 2147483647);
    EXPECT_EQ(b.threshold, -2147483647);
    EXPECT_EQ(b.behaviour, PriorityBankBehavior_Refuse);
    EXPECT_FALSE(pack.GetBankInfo(2, b));
    ASSERT_TRUE(pack.GetBankInfo("Guns", b));
    EXPECT_EQ(b.maxPlaybacks, 4);
    EXPECT_EQ(b.threshold, 2);
    EXPECT_EQ(b.behaviour, PriorityBankBehavior_StealOldest);
    ASSERT_TRUE(pack.GetBankInfo(3, b));
    EXPECT_EQ(b.behaviour, PriorityBankBehavior_StealLowestOrOldestSamePriority);
    EXPECT_EQ(pack.GetBankUid("guns"), -1);
    int mask = -1;
    EXPECT_TRUE(pack.GetGroupMask("ALL", mask));
    EXPECT_EQ(mask, 255);
    // A mask without a value cannot be looked up, and the output is set to 0 instead of keeping
    // the 255 from before.
    EXPECT_FALSE(pack.GetGroupMask("nomask", mask));
    EXPECT_EQ(mask, 0);
}

TEST_F(Pack, EventsPickTheirSounds)
{
    gDraws = {0};
    gDraw = 0;
    AudexSoundPackXML::SetRandomFunction(&Scripted);
    ASSERT_EQ(Load(kPack), 1);
    EventInfoXML e;
    ASSERT_TRUE(pack.GetEventInfo("shots", e));
    // Commas and spaces both separate uids, alone or together.
    EXPECT_EQ(*e.sounds, (AudexIntList{4, 7, 9}));
    // The first parameter is the number of recent picks to avoid, the second the probability in
    // percent.
    EXPECT_EQ(e.noRepeat, 1);
    EXPECT_EQ(e.probability, 50);
    ASSERT_TRUE(pack.GetEventInfo(2, e));
    // The document asks for 9, but the event has three sounds, so the value is cut down to 3.
    EXPECT_EQ(e.noRepeat, 3);
    char const* text;
    ASSERT_TRUE(pack.GetEventCustomParam(1, 1, text));
    // Only two parameters are announced for "a;b;c", so the last one keeps the rest of the text,
    // separator included.
    EXPECT_STREQ(text, "b;c");

    // A playlist runs in order and starts again after a reset.
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) {
        int s = -2;
        ASSERT_TRUE(pack.GetEventSoundUid("Music", s));
        got.push_back(s);
    }
    int s = -2;
    ASSERT_TRUE(pack.ResetEvent(1));
    ASSERT_TRUE(pack.GetEventSoundUid(1, s));
    got.push_back(s);
    // The fourth pick wraps around to 4. Without the reset the fifth would be 7; with it the list
    // starts at 4 again.
    EXPECT_EQ(got, (std::vector<int>{4, 7, 9, 4, 4}));

    // Probability 50: draws of 50 and above give nothing this time.
    gDraws = {60};
    gDraw = 0;
    ASSERT_TRUE(pack.GetEventSoundUid(0, s));
    // The call still succeeds: true with -1 means that the event chose silence this time.
    EXPECT_EQ(s, -1);
    // Random with noRepeat 1 never repeats the last pick, even when the draw asks for it.
    gDraws = {0, 0};
    gDraw = 0;
    int last = -1;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(pack.GetEventSoundUid(0, s));
        EXPECT_NE(s, last);
        last = s;
    }
    // Probability 0 never plays; an event without sounds answers false.
    ASSERT_TRUE(pack.GetEventSoundUid("never", s));
    EXPECT_EQ(s, -1);
    EXPECT_FALSE(pack.GetEventSoundUid("empty", s));
    // A defined event without sounds has size 0, while a uid past the announced size gives -1.
    EXPECT_EQ(pack.GetEventSize(4), 0);
    EXPECT_EQ(pack.GetEventSize(6), -1);
    EXPECT_EQ(pack.GetEventUid("outside"), -1);
    // A label that names no sound is tried as an event, which picks the sound.
    EmitterInfoXML emitter;
    // No sound is called "guns", but event 5 is, and its only entry is sound 0.
    ASSERT_TRUE(pack.GetEmitterInfoFromSoundOrEvent("guns", emitter));
    EXPECT_EQ(emitter.uid, 0);
    EXPECT_FALSE(pack.GetEmitterInfoFromSoundOrEvent("nothing", emitter));
}

TEST_F(Pack, RandomWithoutNoRepeatMayRepeat)
{
    // Each pick draws the probability, then the index: 1 first, then the last slot, where the
    // first pick went back.
    gDraws = {0, 0, 0, 2};
    gDraw = 0;
    AudexSoundPackXML::SetRandomFunction(&Scripted);
    // The event has no params, so no repeat limit applies and a probability draw of 0 lets both
    // picks through.
    ASSERT_EQ(Load(R"(<soundpack><events size="1"><event uid="0" type="random" value="1 2 3"/></events></soundpack>)"), 1);
    int a = -1, b = -1;
    ASSERT_TRUE(pack.GetEventSoundUid(0, a));
    ASSERT_TRUE(pack.GetEventSoundUid(0, b));
    EXPECT_EQ(a, b);
}

TEST_F(Pack, ProbabilityZeroIsReported)
{
    // The capture has to exist before the load, because the message is written while the document
    // is read.
    test::LogCapture log;
    ASSERT_EQ(Load(kPack), 1);
    EXPECT_TRUE(log.Contains("Playback probability of Never is 0"));
}

TEST_F(Pack, BrokenDocumentsFailAndLeaveItEmpty)
{
    // A successful load comes first, so the first broken document must also clear what was there;
    // the cases after it start from an empty pack.
    ASSERT_EQ(Load(kPack), 1);
    struct Case {
        char const* name;
        std::string text;
    } const cases[] = {
        {"unclosed", "<soundpack><sounds size=\"1\"><sound uid=\"0\"></soundpack>"},
        {"not xml", "just text"},
        {"other root", "<pack/>"},
        {"cut", std::string(kPack).substr(0, 300)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.text), 0);
        // Neither a partly read document nor the previous one may remain visible after a failure.
        EXPECT_EQ(pack.SoundCount(), 0);
        EXPECT_EQ(pack.GetSoundUid("gun"), -1);
    }
    EXPECT_EQ(pack.LoadXML("missing.xml"), 0);
    // Sizes no document of this length could describe are refused.
    EXPECT_EQ(Load(R"(<soundpack><sounds size="2000000000"/><events size="-4"/></soundpack>)"), 1);
    // The load itself succeeds, since the XML is well formed; the impossible sizes only leave the
    // lists empty.
    EXPECT_EQ(pack.SoundCount(), 0);
    EXPECT_EQ(pack.EventCount(), 0);
}
