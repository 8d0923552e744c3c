/*
 * Exercises the HUD control tree with GoogleTest: a test builds layout records in memory, loads
 * them into an engine, feeds finger events or script instructions, and checks the resulting
 * control state or the calls logged by a fake movie. Finger events go into a tracker and reach the
 * controls only when a frame runs, so the usual order is push a layout, look up controls by name,
 * post touches, run a frame, then assert. Positions are centres, so a 60 x 40 control at (100,
 * 100) spans 70 to 130 by 80 to 120. Loops over cases usually build a new rig per case, so that no
 * mapping or position carries over.
 */
#include "HudTestSupport.h"

#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Controls/HUDControlState.h"
#include "Hud/Aim/ReticleTargetter.h"
#include "Hud/Input/Thumbstick.h"
#include "Hud/Input/ThumbstickBase.h"
#include "Hud/Input/TouchPad.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hudtest;
using vntools::gamedata::HudLayoutControl;
using V = HUDControl::Vec;

namespace {

// Fire spans x 60 to 140 and Jump 260 to 340, both at y 60 to 140, so touches at (100, 100) and
// (300, 100) hit their centres and the gap between them belongs to neither. Automatic touch
// mapping is off on the root, so that the buttons are what the fingers map to.
HudLayoutControl TwoButtons()
{
    HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    root.children.push_back(Control(1, "Fire", 100, 100, 80, 80));
    root.children.push_back(Control(1, "Jump", 300, 100, 80, 80));
    return root;
}

} // namespace

TEST(HudEngine, EveryLayoutTypeLoadsFromTheWrittenRecords)
{
    Rig rig;
    HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
    for (int type = 1; type <= 11; ++type) {
        // The x position differs for each type (10, 20 up to 110), so a record read from the wrong
        // offset or attached to the wrong control shows up in the position check below.
        HudLayoutControl c = Control(type, ("c" + std::to_string(type)).c_str(), 10 * type, 20, 40, 40);
        // Indexed by type, with slot 0 unused because types start at 1. The loader needs the right
        // number of integers per type: 2 for type 2, 10 for type 6, 7 for type 8, 1 for type 10
        // and 3 for type 11.
        int const counts[] = {0, 0, 2, 0, 0, 0, 10, 0, 7, 0, 1, 3};
        c.typeInts.assign(static_cast<std::size_t>(counts[type]), 1);
        c.typeText = "tip";
        root.children.push_back(c);
    }
    HUDControl* tree = rig.Push(root);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetChildCount(), 11);
    for (int type = 1; type <= 11; ++type) {
        HUDControl* c = rig.engine.FindControlByName(("c" + std::to_string(type)).c_str());
        ASSERT_NE(c, nullptr) << type;
        EXPECT_EQ(c->GetType(), type);
        EXPECT_EQ(c->GetRelativePosition(), V(10.0f * type, 20)) << type;
    }
    // The type number alone would also match if the factory had built a plain control, so the
    // casts check the concrete class.
    EXPECT_NE(dynamic_cast<ThumbstickBase*>(rig.engine.FindControlByType(6)), nullptr);
    EXPECT_NE(dynamic_cast<TouchPad*>(rig.engine.FindControlByType(8)), nullptr);
    EXPECT_NE(dynamic_cast<DraggableSWF*>(rig.engine.FindControlByType(11)), nullptr);
}

// Each damaged layout must make the loader return null. The altered copies break one rule at a
// time, so a failing case name points at the check concerned.
TEST(HudEngine, DamagedLayoutsAreRefused)
{
    HudLayoutControl good = TwoButtons();
    // The bytes of the intact layout, from which the truncated case cuts the last three.
    std::string const bytes = vntools::gamedata::HudLayoutFile(good);
    struct Case {
        char const* name;
        std::string bytes;
    };
    HudLayoutControl badType = good;
    badType.children[1].type = 12;
    HudLayoutControl zeroType = good;
    zeroType.type = 0;
    HudLayoutControl nineScripts = good;
    // The parameter list grows to nine as well, so the two lists agree in length and only the
    // number of scripts is in question. The next case does the opposite: an acceptable number of
    // scripts, but two ids against one parameter.
    nineScripts.scriptIds.assign(9, 0);
    nineScripts.scriptParams.assign(9, 0);
    HudLayoutControl fewParams = good;
    fewParams.scriptIds.assign(2, 0);
    fewParams.scriptParams.assign(1, 0);
    HudLayoutControl nineInteractions = good;
    nineInteractions.interactionKinds.assign(9, 0);
    HudLayoutControl manyChildren = Control(1, "root", 0, 0, 1, 1);
    manyChildren.children.assign(65, Control(1, "x", 0, 0, 1, 1));
    HudLayoutControl deep = Control(1, "leaf", 0, 0, 1, 1);
    // Builds from the inside out: each pass copies the tree so far into a new parent, so after 40
    // passes the leaf sits below 40 nested parents.
    for (int i = 0; i < 40; ++i) {
        HudLayoutControl parent = Control(1, "n", 0, 0, 1, 1);
        parent.children.push_back(deep);
        deep = parent;
    }
    Case const cases[] = {
        {"type 12", vntools::gamedata::HudLayoutFile(badType)},
        {"type 0", vntools::gamedata::HudLayoutFile(zeroType)},
        {"nine scripts", vntools::gamedata::HudLayoutFile(nineScripts)},
        {"fewer parameters than scripts", vntools::gamedata::HudLayoutFile(fewParams)},
        {"nine interactions", vntools::gamedata::HudLayoutFile(nineInteractions)},
        {"65 children", vntools::gamedata::HudLayoutFile(manyChildren)},
        {"40 levels deep", vntools::gamedata::HudLayoutFile(deep)},
        {"truncated", bytes.substr(0, bytes.size() - 3)},
        {"empty", ""},
    };
    for (Case const& c : cases) {
        Rig rig;
        // The stream wants a pointer to writable bytes and the case is const, hence the copy. It
        // is declared before the buffer and so outlives it.
        std::string b = c.bytes;
        BufferStream buffer(1, static_cast<int>(b.size()), reinterpret_cast<unsigned char*>(b.data()));
        DataStream stream(buffer, DataStream::kLittleEndian);
        EXPECT_EQ(rig.engine.CreateAndLoadControl(stream, nullptr, 7, 0), nullptr) << c.name;
    }
}

