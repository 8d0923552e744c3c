// Options, sound, device and developer-switch natives: the switch table, texts with version
// markers, gyroscope angles, the update notice, sounds and effects.
#include "NativeTestSupport.h"

#include "Multiplayer/Online/QuorixManager.h"
#include "Natives/OptionNatives.h"

#include <cmath>

using namespace nativetest;

namespace {

// These tests call script natives by name through CallScript and compare the script result, the
// fields of settings and the actions that the fake services logged. A test puts the services into
// a state, makes its calls and reads the log with services.Joined(), which gives the entries in
// call order separated by "; ". The log keeps growing within a test, so it is cleared before a new
// group of calls is checked. ForgetSave plays the same part for Saved(): without it an earlier
// save could satisfy the check.
class OptionNativesTest : public NativeFixture {};

TEST_F(OptionNativesTest, DeveloperSwitchesAreSetByExactNameAndAlwaysSaved)
{
    // Each row ties a switch name to its field by a pointer to member, so one loop can set and
    // check different bool fields of GameSettings.
    struct Switch {
        char const* name;
        bool GameSettings::*flag;
    };
    Switch const switches[] = {
        {"GodMode", &GameSettings::m_godMode},     {"ShowFps", &GameSettings::m_showFps},
        {"Alpha01", &GameSettings::m_alpha01Server}, {"UnlockAll", &GameSettings::m_unlockAll},
        {"AllLevels", &GameSettings::m_allLevels}, {"HUDvisibility", &GameSettings::m_hudVisible},
        {"StatsX50", &GameSettings::m_statsX50},
    };
    for (Switch const& s : switches) {
        SCOPED_TRACE(s.name);
        // Both values are tried so that a flag's starting value cannot pass for the effect of the
        // call. The false pass comes last and leaves each listed flag off, which the godmode check
        // further down relies on.
        for (bool value : {true, false}) {
            ForgetSave();
            CallScript("NativeSetDebug", {S(s.name), B(value)});
            EXPECT_EQ((*settings).*s.flag, value);
            EXPECT_TRUE(Saved());
            EXPECT_EQ(Result(CallScript("NativeIsActiveDebug", {S(s.name)})), value ? "true" : "false");
        }
    }
    // Fixed answers, whatever was set; an unknown name or another letter case changes
    // nothing, still saves, and reads as undefined.
    ForgetSave();
    // The value sent is the opposite of the fixed answer: Dismemberment is switched off and still
    // reads "true", VisualDebug is switched on and still reads "false".
    CallScript("NativeSetDebug", {S("Dismemberment"), B(false)});
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Result(CallScript("NativeIsActiveDebug", {S("Dismemberment")})), "true");
    CallScript("NativeSetDebug", {S("VisualDebug"), B(true)});
    EXPECT_EQ(Result(CallScript("NativeIsActiveDebug", {S("VisualDebug")})), "false");
    ForgetSave();
    // The loop left m_godMode false, so sending true here would show up in the field if names were
    // compared without regard to case.
    CallScript("NativeSetDebug", {S("godmode"), B(true)});
    EXPECT_FALSE(settings->m_godMode);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Result(CallScript("NativeIsActiveDebug", {S("godmode")})), "undefined");
}

TEST_F(OptionNativesTest, BloomSwitchActsOnThePostEffectStack)
{
    // Asking for the state adds nothing to the log: after one query and two switches the log holds
    // just the two switch entries.
    services.bloomActive = true;
    EXPECT_EQ(Result(CallScript("NativeIsActiveDebug", {S("BloomEffect")})), "true");
    CallScript("NativeSetDebug", {S("BloomEffect"), B(false)});
    CallScript("NativeSetDebug", {S("BloomEffect"), B(true)});
    EXPECT_EQ(services.Joined(), "effect off 3; effect on 3 0");
    // With no post-effect stack the query answers "false" even though bloom was last switched on,
    // and switching it on again reaches no service.
    services.postStack = false;
    services.log.clear();
    EXPECT_EQ(Result(CallScript("NativeIsActiveDebug", {S("BloomEffect")})), "false");
    CallScript("NativeSetDebug", {S("BloomEffect"), B(true)});
    EXPECT_EQ(services.Joined(), "");
}

