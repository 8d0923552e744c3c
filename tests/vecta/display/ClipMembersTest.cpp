// The standard properties and the clip's own members as scripts read and write them.
#include <gtest/gtest.h>

#include <cmath>

#include "ClipFixture.h"
#include "vecta/core/Transform.h"
#include "vecta/display/Root.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/interpreter/ASEnvironment.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Builds a small movie with one named clip, then reads and writes its members by name, as a script
// would. Tests compare what comes back with the clip's own state, so a value that is stored but
// not applied, or applied in the wrong unit, is noticed.
class ClipMembersTest : public vectatest::ClipFixture {
protected:
    // The square (id 9, 200 twips, or the given definition) at (innerX, 0) inside sprite 5,
    // placed as "a" at (1000, 0).
    SpriteInstance* square(CharacterDef* definition = nullptr, int innerX = 0)
    {
        if (!definition)
            definition = create<vectatest::SquareDef>();
        // The list's smart pointer keeps the definition alive, so a test may hold a plain pointer
        // to it, as the probe test does.
        extraDefinitions.push_back({9, smart_ptr<CharacterDef>(definition)});
        swfwriter::PlaceObject2 inner = placeAt(1, 9);
        if (innerX) {
            inner.hasMatrix = true;
            inner.matrix.translateX = innerX;
        }
        Bytes body = concat({placeObject2(inner), showFrame(), endTag()});
        swfwriter::PlaceObject2 p = placeAt(1, 5);
        p.name = "a";
        p.hasMatrix = true;
        // 1000 twips are 50 pixels, which is what _x reads and what the mouse tests subtract.
        p.matrix.translateX = 1000;
        play(concat({defineSprite(5, 1, body), placeObject2(p), showFrame(), endTag()}), 1);
        root->advance(0.0f, false);
        return castTo<SpriteInstance>(clip()->getDisplayList().get_character_by_name_i("a"));
    }
    // Fails the test when the member is missing but carries on, so a test can report more than one
    // bad member.
    static double get(ASObject* o, char const* name)
    {
        ASValue v;
        EXPECT_TRUE(o->getMember(name, &v)) << name;
        return v.toNumber();
    }
    static std::string text(ASObject* o, char const* name)
    {
        ASValue v;
        if (!o->getMember(name, &v))
            return "<none>";
        String buffer;
        return v.toString(buffer).c_str();
    }
};

TEST_F(ClipMembersTest, ScaleRotationAndSizeKeepEachOther)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(get(a, "_xscale"), 100);
    // The odd spelling is deliberate: member names match without regard to case.
    EXPECT_DOUBLE_EQ(get(a, "_YSCALE"), 100);
    EXPECT_DOUBLE_EQ(get(a, "_rotation"), 0);

    // The three properties share one matrix, so each write has to work out the other two from it
    // and put them back.
    a->setMember("_xscale", ASValue(200.0));
    a->setMember("_yscale", ASValue(50.0));
    a->setMember("_rotation", ASValue(90.0));
    EXPECT_NEAR(get(a, "_rotation"), 90, 1e-3);
    EXPECT_NEAR(get(a, "_xscale"), 200, 1e-3) << "rotation keeps both scales";
    EXPECT_NEAR(get(a, "_yscale"), 50, 1e-3);
    a->setMember("_zrotation", ASValue(45.0));
    EXPECT_NEAR(get(a, "_rotation"), 45, 1e-3) << "_zrotation is _rotation";
    EXPECT_NEAR(get(a, "_xscale"), 200, 1e-3);
    EXPECT_EQ(get(a, "_x"), 50) << "the translation stays";

    // Undoes the turn and the scales, so the square measures its plain 200 twips, or 10 pixels, in
    // the size checks.
    a->setMember("_rotation", ASValue(0.0));
    a->setMember("_yscale", ASValue(100.0));
    a->setMember("_xscale", ASValue(100.0));
    EXPECT_EQ(get(a, "_width"), 10);
    // A width is applied as a scale: 25 over the current 10 is a factor of 2.5, so _xscale becomes
    // 250 while _yscale stays.
    a->setMember("_width", ASValue(25.0));
    EXPECT_EQ(get(a, "_width"), 25);
    EXPECT_NEAR(get(a, "_xscale"), 250, 1e-3);
    EXPECT_NEAR(get(a, "_yscale"), 100, 1e-3);
    // A size that is zero, negative or not a number is ignored; the height stays at 10 and the
    // matrix keeps a usable scale.
    for (double bad : {0.0, -3.0, std::nan("")}) {
        a->setMember("_height", ASValue(bad));
        EXPECT_EQ(get(a, "_height"), 10) << bad;
    }
    a->setMember("_xscale", ASValue(-100.0));
    EXPECT_NEAR(get(a, "_xscale"), -100, 1e-3) << "a flip reads as a negative x scale";
    a->setMember("_width", ASValue(10.5));
    EXPECT_EQ(get(a, "_width"), 10) << "read in whole pixels";
}