TEST(HudEngine, FingersMapToTheControlsUnderThemFourAtMost)
{
    Rig rig;
    HudLayoutControl layout = TwoButtons();
    // Adds pads centred at x 100, 300 and 500 on y 400, which makes five separate targets for five
    // fingers.
    for (int i = 0; i < 3; ++i)
        layout.children.push_back(Control(1, ("pad" + std::to_string(i)).c_str(), 100 + 200 * i, 400, 80, 80));
    rig.Push(layout);
    HUDControl* fire = rig.engine.FindControlByName("Fire");
    HUDControl* jump = rig.engine.FindControlByName("Jump");
    rig.tracker.touchBegan({100, 100}, 1);
    rig.tracker.touchBegan({300, 100}, 2);
    rig.tracker.touchBegan({100, 400}, 3);
    rig.tracker.touchBegan({300, 400}, 4);
    rig.tracker.touchBegan({500, 400}, 5);
    // All five touches are waiting when this frame runs, so the limit of four is met within a
    // single update and the fingers are served in the order in which they began.
    rig.Frame();
    EXPECT_EQ(rig.engine.GetMappedControl(1), fire);
    EXPECT_EQ(rig.engine.GetMappedControl(2), jump);
    EXPECT_EQ(rig.engine.GetMappedControl(3), rig.engine.FindControlByName("pad0"));
    EXPECT_EQ(rig.engine.GetMappedControl(4), rig.engine.FindControlByName("pad1"));
    // Finger 5 lies on the centre of pad2, so it stays unmapped because of the limit and not
    // because it missed.
    EXPECT_FALSE(rig.engine.IsTouchMapped(5));
    EXPECT_FALSE(rig.engine.FindControlByName("pad2")->HasTouch());
    EXPECT_TRUE(fire->HasTouch());
    EXPECT_TRUE(fire->IsTouchJustBegan());
    EXPECT_TRUE(jump->HasTouch());
}

// Begin and end both arrive before the first frame. The press must still be visible for one frame,
// so the end is held back to the second, and the third shows neither.
TEST(HudEngine, ATapWithinOneFrameIsSeenPressedThenEnded)
{
    Rig rig;
    rig.Push(TwoButtons());
    HUDControl* fire = rig.engine.FindControlByName("Fire");
    rig.tracker.touchBegan({100, 100}, 1);
    rig.tracker.touchEnded({100, 100}, 1);
    struct Frame {
        bool has, began, ended;
    } const frames[] = {{true, true, false}, {false, false, true}, {false, false, false}};
    for (Frame const& f : frames) {
        rig.Frame();
        EXPECT_EQ(fire->HasTouch(), f.has);
        EXPECT_EQ(fire->IsTouchJustBegan(), f.began);
        EXPECT_EQ(fire->IsTouchJustEnded(), f.ended);
    }
    EXPECT_FALSE(rig.engine.IsTouchMapped(1));
}

// Once mapped, a finger belongs to its control even after it has slid off. Another control gets it
// only if that control takes mapped touches.
TEST(HudEngine, ASlidingFingerStaysUnlessTheNextControlTakesMappedTouches)
{
    for (bool takes : {false, true}) {
        Rig rig;
        HudLayoutControl layout = TwoButtons();
        // The higher priority is set in both passes, which shows that priority alone does not pull
        // a mapped finger away from Fire.
        layout.children[1].touchPriority = 5;
        layout.children[1].takesMappedTouches = takes;
        rig.Push(layout);
        HUDControl* fire = rig.engine.FindControlByName("Fire");
        HUDControl* jump = rig.engine.FindControlByName("Jump");
        rig.tracker.touchBegan({100, 100}, 1);
        rig.Frame();
        rig.tracker.touchMoved({300, 100}, 1);
        rig.Frame(100);  // past the move smoothing
        EXPECT_EQ(rig.engine.GetMappedControl(1), takes ? jump : fire) << takes;
        EXPECT_EQ(jump->HasTouch(), takes);
        EXPECT_EQ(fire->HasTouch(), !takes);
    }
}

// A spans x 150 to 250 and B 170 to 270, so the point (210, 200) lies in both and the rules for
// ties decide.
TEST(HudEngine, OverlappingSiblingsOfEqualPriorityGoToTheEarlierOne)
{
    struct Case {
        int secondPriority;
        bool secondTakesMapped;
        char const* winner;
    } const cases[] = {{0, false, "A"}, {1, false, "B"}, {0, true, "B"}, {-1, false, "A"}};
    // Equal priority keeps the earlier sibling A and priority 1 lets B win. Taking mapped touches
    // lets B win even at equal priority, and a lower priority leaves A in front.
    for (Case const& c : cases) {
        Rig rig;
        HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        root.children.push_back(Control(1, "A", 200, 200, 100, 100));
        root.children.push_back(Control(1, "B", 220, 200, 100, 100));
        root.children[1].touchPriority = c.secondPriority;
        root.children[1].takesMappedTouches = c.secondTakesMapped;
        rig.Push(root);
        // Asks for the hit directly, without a finger or a frame, so only the choice between the
        // siblings is under test.
        HUDControl* hit = rig.engine.CollideCursor(210, 200, false);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->GetName(), c.winner) << c.secondPriority << c.secondTakesMapped;
    }
}

// Requests are queued and leave the stack alone until the next update. The queue holds four: two
// from script instructions and two direct ones fit, and the fifth is refused with false.
TEST(HudEngine, PushRequestsTakeEffectAtTheNextUpdateAndAreBounded)
{
    Rig rig;
    rig.Push(TwoButtons());
    HUDControl* fire = rig.engine.FindControlByName("Fire");
    fire->ProcessScriptInstruction(37, 0, nullptr);
    EXPECT_EQ(rig.engine.Size(), 1);
    fire->ProcessScriptInstruction(36, 0, nullptr);
    EXPECT_EQ(rig.engine.GetRequestCount(), 2);
    EXPECT_TRUE(rig.engine.RequestPop());
    EXPECT_TRUE(rig.engine.RequestPop());
    EXPECT_FALSE(rig.engine.RequestPop());
    rig.Frame();
    // The direct pops alone outnumber the single tree, so this also shows that surplus pops on an
    // empty stack do no harm. The queue is drained as well.
    EXPECT_TRUE(rig.engine.IsEmpty());
    EXPECT_EQ(rig.engine.GetRequestCount(), 0);
}