TEST_F(OptionNativesTest, VersionMarkersAreResolved)
{
    struct Row {
        char const* in;
        char const* out;
    };
    // The rows fix the odd cases. %r takes its neighbours with it, so "(%r)" loses both brackets
    // and "a%rb" becomes empty, while the space before the bracket stays. Just the first %v is
    // replaced: "%v%v" gives "1.0.0%v".
    Row const rows[] = {
        {"Version %v (%r)", "Version 1.0.0 "},
        {"No markers", "No markers"},
        {"%r", ""},
        {"a%rb", ""},
        {"v%v", "v1.0.0"},
        {"%v%v", "1.0.0%v"},
        {"", ""},
    };
    for (Row const& r : rows)
        EXPECT_EQ(ResolveVersionText(r.in), r.out) << r.in;
    EXPECT_EQ(ResolveVersionText(nullptr), "");
    // The result is cut at 511 characters: 600 go in and 511 come out, without an error.
    EXPECT_EQ(ResolveVersionText(std::string(600, 'x').c_str()).size(), 511u);
    // An id without a text gives the empty text.
    EXPECT_EQ(Result(CallScript("NativeGetVersionText", {N(12345)})), "");
}

TEST_F(OptionNativesTest, GyroAnglesAreWrappedOnceAndWrittenToTheObject)
{
    // Angles beyond half a turn move by one full turn of 2π: 3.5 - 6.2832 = -2.7832, 7.0 - 6.2832
    // = 0.7168 and -3.5 + 6.2832 = 2.7832. An angle already within ±π, such as 1.0, comes back
    // unchanged.
    EXPECT_NEAR(WrapGyroAngle(3.5f), -2.7831855f, 1e-5);
    EXPECT_NEAR(WrapGyroAngle(7.0f), 0.7168145f, 1e-5);
    EXPECT_NEAR(WrapGyroAngle(-3.5f), 2.7831855f, 1e-5);
    EXPECT_FLOAT_EQ(WrapGyroAngle(1.0f), 1.0f);

    // Without a gyroscope nothing is written.
    CallScript("NativeGetGyro", {V("obj")});
    vecta::ASValue unwritten;
    // The return value of getMember tells whether the member exists, so false here proves that the
    // call left no Yaw on the object.
    EXPECT_FALSE(member("obj").toObject()->getMember("Yaw", &unwritten));

    services.gyro = true;
    services.gyroCurrent[0] = 0.5f;   // pitch
    services.gyroCurrent[1] = -1.0f;  // roll
    services.gyroCurrent[2] = 3.75f;  // yaw
    // Only yaw gets a reference in this test. Its angle is 3.75 - 0.25 = 3.5, which lies beyond π
    // and is therefore reported as 3.5 - 6.2832 = -2.7832. Pitch and roll come out as their
    // current readings, 0.5 and -1.0.
    services.gyroReference[2] = 0.25f;
    EXPECT_EQ(Result(CallScript("NativeGetGyro", {V("obj")})), "true");
    vecta::ASObject* o = member("obj").toObject();
    vecta::ASValue v;
    ASSERT_TRUE(o->getMember("Pitch", &v));
    EXPECT_NEAR(v.toNumber(), 0.5, 1e-6);
    ASSERT_TRUE(o->getMember("Roll", &v));
    EXPECT_NEAR(v.toNumber(), -1.0, 1e-6);
    ASSERT_TRUE(o->getMember("Yaw", &v));
    EXPECT_NEAR(v.toNumber(), 3.5 - 6.2831855, 1e-5);
    // Undefined as the target: the answer still comes, nothing is written anywhere.
    EXPECT_EQ(Result(CallScript("NativeGetGyro", {})), "undefined");
}

TEST_F(OptionNativesTest, ViewPortObjectHoldsWidthThenHeight)
{
    vecta::ASValue r = CallScript("NativeGetViewPort", {});
    // This must be an ASSERT: the lines below follow the pointer from toObject(), so the test has
    // to stop if the result is no object.
    ASSERT_TRUE(r.isObject());
    vecta::ASValue w, h;
    ASSERT_TRUE(r.toObject()->getMember("width", &w));
    ASSERT_TRUE(r.toObject()->getMember("height", &h));
    EXPECT_EQ(w.toNumber(), 1280);
    EXPECT_EQ(h.toNumber(), 800);
}