TEST_F(ClipMembersTest, FixedAndMemberProperties)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(text(a, "_droptarget"), "/_root");
    EXPECT_EQ(text(a, "_url"), "vecta");
    EXPECT_EQ(text(a, "_highquality"), "true");
    EXPECT_EQ(text(a, "_focusrect"), "false");
    EXPECT_EQ(get(a, "_soundbuftime"), 0);
    a->setMember("_highquality", ASValue(false));
    EXPECT_EQ(text(a, "_highquality"), "true") << "accepted and ignored";

    EXPECT_EQ(text(a, "_target"), "/a");
    // Unlike _highquality, which swallows the write, _target and _url keep it as an ordinary
    // member that hides the built-in answer from then on.
    a->setMember("_target", ASValue("elsewhere"));
    EXPECT_EQ(text(a, "_target"), "elsewhere") << "a stored member comes before the property";
    a->setMember("_url", ASValue("x"));
    EXPECT_EQ(text(a, "_url"), "x");
}

TEST_F(ClipMembersTest, MouseIsReadInTheClipsOwnPixels)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    // 80 pixels are 1600 twips; less the clip's 1000 that leaves 600, or 30 pixels. Doubling the x
    // scale halves the reading to 15, while the root clip still reads 80.
    root->notifyMouseState(80, 30, 0);
    EXPECT_EQ(get(a, "_xmouse"), 30);
    EXPECT_EQ(get(a, "_ymouse"), 30);
    a->setMember("_xscale", ASValue(200.0));
    EXPECT_EQ(get(a, "_xmouse"), 15);
    EXPECT_EQ(get(clip(), "_xmouse"), 80);
}

TEST_F(ClipMembersTest, ClipMembersEnabledAndThreeD)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    ASValue v;
    ASSERT_TRUE(a->getMember("enabled", &v));
    EXPECT_TRUE(v.isBool() && v.toBool());
    a->setMember("ENABLED", ASValue(false));
    EXPECT_FALSE(a->getEnabledFlag());
    EXPECT_FALSE(a->isEnabled());

    EXPECT_FALSE(a->get3D().enabled);
    // This read has a side effect: the flag checked before it is false and the one checked after
    // it is true.
    EXPECT_EQ(get(a, "_z"), 0);
    EXPECT_TRUE(a->get3D().enabled) << "reading a 3-D member turns 3-D on";
    a->setMember("_z", ASValue(5.0));
    // Scripts give _z in pixels and the clip keeps twips, so 5 becomes 100.
    EXPECT_EQ(a->get3D().z, 100);
    EXPECT_EQ(get(a, "_z"), 5);
    a->setMember("_xrotation", ASValue(30.0));
    a->setMember("_yrotation", ASValue(-20.0));
    EXPECT_EQ(get(a, "_xrotation"), 30);
    EXPECT_EQ(get(a, "_yrotation"), -20);
    EXPECT_EQ(get(a, "_z"), 5);

    EXPECT_EQ(get(a, "_fov"), 55);
    // Written through one clip but kept by the root, so any clip of the movie reads the same value
    // back.
    a->setMember("_fov", ASValue(70.0));
    EXPECT_EQ(root->getFieldOfView(), 70);
    EXPECT_EQ(get(clip(), "_fov"), 70) << "one field of view for the movie";

    a->setMember("_cameraDistanceSort", ASValue(true));
    EXPECT_TRUE(a->get3D().cameraDistanceSort);
    EXPECT_EQ(text(a, "_cameraDistanceSort"), "true") << "also kept as a member";
}

TEST_F(ClipMembersTest, ChildrenAndMembersComeBeforeTheClipMembers)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    a->setMember("enabled", ASValue(true));
    // The child takes the name of a built-in clip method. The cast below tells the two apart,
    // since a method object is not a clip.
    ASSERT_NE(a->add_empty_movieclip("stop", 7), nullptr);
    ASValue v;
    ASSERT_TRUE(a->getMember("stop", &v));
    EXPECT_NE(castTo<SpriteInstance>(v.toObject()), nullptr) << "a child hides the stop method";
}