TEST(HudEngine, PinchInCustomisationModeScalesTheControl)
{
    Rig rig;
    HudLayoutControl layout = Control(1, "root", 0, 0, -1, -1);
    layout.autoTouchMapping = false;
    HudLayoutControl big = Control(1, "Big", 400, 300, 300, 300);
    big.customisable = true;
    layout.children.push_back(big);
    HUDControl* root = rig.Push(layout);
    // The HUD, the tree and the control each have their own switch, and all three are set before
    // the fingers land.
    rig.hud.m_customMode = true;
    root->SetInCustom(true);
    HUDControl* c = rig.engine.FindControlByName("Big");
    c->SetCustomTouchMapping(true);
    rig.tracker.touchBegan({350, 300}, 1);
    rig.tracker.touchBegan({450, 300}, 2);
    rig.Frame();
    // The size equals the gap between the fingers: 450 - 350 = 100 here, and 475 - 325 = 150 after
    // they spread.
    EXPECT_EQ(c->GetSize(), V(100, 100));
    rig.tracker.touchMoved({325, 300}, 1);
    rig.tracker.touchMoved({475, 300}, 2);
    rig.Frame(100);
    EXPECT_EQ(c->GetSize(), V(150, 150));
}

// A control that follows the finger stops once 15 pixels of it are over the screen edge, and goes
// home when the finger lifts.
TEST(HudControl, ADraggedControlLeavesAtMost15PixelsOffScreen)
{
    Rig rig;
    HudLayoutControl layout = Control(1, "root", 0, 0, -1, -1);
    layout.autoTouchMapping = false;
    HudLayoutControl knob = Control(1, "Knob", 500, 300, 60, 60);
    knob.followTouch = true;
    knob.returnHomeOnRelease = true;
    layout.children.push_back(knob);
    rig.movie.clips["knob"] = {60, 60};
    layout.children[0].clipPath = "knob";
    rig.Push(layout);
    HUDControl* c = rig.engine.FindControlByName("Knob");
    rig.tracker.touchBegan({500, 300}, 1);
    rig.Frame();
    // The knob reaches 30 pixels from its centre, so the smallest x is 30 - 15 = 15. At (1009,
    // 625) its edges are at 1039 and 655, which is 15 past a 1024 x 640 screen. The last step
    // shows that it follows freely again after being held at an edge.
    struct Step {
        V to, expected;
    } const steps[] = {{{0, 300}, {15, 300}}, {{1020, 639}, {1009, 625}}, {{600, 200}, {600, 200}}};
    for (Step const& s : steps) {
        rig.tracker.touchMoved(s.to, 1);
        rig.Frame(100);
        EXPECT_EQ(c->GetAbsolutePosition(), s.expected) << s.to.X;
    }
    rig.tracker.touchEnded({600, 200}, 1);
    rig.Frame();
    EXPECT_EQ(c->GetAbsolutePosition(), V(500, 300));
}

// The factor is passed by reference and comes back clamped, so the caller learns what was really
// applied: 3.0 returns as 2.0 and the 100 pixel width becomes 200, while 0.25 returns as 0.5 and
// gives 50.
TEST(HudControl, ScalingIsClampedBetweenHalfAndTwice)
{
    Rig rig;
    HUDControl* root = rig.Push(Control(1, "root", 0, 0, 100, 100));
    struct Case {
        float factor, expectedFactor, width;
    } const cases[] = {{1.0f, 1.0f, 100}, {1.5f, 1.5f, 150}, {3.0f, 2.0f, 200}, {0.25f, 0.5f, 50}};
    for (Case const& c : cases) {
        // Without the reset a case would start from the size the previous one left behind.
        root->ResetScale(true);
        float f = c.factor;
        root->AdjustScale(f, true, true);
        EXPECT_FLOAT_EQ(f, c.expectedFactor) << c.factor;
        EXPECT_FLOAT_EQ(root->GetSize().X, c.width) << c.factor;
        EXPECT_FLOAT_EQ(root->GetBoxSize().X, c.width) << c.factor;
    }
}

TEST(HudControl, BlinkDrivesAlphaAndScaleOverThePeriod)
{
    Rig rig;
    HudLayoutControl layout = Control(1, "root", 0, 0, 100, 100);
    layout.blinkPeriod = 1000;
    layout.blinkAlpha = 100;
    layout.blinkScale = 50;
    HUDControl* c = rig.Push(layout);
    c->StartBlink(0, false);
    // The timer starts at the period and counts down by the frame time.
    struct Step {
        int ms, alpha;
        float size;
    } const steps[] = {{0, 255, 150}, {250, 127, 125}, {250, 0, 100}, {250, 127, 125}, {250, 255, 150}};
    for (Step const& s : steps) {
        c->Update(s.ms);
        c->Render();
        EXPECT_EQ(c->GetAlpha(), s.alpha) << s.ms;
        EXPECT_FLOAT_EQ(c->GetSize().X, s.size);
    }
    // Stopping restores the normal size and alpha at once, with no further update.
    c->StopBlink();
    EXPECT_FLOAT_EQ(c->GetSize().X, 100);
    EXPECT_EQ(c->GetAlpha(), 255);
}

// With speed zero the pull acts fully within one frame: at distance 100 the second control jumps
// from x 300 to 240, while at distance 30 it is already inside the 40 pixel limit and stays at
// 230.
TEST(HudControl, PullWithSpeedZeroHoldsTheSecondWithinTheDistance)
{
    for (float start : {30.0f, 100.0f}) {
        Rig rig;
        HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        root.children.push_back(Control(1, "anchor", 200, 200, 10, 10));
        root.children.push_back(Control(1, "other", 200 + static_cast<int>(start), 200, 10, 10));
        // The five interaction lists run in parallel: entry i of each describes interaction i, so
        // they must be given the same length.
        root.firstControlNames = {"anchor"};
        root.secondControlNames = {"other"};
        root.interactionDistances = {40};
        root.interactionSpeeds = {0};
        root.interactionKinds = {0};
        rig.Push(root);
        rig.Frame();
        EXPECT_FLOAT_EQ(rig.engine.FindControlByName("other")->GetAbsolutePosition().X, 200 + std::min(start, 40.0f));
    }
}