TEST_F(OptionNativesTest, ANewerRequiredVersionIsAnnouncedOnce)
{
    services.requiredVersion = 0;
    EXPECT_EQ(Result(CallScript("NativeUpdateAvailable", {})), "false");
    // The game's own version is 1.0.0, as the version texts above show, so 1.2.0 counts as newer
    // and 0.9.0 further down as already met.
    int newer = QuorixManager::VersionStrToNumber("1.2.0");
    services.requiredVersion = newer;
    EXPECT_EQ(Result(CallScript("NativeUpdateAvailable", {})), "true");
    EXPECT_EQ(settings->m_lastNotifiedVersion, newer);
    EXPECT_TRUE(Saved());
    // The first call stored the number in m_lastNotifiedVersion; the same required version then
    // finds itself there and is not announced again.
    EXPECT_EQ(Result(CallScript("NativeUpdateAvailable", {})), "false");
    // A required version the game already meets is remembered without an announcement.
    ForgetSave();
    // Back to 0, so that the value checked below can only have been stored by the next call and is
    // not left from the 1.2.0 round.
    settings->m_lastNotifiedVersion = 0;
    services.requiredVersion = QuorixManager::VersionStrToNumber("0.9.0");
    EXPECT_EQ(Result(CallScript("NativeUpdateAvailable", {})), "false");
    EXPECT_EQ(settings->m_lastNotifiedVersion, services.requiredVersion);
    EXPECT_TRUE(Saved());
}

TEST_F(OptionNativesTest, SoundsIgnoreMinusOneAndTheOptionsSampleStops)
{
    CallScript("NativePlaySound", {N(-1)});
    CallScript("NativeStopSound", {N(-1)});
    EXPECT_EQ(services.Joined(), "");
    // Script numbers are doubles; the fraction is dropped, not rounded, so 12.9 plays sound 12.
    CallScript("NativePlaySound", {N(12.9)});
    CallScript("NativePlayOptionsSFX", {B(false)});
    EXPECT_EQ(services.Joined(), "play 12; stop 659 250");
    // Without a world or a music screen nothing happens.
    services.log.clear();
    services.world = false;
    services.musicScreen = false;
    // These natives are called without arguments and must cope with both the world and the music
    // screen being absent.
    for (char const* name : {"NativePlaySong", "NativeGoToNextPlayList", "NativeCloseHints"})
        CallScript(name, {});
    CallScript("NativePlayOptionsMusic", {B(true)});
    EXPECT_EQ(services.Joined(), "");
}

TEST_F(OptionNativesTest, WifiOffShowsTheAlertAndEffectsFollowTheirFlags)
{
    services.texts[327851] = "No Wi-Fi";
    services.wifi = false;
    EXPECT_EQ(Result(CallScript("NativeTestWiFi", {B(true)})), "false");
    // The connection is asked about first and the alert follows. Its title is empty, shown as [],
    // and its text is the one registered above under 327851.
    EXPECT_EQ(services.Joined(), "wifi ask; alert [] No Wi-Fi OK");

    services.log.clear();
    CallScript("NativeSetPostEffectActive", {B(false)});
    CallScript("NativeSetInfraEffectInverted", {S("on")});
    CallScript("NativeSetInfraEffectInverted", {S("off")});
    // "ON" adds no entry to the log, since the mode is matched with its letter case. The first
    // call accounts for two entries, "menu effect 0" and "effects off".
    CallScript("NativeSetInfraEffectInverted", {S("ON")});
    EXPECT_EQ(services.Joined(), "menu effect 0; effects off; infra on; infra off");
    services.log.clear();
    // Without the post-effect capability the call stops before either of those two entries is
    // made.
    services.postCapability = false;
    CallScript("NativeSetPostEffectActive", {B(true)});
    EXPECT_EQ(services.Joined(), "");
}

TEST_F(OptionNativesTest, CursorPrintsAtMost51Characters)
{
    // The native writes to standard output, so the capture has to start before the calls;
    // GetCapturedStdout ends it and returns what was printed.
    testing::internal::CaptureStdout();
    CallScript("NativeCursor", {N(0), S(std::string(80, 'y'))});
    // A number in place of the text prints an empty line, which is the second line break in the
    // expected output.
    CallScript("NativeCursor", {N(0), N(5)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(51, 'y') + "\n\n");
}

} // namespace