TEST_F(ClipMembersTest, EnumerationListsTheNamedChildrenInDisplayOrder)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->add_empty_movieclip("low", 3), nullptr);
    ASSERT_NE(a->add_empty_movieclip("high", 9), nullptr);
    ASEnvironment* env = a->getEnvironment();
    // Enumeration pushes the names onto the environment's stack, so the height is noted first and
    // just the new entries are popped.
    int before = env->getStackSize();
    a->enumerate(env);
    std::vector<std::string> names;
    while (env->getStackSize() > before) {
        String buffer;
        // Popping gives the last name first; inserting at the front restores the order of the
        // pushes, depth 3 before depth 9.
        names.insert(names.begin(), env->pop().toString(buffer).c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"low", "high"})) << "the unnamed square is left out";
}

// The user pointer carries the test's own counter, handed over when the callback is attached.
void countDraw(RenderState&, void* user)
{
    ++*static_cast<int*>(user);
}

TEST_F(ClipMembersTest, DisplayCallbackByPath)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->add_empty_movieclip("inner", 3), nullptr);
    int draws = 0;
    clip()->attachDisplayCallback("a.inner", countDraw, &draws);
    // A path that leads nowhere and a null path must both be accepted without attaching anything;
    // the count of 1 below shows that the inner clip got a single callback.
    clip()->attachDisplayCallback("nowhere", countDraw, &draws);
    clip()->attachDisplayCallback(nullptr, countDraw, &draws);
    Character* inner = a->getDisplayList().get_character_by_name_i("inner");
    ASSERT_NE(inner, nullptr);
    inner->doDisplayCallback();
    EXPECT_EQ(draws, 1);
}

TEST_F(ClipMembersTest, FlashVariablesReachTheRootBeforeTheFirstFrame)
{
    // Pairs are split at commas, then at the equals sign. A piece without one makes no member,
    // while "empty=" makes a member holding an empty string. Spaces are kept.
    struct Case {
        char const* text;
        std::vector<std::pair<char const*, char const*>> members;
    };
    Case const cases[] = {
        {"a=1,b=2", {{"a", "1"}, {"b", "2"}}},
        {"name=two words,empty=", {{"name", "two words"}, {"empty", ""}}},
        {"no pairs here", {{"no pairs here", "<none>"}}},
        {"x=1,y", {{"x", "1"}, {"y", "<none>"}}},
        {"", {}},
    };
    for (Case const& c : cases) {
        // Set before the first advance, which is the moment the root takes the variables over.
        player->setFlashVars(c.text);
        play(concat({showFrame(), endTag()}), 1);
        EXPECT_EQ(text(clip(), c.members.empty() ? "a" : c.members[0].first), "<none>") << "not before the first frame";
        root->advance(0.0f, false);
        for (auto const& [name, value] : c.members)
            EXPECT_EQ(text(clip(), name), value) << c.text << " " << name;
        root = nullptr;
    }
}

// A 3-D clip maps a screen point along the eye's ray onto its plane.
TEST_F(ClipMembersTest, PointsReachAThreeDClipAlongTheEyesRay)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    // The movie is 550 x 400 pixels: the eye looks at (5500, 4000) twips.
    Point flat{5600, 4100};
    // A flat clip just subtracts its placement: 5600 - 1000 = 4600, and y is unchanged.
    a->transformByInverse(flat);
    EXPECT_FLOAT_EQ(flat.x, 4600);
    EXPECT_FLOAT_EQ(flat.y, 4100);

    a->setMember("_z", ASValue(0.0));
    ASSERT_TRUE(a->get3D().enabled);
    Point onPlane{5600, 4100};
    a->transformByInverse(onPlane);
    EXPECT_NEAR(onPlane.x, 4600, 0.05) << "at z 0 the ray meets the plane at the point itself";
    EXPECT_NEAR(onPlane.y, 4100, 0.05);

    // One camera distance back, offsets from the eye's axis double.
    float d = root->getCameraDistance();
    ASSERT_GT(d, 0);
    // The distance is in twips and _z in pixels, hence the division by 20. The point lies 100
    // twips from the eye's axis both ways, which doubles to 200: x is 5500 + 200 less the clip's
    // 1000, y is 4000 + 200.
    a->setMember("_z", ASValue(static_cast<double>(d / 20.0f)));
    Point far{5600, 4100};
    a->transformByInverse(far);
    EXPECT_NEAR(far.x, 5500 + 200 - 1000, 0.5);
    EXPECT_NEAR(far.y, 4000 + 200, 0.5);

    // Turned edge-on, the ray runs along the plane: the answer stays finite.
    a->setMember("_yrotation", ASValue(90.0));
    Point edge{5600, 4100};
    a->transformByInverse(edge);
    EXPECT_TRUE(std::isfinite(edge.x) && std::isfinite(edge.y));
}