// Runs script instructions against the conditions that read their effect. Control events are used
// up by the check that reads them, whereas a HUD event is shared between controls and stays set
// when checked.
TEST(HudControl, ScriptEventsAndConditions)
{
    Rig rig;
    rig.Push(TwoButtons());
    HUDControl* fire = rig.engine.FindControlByName("Fire");
    // The conditions take the event numbers to look for from this record: 5 for the control events
    // and 3 for the HUD event.
    Structs::HUDControlState record;
    record.type = 10;
    record.controlEvent = 5;
    record.hudEvent = 3;
    StateAutomat::State state(record);
    fire->ProcessScriptInstruction(0, 5, nullptr);
    EXPECT_EQ(fire->SA_CheckCondition(state, 358), 1);
    // The same check now gives 0, because the first one consumed the event.
    EXPECT_EQ(fire->SA_CheckCondition(state, 358), 0);
    fire->ProcessScriptInstruction(2, 5, nullptr);
    EXPECT_EQ(fire->SA_CheckCondition(state, 359), 1);
    EXPECT_EQ(fire->SA_CheckCondition(state, 359), 0);
    fire->ProcessScriptInstruction(1, 3, nullptr);
    EXPECT_EQ(fire->SA_CheckCondition(state, 360), 1);
    // Jump sees the event that Fire raised, and Fire's own check has not cleared it.
    EXPECT_EQ(rig.engine.FindControlByName("Jump")->SA_CheckCondition(state, 360), 1);
    EXPECT_TRUE(rig.hud.DetectEvent(3, true));
    // While a control is in customisation it raises no HUD events, so event 4 must not arrive. The
    // flag is taken back before the later checks.
    fire->SetInCustom(true);
    fire->ProcessScriptInstruction(1, 4, nullptr);
    EXPECT_FALSE(rig.hud.DetectEvent(4, false));
    fire->SetInCustom(false);
    fire->ProcessScriptInstruction(1, 99, nullptr);  // out of range: ignored
    EXPECT_EQ(fire->SA_CheckCondition(state, 28), 1);
    EXPECT_EQ(fire->SA_CheckCondition(state, 361), 500);
    fire->ProcessScriptInstruction(53, 0, nullptr);
    EXPECT_EQ(fire->SA_CheckCondition(state, 28), 0);
    HUDControl* root = rig.engine.GetRoot();
    root->ProcessScriptInstruction(12, 2, nullptr);  // child 2 does not exist
    // Instruction 12 deactivates a child by its index and 13 activates one: index 1 is Jump and
    // index 0 is Fire. An index beyond the children is ignored.
    root->ProcessScriptInstruction(12, 1, nullptr);
    EXPECT_FALSE(rig.engine.FindControlByName("Jump")->IsActive());
    root->ProcessScriptInstruction(13, 0, nullptr);
    EXPECT_TRUE(fire->IsActive());
    EXPECT_EQ(root->SA_CheckCondition(state, 371), 1);
}

// The cases share one control and depend on their order, since requesting the animation that is
// already playing sends nothing. That is why the second request for 2 expects no call.
TEST(HudControl, ClipCallsFollowTheAnimationTable)
{
    Rig rig;
    rig.movie.clips["btn"] = {80, 40};
    HudLayoutControl layout = Control(1, "b", 100, 100, -1, -1);
    layout.clipPath = "btn";
    layout.hasAppearAnims = true;
    HUDControlSWF* c = static_cast<HUDControlSWF*>(rig.Push(layout));
    EXPECT_TRUE(c->IsResolved());
    // The layout gives no size (-1, -1), so the box is taken from the clip.
    EXPECT_EQ(c->GetBoxSize(), V(80, 40));
    struct Case {
        int id;
        char const* call;  // null: nothing reaches the clip
    } const cases[] = {
        {2, "btn: setAnim(\"Down\")"}, {2, nullptr}, {9, "btn: setAnim(\"Inactive\")"}, {0, nullptr},
        {3, nullptr}, {4, "btn: setAnim(\"Appearing\")"}, {6, "btn: setAnim(\"Special1\")"},
        {7, "btn: setAnim(\"Special2\")"}, {5, "btn: setAnim(\"Disappearing\")"}, {1, "btn: setAnim(\"Up\")"},
    };
    for (Case const& k : cases) {
        rig.movie.log.calls.clear();
        c->SetAnim(k.id, 0);
        // Two flags are needed: one looks for the exact call and the other for any animation call,
        // so a null case fails on an unexpected animation while other kinds of calls in the log
        // are tolerated.
        bool found = false;
        for (std::string const& s : rig.movie.log.calls)
            found |= k.call && s == k.call;
        bool anyAnim = false;
        for (std::string const& s : rig.movie.log.calls)
            anyAnim |= s.find("setAnim") != std::string::npos;
        EXPECT_EQ(anyAnim, k.call != nullptr) << k.id;
        if (k.call) {
            EXPECT_TRUE(found) << k.call;
        }
    }
    rig.movie.log.calls.clear();
    c->SetAlpha(0);
    c->SetAlpha(1);
    // The clip gets alpha as a whole percentage, so 1 of 255 rounds down to 0. Visibility follows
    // the raw value instead, which is why alpha 1 still makes the clip visible.
    EXPECT_EQ(rig.movie.log.calls,
              (std::vector<std::string>{"btn: _alpha=0", "btn: visible 0", "btn: _alpha=0", "btn: visible 1"}));
}

// Deflection is measured from the touch at (200, 400), the stick's centre. The first 10 pixels are
// dead and the rest is divided by 90, so 55 pixels give (55 - 10) / 90 = 0.5.
TEST(Thumbstick, DeflectionDeadZoneAndRecentering)
{
    Rig rig;
    HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    root.children.push_back(StickLayout("Move"));
    rig.Push(root);
    auto* move = static_cast<Thumbstick*>(rig.engine.FindControlByName("Move"));
    rig.tracker.touchBegan({200, 400}, 1);
    rig.Frame();
    struct Step {
        V finger;
        V axis;
    } const steps[] = {
        {{210, 400}, {0, 0}},
        {{255, 400}, {0.5f, 0}},
        {{200, 345}, {0, -0.5f}},
        {{320, 400}, {100.0f / 90.0f, 0}},
        {{200, 400}, {0, 0}},
    };
    for (Step const& s : steps) {
        rig.tracker.touchMoved(s.finger, 1);
        rig.Frame(100);
        V const a = move->Get_Thumbstick_AxisValues();
        EXPECT_NEAR(a.X, s.axis.X, 1e-5) << s.finger.X << "," << s.finger.Y;
        EXPECT_NEAR(a.Y, s.axis.Y, 1e-5) << s.finger.X << "," << s.finger.Y;
    }
    // The last step ended at the centre, so the stick is deflected again first. Otherwise the
    // release would have nothing to recentre.
    rig.tracker.touchMoved({280, 400}, 1);
    rig.Frame(100);
    EXPECT_GT(move->Get_Thumbstick_AxisValues().X, 0.5f);
    rig.tracker.touchEnded({280, 400}, 1);
    rig.Frame();
    EXPECT_EQ(rig.engine.FindControlByName("Tip")->GetRelativePosition(), V(0, 0));
    EXPECT_EQ(move->Get_Thumbstick_AxisValues(), V(0, 0));
}

// The axes carry different curves. The tip is placed off centre by the layout itself, so no touch
// is needed.
TEST(Thumbstick, ResponseCurves)
{
    Rig rig;
    HudLayoutControl base = Control(6, "Base", 200, 400, 200, 200);
    base.typeText = "Tip";
    base.typeInts = {100, 0, 200, 0, 0, 64, 100, 0, 0, 65};
    HudLayoutControl tip = Control(7, "Tip", 50, -50, 40, 40);
    base.children.push_back(tip);
    auto* b = static_cast<ThumbstickBase*>(rig.Push(base));
    b->Update(50);  // frame scale 1.5
    V const a = b->Get_Thumbstick_AxisValues();
    float const raw = 50.0f / 100.0f;
    // The x axis is linear with a sensitivity of 2, giving 2 x 0.5 x 1.5 = 1.5. The y axis is
    // squared but keeps its sign, giving -(0.5 x 0.5) x 1.5 = -0.375.
    EXPECT_NEAR(a.X, 2.0f * raw * 1.5f, 1e-5);
    EXPECT_NEAR(a.Y, -raw * raw * 1.5f, 1e-5);
}

// The output is a smoothed movement and not a position, so a finger that is held still gives zero.
TEST(TouchPad, DeltasAreAveragedOverTheHistory)
{
    Rig rig;
    HudLayoutControl pad = Control(8, "Look", 600, 300, 400, 400);
    pad.typeText = "Finger";
    pad.typeInts = {3, 0, 100, 100, 0, 0, 100};
    HudLayoutControl finger = Control(1, "Finger", 0, 0, 60, 60);
    pad.children.push_back(finger);
    auto* p = static_cast<TouchPad*>(rig.Push(pad));
    // The finger control spans x 570 to 630 around the pad's centre, so a touch at 500 is on the
    // pad only.
    rig.tracker.touchBegan({500, 300}, 1);  // off the finger control
    rig.Frame(33);
    float x = 500;
    // Four moves against a history of three, so the oldest one must already have dropped out of
    // the sum.
    for (int frame = 0; frame < 4; ++frame) {
        x += 6;
        rig.tracker.touchMoved({x, 300}, 1);
        // A frame time past the smoothing moves the point in one step.
        rig.Frame(100);
    }
    // A frame of 100 ms counts as three standard frames. An entry is therefore 6 / 3 = 2, and the
    // result is 3 x 2 x 0.01 x 3 / 4 = 0.045.
    float const scale = 100.0f / 33.333332f;
    V const a = p->Get_Thumbstick_AxisValues();
    // Each entry holds 6 pixels / frame scale; the newest three are summed (the fourth slot is
    // the terminator) and divided by the ring size.
    EXPECT_NEAR(a.X, 3 * (6.0f / scale) * 0.01f * scale / 4.0f, 1e-5);
    EXPECT_EQ(a.Y, 0.0f);
    rig.Frame(100);  // no movement: the average stops there
    EXPECT_EQ(p->Get_Thumbstick_AxisValues(), V(0, 0));
    EXPECT_FALSE(p->IsBeganOnFinger());
}

TEST(TouchPad, ATouchBeginningOnTheFingerStartsSlowly)
{
    Rig rig;
    HudLayoutControl pad = Control(8, "Look", 600, 300, 400, 400);
    pad.typeText = "Finger";
    pad.typeInts = {3, 0, 100, 100, 0, 0, 100};
    HudLayoutControl finger = Control(1, "Finger", 0, 0, 60, 60);
    finger.autoMappingChangeable = false;  // the pad takes the touch, the finger only shows it
    pad.children.push_back(finger);
    auto* p = static_cast<TouchPad*>(rig.Push(pad));
    rig.tracker.touchBegan({600, 300}, 1);
    rig.Frame(33);
    EXPECT_TRUE(p->IsBeganOnFinger());
    EXPECT_TRUE(p->IsSlowStart());
    Structs::HUDControlState record;
    StateAutomat::State state(record);
    EXPECT_EQ(p->SA_CheckCondition(state, 378), 1);
    p->ScaleCurrentSensitivity(0.5f, 0.5f);
    // The upper and lower sensitivity are both 100 here, so the range is zero and a factor of 0.5
    // still gives 1.
    EXPECT_EQ(p->GetSensitivity(), V(1, 1));
}

namespace {

// A weapon with a fixed cone radius, which the reticle reads to size its rectangle.
struct Gun : ReticleWeapon {
    int cone = 12;
    int GetConeRadius() const override { return cone; }
};

} // namespace

TEST(Reticle, RectangleFollowsTheWeaponsCone)
{
    Rig rig;
    rig.movie.clips["ret"] = {40, 40};
    HudLayoutControl layout = Control(10, "Reticle", 480, 320, 40, 40);
    layout.clipPath = "ret";
    layout.typeInts = {100};
    auto* r = static_cast<ReticleTargetter*>(rig.Push(layout));
    // With no weapon attached the rectangle is marked as absent by -1 in its fields.
    HudBox none = r->GetReticleTargetterRect();
    EXPECT_EQ(none.left, -1);
    EXPECT_EQ(none.bottom, -1);
    Gun gun;
    r->AttachWeapon(&gun);
    rig.movie.log.calls.clear();
    rig.Frame();
    HudBox const box = r->GetReticleTargetterRect();
    // The centre (480, 320) plus and minus the radius 12 gives 468 to 492 by 308 to 332. The
    // radius also selects the animation frame. Both are read after a frame has run with the weapon
    // attached.
    EXPECT_EQ(box.left, 468);
    EXPECT_EQ(box.top, 308);
    EXPECT_EQ(box.right, 492);
    EXPECT_EQ(box.bottom, 332);
    EXPECT_EQ(r->GetAnimFrame(), 12);
    rig.movie.log.calls.clear();
    r->SetAnim(3, 0);
    // The reticle has its own animation names: 9 is Idle here, whereas a plain clip control plays
    // Inactive for it.
    r->SetAnim(9, 0);
    ASSERT_GE(rig.movie.log.calls.size(), 2u);
    EXPECT_NE(std::find(rig.movie.log.calls.begin(), rig.movie.log.calls.end(), "ret: setAnim(\"Locked\")"),
              rig.movie.log.calls.end());
    EXPECT_NE(std::find(rig.movie.log.calls.begin(), rig.movie.log.calls.end(), "ret: setAnim(\"Idle\")"),
              rig.movie.log.calls.end());
}