class QuietHandler : public RenderHandler {
public:
    void drawBitmap(vecta::Matrix const&, BitmapInfo*, vecta::Rect const&, vecta::Rect const&, Color) override {}
    // Nothing may be culled, or the probe's display() might not be called.
    bool isVisible(vecta::Rect const&) override { return true; }
};

// Draws nothing; notes the 3-D transform in force and who pushed it.
class ProbeDef : public vectatest::SquareDef {
public:
    void display(Character* c) override
    {
        SquareDef::display(c);
        // Has to be read during the draw, because the clip's transform is in force just while its
        // children are drawn.
        pusher = getRenderHandler()->getCompositeTransform(seen);
        vector3df p(c->getWorldMatrix().m02, c->getWorldMatrix().m12, 0);
        seen.transform(&p, 1);
        origin = p;
    }
    Transform seen;
    Character* pusher = nullptr;
    vector3df origin;
};

TEST_F(ClipMembersTest, ThreeDClipsDrawTheirChildrenThroughTheirPlacement)
{
    auto* probe = create<ProbeDef>();
    // The 40 twips put the child off the clip's own axis, so that a turn of the clip moves it.
    SpriteInstance* a = square(probe, 40);
    ASSERT_NE(a, nullptr);
    QuietHandler handler;
    setRenderHandler(&handler);

    root->display();
    EXPECT_EQ(probe->pusher, nullptr) << "a flat clip pushes nothing";

    a->setMember("_z", ASValue(5.0));
    root->display();
    EXPECT_EQ(probe->pusher, a);
    EXPECT_NEAR(probe->origin.x, 1040, 1e-3) << "the child's world position, moved back by z only";
    EXPECT_NEAR(probe->origin.z, 100, 1e-3);

    a->setMember("_yrotation", ASValue(90.0));
    root->display();
    // A quarter turn about y takes the child's 40 twips along x onto the depth axis.
    EXPECT_NEAR(probe->origin.x, 1000, 1e-2);
    // The absolute value leaves open which way the turn goes: the child may lie 40 twips in front
    // of the clip's depth of 100 or behind it.
    EXPECT_NEAR(std::fabs(probe->origin.z - 100), 40, 1e-2);
    Transform after;
    EXPECT_EQ(handler.getCompositeTransform(after), nullptr) << "every push is popped";
    // The handler is a local variable, so it must be uninstalled before the test returns.
    setRenderHandler(nullptr);
}

TEST_F(ClipMembersTest, PickingFollowsThePointerOntoAPushedBackClip)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    a->setMember("onPress", ASValue(true));
    // Storing the member is followed by this notice, after which the clip counts as a mouse
    // target; without that, picking would pass it by.
    a->notifySetMember(StringI("onPress"));
    ASSERT_TRUE(a->canHandleMouseEvent());
    // Flat, the square spans 1000..1200 twips: the pointer at 55 px (1100) hits it.
    root->notifyMouseState(55, 10, 0);
    EXPECT_EQ(clip()->getTopmostMouseEntity(1100, 200), a);
    // Pushed back by one camera distance, offsets from the centre (5500) halve on screen: the
    // square now shows at 3250..3350 across and 2000..2100 down.
    a->setMember("_z", ASValue(static_cast<double>(root->getCameraDistance() / 20.0f)));
    root->notifyMouseState(55, 10, 0);
    EXPECT_EQ(clip()->getTopmostMouseEntity(1100, 200), nullptr);
    // The same point in both units: 165 and 103 pixels are 3300 and 2060 twips, inside the
    // shrunken square.
    root->notifyMouseState(165, 103, 0);
    EXPECT_EQ(clip()->getTopmostMouseEntity(3300, 2060), a);
}

} // namespace

TEST_F(ClipMembersTest, AClipRenamedByItsNameMemberIsFoundByTheNewNameAndNotTheOld)
{
    SpriteInstance* a = square();
    ASSERT_NE(a, nullptr);
    // The parent's list looks children up by name, so a rename has to move the entry there as well
    // as change the clip's own name.
    a->setMember("_name", ASValue("b"));
    EXPECT_EQ(text(a, "_name"), "b");
    ASValue found;
    ASSERT_TRUE(clip()->getMember("b", &found));
    EXPECT_EQ(found.toObject(), a);
    EXPECT_EQ(clip()->getDisplayList().get_character_by_name_i("a"), nullptr);

    // Unloaded under its new name, it leaves nothing a later look-up could reach.
    clip()->removeDisplayObject(a);
    EXPECT_EQ(clip()->getDisplayList().get_character_by_name_i("a"), nullptr);
    EXPECT_EQ(clip()->getDisplayList().get_character_by_name_i("b"), nullptr);
}