TEST(Draggable, SliderValuesDirectionsAndReturn)
{
    Rig rig;
    HudLayoutControl layout = Control(11, "Slide", 400, 300, 200, 60);
    layout.typeInts = {10, 100, 68};
    auto* d = static_cast<DraggableSWF*>(rig.Push(layout));
    rig.tracker.touchBegan({400, 300}, 1);
    rig.Frame();
    // The track runs from x 300 to 500, so the value is (x - 300) / 2, held within 0 to 100: 450
    // gives 75 and 250 gives 0. Direction 2 is right and 6 is left, compared with the previous
    // position: going from 600 to 400 reads as left although 400 is where the touch began.
    struct Step {
        float x;
        int value, direction;
    } const steps[] = {{450, 75, 2}, {250, 0, 6}, {600, 100, 2}, {400, 50, 6}};
    for (Step const& s : steps) {
        rig.tracker.touchMoved({s.x, 300}, 1);
        rig.Frame(100);
        EXPECT_EQ(d->GetSliderValue(), s.value) << s.x;
        EXPECT_EQ(d->GetDraggableDirection(), s.direction) << s.x;
    }
    rig.tracker.touchMoved({450, 300}, 1);
    rig.Frame(100);
    rig.tracker.touchEnded({450, 300}, 1);
    // Set after the release is posted but before a frame has handled it, so the return starts in
    // the very next frame.
    d->m_slideState = DraggableSWF::kReturnToCentre;
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        rig.Frame();
        seen.push_back(d->GetSliderValue());
    }
    // The slider goes back 5 values a frame, which is 10 pixels on this 200 pixel track, and stops
    // at 50 without running past it.
    EXPECT_EQ(seen, (std::vector<int>{70, 65, 60, 55, 50, 50}));
}

// Direction numbers go clockwise from 0 for up, and 8 means none. The diagonal masks are powers of
// two of the directions they name: 136 = 8 + 128 gives 3 and 7, and 34 = 2 + 32 gives 1 and 5.
TEST(Draggable, DistanceAndDirectionTable)
{
    // Diagonal distances are the lesser of the two signed offsets along the axis: (30, 20) gives
    // 20 and (-30, -20) gives -30. For mask 34 the y offset is flipped first, so (30, -20) gives
    // 20. A move across the axis gives 0.
    struct Case {
        int bits;
        float dx, dy, distance;
        int direction;
    } const cases[] = {
        {136, 30, 20, 20, 3},  {136, -30, -20, -30, 7}, {136, 30, -20, 0, 8},  {34, 30, -20, 20, 1},
        {34, -30, 20, -30, 5},  {17, 0, 25, 25, 4},     {17, 0, -25, -25, 0},  {16, 0, -25, 0, 8},
        {64, -40, 0, 40, 8},   {4, -40, 0, 0, 8},      {0, 40, 40, 0, 8},
    };
    for (Case const& c : cases) {
        Rig rig;
        HudLayoutControl layout = Control(11, "Slide", 400, 300, 400, 400);
        layout.typeInts = {10, 100, c.bits};
        auto* d = static_cast<DraggableSWF*>(rig.Push(layout));
        rig.tracker.touchBegan({400, 300}, 1);
        rig.Frame();
        rig.tracker.touchMoved({400 + c.dx, 300 + c.dy}, 1);
        rig.Frame(100);
        EXPECT_FLOAT_EQ(d->GetDraggableDistance(), c.distance) << c.bits << " " << c.dx << "," << c.dy;
        EXPECT_EQ(d->GetDraggableDirection(), c.direction) << c.bits << " " << c.dx << "," << c.dy;
    }
}

// A swap shifts the value by half the range, up from below 50 and down from 50 or more, so 20
// becomes 70 and 80 becomes 30. The middle itself counts as the upper half and goes to 0.
TEST(Draggable, SwapWeapon)
{
    Rig rig;
    HudLayoutControl layout = Control(11, "Slide", 400, 300, 200, 60);
    layout.typeInts = {10, 100, 68};
    auto* d = static_cast<DraggableSWF*>(rig.Push(layout));
    struct Case {
        int from, to;
    } const cases[] = {{50, 0}, {20, 70}, {0, 50}, {100, 50}, {80, 30}};
    for (Case const& c : cases) {
        d->SetSliderValue(c.from);
        d->swapWeapon();
        EXPECT_EQ(d->GetSliderValue(), c.to) << c.from;
    }
}

// Giving an inactive control a target position activates it and starts its blinking at once, but
// its zone and position are checked after a frame.
TEST(Clickable, ZoneNeverBelow110AndFollowsItsTarget)
{
    Rig rig;
    HudLayoutControl layout = Control(9, "Use", 0, 0, 40, 40);
    layout.activeAtStart = false;
    auto* c = static_cast<ClickableObject*>(rig.Push(layout));
    EXPECT_FALSE(c->IsActive());
    c->SetPosToTarget({300, 200});
    EXPECT_TRUE(c->IsActive());
    EXPECT_TRUE(c->IsBlinking());
    rig.Frame();
    EXPECT_EQ(c->GetZoneSize(), V(110, 110));
    EXPECT_EQ(c->GetAbsolutePosition(), V(300, 200));
    // The point is 50 pixels from the centre on both axes: outside the 40 pixel layout size, but
    // inside the 110 pixel zone, which reaches 55.
    EXPECT_NE(rig.engine.CollideCursor(350, 250, false), nullptr);
    c->ProcessScriptInstruction(163, 0, nullptr);
    EXPECT_TRUE(c->HasTargetPosition());
    Structs::HUDControlState record;
    StateAutomat::State state(record);
    EXPECT_EQ(c->SA_CheckCondition(state, 367), 1);
    // A null object clears the target and deactivates the control.
    c->SetObjectToTarget(nullptr);
    EXPECT_FALSE(c->IsActive());
}

namespace {

// A HUD that knows one usable object: a weapon rack whose first button holds weapon 4.
class RackHud : public Hud {
public:
    RackHud() : Hud(ReferenceScreen()) {}
    int ClickableIconIndex(GameObject const* object) const override { return object == rack ? 4 : -1; }
    // Records the requested name and fills in the text in either case, but reports success for a
    // single name only. That name is one above the icon index 4, since the menu strings count from
    // 1.
    bool FindMenuString(char const* name, std::string& out) const override
    {
        asked = name;
        out = "Shotgun";
        return std::string(name) == "Clickable_5";
    }
    GameObject const* rack = nullptr;
    // Mutable because the lookup that records the name is const.
    mutable std::string asked;
};

} // namespace

TEST(Clickable, AWeaponRackShowsItsWeaponsIconAndName)
{
    // The engine is put together by hand, because the test needs its own HUD class. The clip
    // source is set before the layout is loaded.
    RackHud hud;
    Tracker tracker;
    FakeMovie movie;
    movie.clips["use"] = {40, 40};
    hud.SetClipSource(&movie);
    HUDEngine engine(hud, &tracker);
    HudLayoutControl layout = Control(9, "Use", 0, 0, 40, 40);
    layout.clipPath = "use";
    std::string bytes = vntools::gamedata::HudLayoutFile(layout);
    BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
    DataStream stream(buffer, DataStream::kLittleEndian);
    ASSERT_TRUE(engine.Push(engine.CreateAndLoadControl(stream, nullptr, 1, 0)));
    auto* c = static_cast<ClickableObject*>(engine.GetRoot());
    // Supplies a distinct, non-null address to stand for the rack without having to build a game
    // object.
    alignas(8) unsigned char storage[8] = {};
    auto const* rack = reinterpret_cast<GameObject const*>(storage);  // compared, never used
    hud.rack = rack;
    movie.log.calls.clear();
    c->SetObjectToTarget(const_cast<GameObject*>(rack));
    // The clip frame uses the index 4 as it is, while the string name uses 5.
    EXPECT_EQ(c->GetAnimFrame(), 4);
    EXPECT_EQ(hud.asked, "Clickable_5");
    EXPECT_NE(std::find(movie.log.calls.begin(), movie.log.calls.end(), "use: setTargetName(\"Shotgun\")"),
              movie.log.calls.end());
    EXPECT_NE(std::find(movie.log.calls.begin(), movie.log.calls.end(), "use: setFrame(4)"), movie.log.calls.end());
}

// Switching a control off and on again must not hand it back the finger that is still resting on
// it, or one press would count twice.
TEST(HudControl, ADeactivatedControlIgnoresItsTouchUntilItEnds)
{
    Rig rig;
    rig.Push(TwoButtons());
    HUDControl* fire = rig.engine.FindControlByName("Fire");
    rig.tracker.touchBegan({100, 100}, 1);
    rig.Frame();
    ASSERT_TRUE(fire->HasTouch());
    fire->DeActivate();
    fire->Activate();
    rig.Frame();
    // A second frame makes sure that the old touch is not picked up again later.
    rig.Frame();
    EXPECT_FALSE(fire->HasTouch()) << "the same finger, still down";
    rig.tracker.touchEnded({100, 100}, 1);
    rig.Frame();
    rig.tracker.touchBegan({100, 100}, 2);
    rig.Frame();
    EXPECT_TRUE(fire->HasTouch()) << "a new touch";
}

TEST(HudControl, TheLayoutsAlphaReachesTheClip)
{
    Rig rig;
    rig.movie.clips["dim"] = {10, 10};
    HudLayoutControl layout = Control(1, "Dim", 10, 10, -1, -1);
    layout.clipPath = "dim";
    layout.alpha = 102;
    HUDControl* c = rig.Push(layout);
    // The control keeps alpha on the 0 to 255 scale and the clip gets a percentage: 102 x 100 /
    // 255 = 40.
    EXPECT_EQ(c->GetAlpha(), 102);
    EXPECT_NE(std::find(rig.movie.log.calls.begin(), rig.movie.log.calls.end(), "dim: _alpha=40"),
              rig.movie.log.calls.end());
    c->StartFadeOut(51);
    c->Update(33);
    EXPECT_EQ(c->GetAlpha(), 51);  // int(102 - 51 x 33 / 33.3)
    c->Update(33);
    // A 33 ms update removes about 50.5, so the two further updates go past zero. Alpha stops
    // there and the clip is hidden.
    c->Update(33);
    EXPECT_EQ(c->GetAlpha(), 0);
    EXPECT_EQ(rig.movie.log.calls.back(), "dim: visible 0");
}

// Scaling is requested on the outer stick and has to reach the pad nested in it, while the stick
// base beside it is left alone.
TEST(Thumbstick, ScalingSensitivityChangesOnlyTheTouchPads)
{
    Rig rig;
    HudLayoutControl stick = Control(5, "Look", 0, 0, -1, -1);
    HudLayoutControl base = Control(6, "Base", 200, 400, 200, 200);
    base.typeText = "Tip";
    base.typeInts = {100, 0, 100, 0, 0, 0, 100, 0, 0, 0};
    HudLayoutControl tip = Control(7, "Tip", 50, 0, 40, 40);
    base.children.push_back(tip);
    HudLayoutControl pad = Control(8, "Pad", 600, 300, 200, 200);
    //            n  -  xMax  xMin -  -  yMin
    pad.typeInts = {3, 0, 300, 100, 0, 0, 50};
    stick.children = {base, pad};
    auto* s = static_cast<Thumbstick*>(rig.Push(stick));
    // Read before scaling and later checked to be 0.5, so that the comparison is not merely
    // between two zeros.
    float const before = s->Get_Thumbstick_AxisValues().X;
    s->ScaleCurrentSensitivity(0.5f, 0.5f);
    auto* p = static_cast<TouchPad*>(rig.engine.FindControlByName("Pad"));
    // Sensitivity runs from the minimum by the given share of the range: x is 1 + 0.5 x 2 = 2 and
    // y is 0.5 + 0.5 x 2 = 1.5.
    EXPECT_FLOAT_EQ(p->GetSensitivity().X, 1.0f + 0.5f * (3.0f - 1.0f));
    EXPECT_FLOAT_EQ(p->GetSensitivity().Y, 0.5f + 0.5f * (3.0f - 1.0f)) << "y uses the x range";
    EXPECT_FLOAT_EQ(s->Get_Thumbstick_AxisValues().X, before) << "the base keeps its sensitivity";
    EXPECT_FLOAT_EQ(before, 0.5f);
}

TEST(HudControl, ResizeScalesTopLevelClipsKeepingTheRatio)
{
    Rig rig;
    rig.movie.clips["a"] = {10, 10};
    HudLayoutControl layout = Control(1, "A", 10, 10, -1, -1);
    layout.clipPath = "a";
    layout.keepScaleRatio = true;
    layout.width = 80;
    layout.height = 100;
    auto* c = static_cast<HUDControlSWF*>(rig.Push(layout));
    rig.movie.log.calls.clear();
    c->ResizeHUD({1.5f, 1.25f}, true);
    // With the ratio kept, the smaller factor applies to both axes. The clip's scales follow from
    // it: 80 x 1.25 = 100 and 100 x 1.25 = 125.
    EXPECT_EQ(c->GetHudResizeFactors(), V(1.25f, 1.25f));
    EXPECT_EQ(rig.movie.log.calls, (std::vector<std::string>{"a: _xscale=100", "a: _yscale=125"}));
}

TEST(HudEngine, APopRequestRemovesTheTopTreeAtTheNextUpdate)
{
    Rig rig;
    rig.Push(TwoButtons());
    rig.Push(Control(1, "overlay", 0, 0, 10, 10));
    rig.engine.GetRoot()->ProcessScriptInstruction(36, 0, nullptr);
    // The instruction has only queued the request, so both trees are still there until the frame
    // runs.
    EXPECT_EQ(rig.engine.Size(), 2);
    rig.Frame();
    EXPECT_EQ(rig.engine.Size(), 1);
    EXPECT_EQ(rig.engine.GetRoot()->GetName(), "root");
    // True means only that the request was queued. Whether the tree exists is settled when the
    // update handles it.
    EXPECT_TRUE(rig.engine.RequestPop(5));  // no such tree: dropped
    rig.Frame();
    EXPECT_EQ(rig.engine.Size(), 1);
}

// The box spans 70 to 130 by 80 to 120, and it is the other control's centre that is tested, not
// its edges. From (110, 95) the top is 15 away, the right edge 20, the bottom 25 and the left 40,
// so an excluded control leaves through the top at y 80.
TEST(HudControl, RectangularZonesKeepControlsInsideOrOut)
{
    struct Case {
        int kind;  // 2 keep in zone, 3 exclude from zone
        V start, expected;
    } const cases[] = {
        {2, {150, 100}, {130, 100}},  // pulled back to the right edge of the 60 x 40 box
        {2, {110, 95}, {110, 95}},    // inside already
        {3, {110, 95}, {110, 80}},    // out through the nearest edge (the top)
        {3, {200, 100}, {200, 100}},  // outside already
    };
    for (Case const& c : cases) {
        Rig rig;
        HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        root.children.push_back(Control(1, "zone", 100, 100, 60, 40));
        root.children.push_back(Control(1, "other", static_cast<int>(c.start.X), static_cast<int>(c.start.Y), 10, 10));
        root.firstControlNames = {"zone"};
        root.secondControlNames = {"other"};
        root.interactionDistances = {0};
        root.interactionSpeeds = {0};
        root.interactionKinds = {c.kind};
        rig.Push(root);
        rig.Frame();
        EXPECT_EQ(rig.engine.FindControlByName("other")->GetAbsolutePosition(), c.expected)
            << c.kind << " from " << c.start.X << "," << c.start.Y;
    }
}

// Feeds limits of the integer range and a zero width through loading, blinking, scaling, touch
// handling and rendering. Most of it only has to run; the assertions cover the scale factor and a
// finite size.
TEST(HudEngine, ExtremeLayoutValuesNeitherOverflowNorScaleToInfinity)
{
    Rig rig;
    rig.movie.clips["icons"] = {10, 10};
    HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
    HudLayoutControl icons = Control(2, "icons", 10, 10, 10, 10);
    icons.clipPath = "icons";
    icons.defaultAnim = INT32_MAX;
    icons.blinkAlpha = INT32_MAX;
    // A zero width gives no base to scale from, so the request for 3.0 below must come back as
    // 1.0, where an ordinary control would get 2.0.
    icons.width = 0;
    icons.typeInts = {INT32_MIN, INT32_MAX};
    HudLayoutControl stick = Control(6, "stick", 100, 100, 10, 10);
    stick.typeText = "tip";
    stick.typeInts = {INT32_MAX, INT32_MIN, INT32_MAX, 0, 0, 65, INT32_MIN, 0, 0, 64};
    stick.children.push_back(Control(7, "tip", 5, 5, 4, 4));
    HudLayoutControl pad = Control(8, "pad", 300, 100, 10, 10);
    pad.typeInts = {INT32_MAX, 0, INT32_MAX, INT32_MIN, 0, 0, INT32_MIN};
    HudLayoutControl slider = Control(11, "slider", 500, 100, 10, 10);
    slider.typeInts = {INT32_MAX, 0, -1};
    root.children = {icons, stick, pad, slider};
    ASSERT_NE(rig.Push(root), nullptr);
    HUDControl* c = rig.engine.FindControlByName("icons");
    c->StartBlink(0, false);
    float factor = 3.0f;
    c->AdjustScale(factor, true, true);
    EXPECT_EQ(factor, 1.0f);
    // One finger on the centre of each of the three touch controls, so that their extreme settings
    // take part in the frames that follow.
    rig.tracker.touchBegan({100, 100}, 1);
    rig.tracker.touchBegan({300, 100}, 2);
    rig.tracker.touchBegan({500, 100}, 3);
    for (int i = 0; i < 3; ++i) {
        rig.Frame();
        rig.engine.Render(0.0f);
    }
    // The results are dropped: these two calls are here to run the axis and sensitivity arithmetic
    // on the extreme values.
    static_cast<ThumbstickBase*>(rig.engine.FindControlByName("stick"))->Get_Thumbstick_AxisValues();
    static_cast<TouchPad*>(rig.engine.FindControlByName("pad"))->ScaleCurrentSensitivity(1.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(c->GetSize().X));
}
