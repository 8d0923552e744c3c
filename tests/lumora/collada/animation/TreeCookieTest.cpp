// Tree cookies: tracks bound to the objects of a tree by name, pass lists compiled from filters,
// weak references, and a generated database played through a cookie onto scene nodes.
#include "AnimationSetFixture.h"
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CTimelineController.h"
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/collada/animation/ISceneNodeAnimator.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/video/VideoTestSupport.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/MaterialTestSupport.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace animtest {
namespace {

// A tree root as a database scene offers it, with one object of every kind.
class FakeRoot : public UidNode, public IAnimationTargetRoot {
public:
    FakeRoot() : UidNode("root") {}

    // The temporary smart pointer is gone when this returns, so the raw pointer stays good only
    // because the tree holds the node.
    scene::ISceneNode* findAnimatedNode(const char* uid) override { return getSceneNodeFromUID(uid).get(); }
    scene::ICameraSceneNode* findAnimatedCamera(const char* name) override
    {
        return std::string(name) == "cam" ? Camera.get() : nullptr;
    }
    video::CLight* findAnimatedLight(const char* name) override { return std::string(name) == "lamp" ? Light.get() : nullptr; }
    // Answers null for another mesh or for a target beyond the array. With three weights, target 1
    // gives MorphWeights[2], while target 7 makes 8 >= 3 and is refused.
    float* getMorphTargetWeight(const char* mesh, unsigned target) override
    {
        // Entry 0 is the base mesh.
        if (std::string(mesh) != "morph" || target + 1 >= std::size(MorphWeights))
            return nullptr;
        return &MorphWeights[target + 1];
    }
    video::CMaterial* findMaterial(const char* id) override
    {
        // Material stays null until the fixture's SetUp fills it, so it is tested before the name.
        return Material && std::string(id) == "mat" ? Material.get() : nullptr;
    }
    // Has three kinds of answer: false when the system is unknown, true with null storage when
    // only the parameter is unknown, and true with storage plus the locked flag otherwise.
    bool getParticleSystemParameter(const char* system, const char* parameter, void*& storage, bool& locked) override
    {
        storage = nullptr;
        locked = false;
        if (std::string(system) != "fx")
            return false;
        auto it = Particle.find(parameter);
        storage = it == Particle.end() ? nullptr : &it->second;
        // Storage is handed out for a locked parameter too, so leaving it unbound is up to the
        // caller, which the locked row of kBinds checks.
        locked = Locked.count(parameter) != 0;
        return true;
    }

    boost::intrusive_ptr<scene::CCameraSceneNode> Camera{
        new scene::CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1))};
    boost::intrusive_ptr<video::CLight> Light = video::CLight::allocate();
    float MorphWeights[3] = {1, 0, 0};
    boost::intrusive_ptr<video::CMaterial> Material;
    // Addresses of std::map elements are stable, so a pointer given to a cookie can later be
    // compared with the address of the same element.
    std::map<std::string, float> Particle{{"BirthRate", 0}, {"SizeScale", 0}, {"Speed", 0}};
    std::set<std::string> Locked{"SizeScale"};
};

Anim Keyed(const std::string& id, const std::string& target, int kind, int components)
{
    return KeyedAnimation(id, target, kind, components, 0, 1);
}

// Every database made here gets a default clip from 0 to 1000, the same range PlayingAnimator
// gives its timeline.
Db Animated(std::vector<Anim> animations, std::vector<SceneNodeDesc> nodes = {})
{
    Db db = SceneOf(std::move(nodes));
    db.Animations = std::move(animations);
    db.DefaultClip = {"all", 0, 1000};
    return db;
}

class Cookie : public AnimationSetTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the renderer below is then built from the parameter
        // and the technique, so both must be declared before build().
        AnimationSetTest::SetUp();
        // The id is kept so that a test can compare it with the ParameterId found in a cookie's
        // info.
        known = builder.param("known", video::ESPT_CONSTANT, video::ESPVT_FLOAT4);
        builder.technique("base", {materialtest::PassDesc{3}});
        renderer = builder.build(driver.get(), "Cookie");
        // The root exists before SetUp runs, but its material needs the finished renderer and so
        // can only be filled in here.
        root->Material = video::CMaterial::allocate(renderer, "mat");
    }

    // Builds a compiled set with the database as its only library, so that library has index 0.
    // EXPECT is used because ASSERT needs a function returning void.
    boost::intrusive_ptr<CAnimationSet> SetOf(const Db& db)
    {
        boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
        set->addAnimationLibrary(Open("set.lsdb", db));
        EXPECT_TRUE(set->compile());
        return set;
    }
    // The tree and the caller both hold the node, so a test can read its pose after playing.
    boost::intrusive_ptr<UidNode> AddNode(const std::string& uid)
    {
        boost::intrusive_ptr<UidNode> n(new UidNode(uid));
        root->addChild(n);
        return n;
    }

    // Members die in reverse order: the root with its material goes first, then the renderer and
    // the builder, and the driver last.
    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
    materialtest::RendererBuilder builder;
    boost::intrusive_ptr<video::CMaterialRenderer> renderer;
    unsigned short known = 0;
    boost::intrusive_ptr<FakeRoot> root{new FakeRoot};
};

// The table below is static while the targets are created for each test, so a row can only name
// its target; the switch in the test turns the name into an address.
enum Expect { kNull, kNode1, kNode2, kCamera, kMorph2, kLight, kMaterial, kBirthRate, kSpeed, kLocked };

// The info flag tells whether the track must also carry a CMaterialApplicatorInfo beside its
// target.
struct BindCase {
    const char* name;
    Anim animation;
    Expect expected;
    bool info;
};

// Takes and returns the animation by value, so calls can be nested inside a table row.
Anim WithParameter(Anim a, const char* parameter)
{
    a.Parameter = parameter;
    return a;
}
// The sub index reaches the root as the morph target number: 1 ends up at MorphWeights[2] because
// entry 0 is the base mesh.
Anim WithSub(Anim a, std::uint8_t sub)
{
    a.SubIndex = sub;
    return a;
}

// Each row makes a set of a single track. Rows expecting kNull cover a missing object, a morph
// target out of range, a parameter the renderer does not have and a locked particle parameter.
const BindCase kBinds[] = {
    {"PositionFindsNode", Keyed("a", "n1", 1, 3), kNode1, false},
    {"ScaleFindsNode", Keyed("a", "n2", 10, 3), kNode2, false},
    {"VisibilityFindsNode", Keyed("a", "n2", 24, 1), kNode2, false},
    {"MissingNodeStaysUnbound", Keyed("a", "nobody", 1, 3), kNull, false},
    {"CameraFovy", Keyed("a", "cam", 14, 1), kCamera, false},
    {"MorphWeightOfTargetPlusOne", WithSub(Keyed("a", "morph", 18, 1), 1), kMorph2, false},
    {"MorphTargetPastTheMeshStaysUnbound", WithSub(Keyed("a", "morph", 18, 1), 7), kNull, false},
    {"LightIntensity", Keyed("a", "lamp", 19, 1), kLight, false},
    {"MaterialKnownParameterGetsInfo", WithParameter(Keyed("a", "mat", 114, 4), "known"), kMaterial, true},
    {"MaterialUnknownParameterUnbound", WithParameter(Keyed("a", "mat", 114, 4), "other"), kNull, false},
    {"TextureTransformOnMaterial", WithParameter(Keyed("a", "mat", 115, 1), "known"), kMaterial, true},
    {"ParticleBirthRate", Keyed("a", "fx", 32, 1), kBirthRate, false},
    {"ParticleSpeedComponent", Keyed("a", "fx", 71, 1), kSpeed, false},
    {"ParticleLockedParameterUntouched", Keyed("a", "fx", 67, 1), kNull, false},
    {"MissingParticleSystem", Keyed("a", "smoke", 32, 1), kNull, false},
};

class CookieBind : public Cookie, public ::testing::WithParamInterface<BindCase> {};

TEST_P(CookieBind, TrackFindsItsTarget)
{
    const BindCase& c = GetParam();
    auto n1 = AddNode("n1");
    auto n2 = AddNode("n2");
    // Both nodes are in the tree before the cookie is made, because the cookie looks up its
    // targets on construction.
    auto set = SetOf(Animated({c.animation}));
    ASSERT_EQ(set->getTrackCount(), 1);
    // The last argument is the number of stacked values; the size check at the end relies on it
    // being 2.
    boost::intrusive_ptr<CAnimationTreeCookie> cookie(new CAnimationTreeCookie(root.get(), set, 2));
    void* expected = nullptr;
    switch (c.expected) {
    case kNull: break;
    // The cookie hands targets out as void*, so the address must be taken through the same
    // interface type the root returned. With several base classes, another cast could give a
    // different address for the same object.
    case kNode1: expected = static_cast<scene::ISceneNode*>(n1.get()); break;
    case kNode2: expected = static_cast<scene::ISceneNode*>(n2.get()); break;
    case kCamera: expected = static_cast<scene::ICameraSceneNode*>(root->Camera.get()); break;
    case kMorph2: expected = &root->MorphWeights[2]; break;
    case kLight: expected = root->Light.get(); break;
    case kMaterial: expected = root->Material.get(); break;
    // The key already exists, so operator[] inserts nothing and gives the address the root handed
    // out.
    case kBirthRate: expected = &root->Particle["BirthRate"]; break;
    case kSpeed: expected = &root->Particle["Speed"]; break;
    case kLocked: expected = &root->Particle["SizeScale"]; break;
    }
    EXPECT_EQ(cookie->getTarget(0), expected);
    // A dynamic_cast of a null pointer gives null, so rows without info need no separate path.
    const auto* info = dynamic_cast<const animation_track::CMaterialApplicatorInfo*>(cookie->getInfo(0));
    EXPECT_EQ(info != nullptr, c.info);
    if (info) {
        EXPECT_EQ(info->ParameterId, known);
    }
    // With a single track, the size of all values is the size of track 0, and the stacked size is
    // twice that.
    EXPECT_EQ(cookie->getValueSize(), set->getValueSizes()[0]);
    EXPECT_EQ(cookie->getStackedValueSize(), 2 * set->getValueSizes()[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, CookieBind, ::testing::ValuesIn(kBinds),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST_F(Cookie, SetTargetKeepsItsOwnInfoCopy)
{
    auto set = SetOf(Animated({Keyed("a", "n1", 1, 3)}));
    // Without a root nothing can be looked up, so the track starts unbound and setTarget alone
    // decides what it points to.
    boost::intrusive_ptr<CAnimationTreeCookie> cookie(new CAnimationTreeCookie(nullptr, set, 0));
    EXPECT_EQ(cookie->getTarget(0), nullptr);
    float target = 0;
    {
        // The info dies at the end of this block. Reading ParameterId 7 afterwards works only if
        // the cookie took a copy instead of keeping the pointer.
        const animation_track::CMaterialApplicatorInfo info(7);
        cookie->setTarget(0, &target, &info);
    }
    const auto* copy = dynamic_cast<const animation_track::CMaterialApplicatorInfo*>(cookie->getInfo(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ParameterId, 7);
    // Setting the target again without info must drop the earlier copy.
    cookie->setTarget(0, &target, nullptr);
    EXPECT_EQ(cookie->getInfo(0), nullptr);
    cookie->setTarget(5, &target, nullptr); // no such track: ignored
}

// Tracks p0 to p4 aim at n0 to n4. The tests using them add no such nodes to the root, which shows
// that pass lists are built from track numbers and the filter, not from bound targets.
Db FiveTracks()
{
    std::vector<Anim> a;
    for (int i = 0; i < 5; ++i)
        a.push_back(Keyed("p" + std::to_string(i), "n" + std::to_string(i), 1, 3));
    return Animated(a);
}

// Converts plain ints to the 16-bit track numbers of the pass lists, so expected lists can be
// written as literals.
std::vector<std::uint16_t> Tracks(std::initializer_list<int> t)
{
    return std::vector<std::uint16_t>(t.begin(), t.end());
}

TEST_F(Cookie, CompileWithoutFilterListsEveryTrack)
{
    boost::intrusive_ptr<CAnimationTreeCookie> cookie(new CAnimationTreeCookie(root.get(), SetOf(FiveTracks()), 0));
    // A new cookie is dirty because its lists have not been built; compile() builds them and
    // clears the mark.
    EXPECT_TRUE(cookie->isDirty());
    cookie->compile();
    EXPECT_FALSE(cookie->isDirty());
    EXPECT_EQ(cookie->getAllTargets()->get(), Tracks({0, 1, 2, 3, 4}));
    EXPECT_TRUE(cookie->getHandledTargets()->get().empty());
    // Without handlers there is nothing to split off, so the values pass runs over the full list.
    cookie->setPass(CAnimationTreeCookie::EP_VALUES);
    EXPECT_EQ(cookie->getCurrentTargets(), cookie->getAllTargets());
}

TEST_F(Cookie, CompileSplitsFilteredTracksByHandlers)
{
    boost::intrusive_ptr<CAnimationTreeCookie> cookie(new CAnimationTreeCookie(root.get(), SetOf(FiveTracks()), 0));
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(cookie.get()));
    // A new filter has every track enabled, so inverse() switches them all off and the next two
    // calls leave just 1 and 3 on.
    filter->inverse();
    filter->enableAnimation(1);
    filter->enableAnimation(3);
    boost::intrusive_ptr<CAnimationTrackHandlers> handled(new CAnimationTrackHandlers(cookie));
    // The handler does nothing, since only its presence on a track decides which list the track
    // goes to.
    const CAnimationTrackHandlers::Handler handler = [](const IAnimationTrackEx*, void*, const CApplicatorInfo*,
                                                        SAnimationTrackHandlingType, const void*, void*) {};
    // Track 3 is both enabled and handled. Track 4 has a handler too but is filtered out, so it
    // must appear in no list; track 1 is enabled without a handler and lands in the unhandled
    // list.
    handled->setHandler(3, handler, 1);
    handled->setHandler(4, handler, 1);
    cookie->setFilter(filter);
    cookie->setTrackHandlers(handled);
    cookie->compile();
    EXPECT_EQ(cookie->getAllTargets()->get(), Tracks({1, 3}));
    EXPECT_EQ(cookie->getHandledTargets()->get(), Tracks({3}));
    EXPECT_EQ(cookie->getUnhandledTargets()->get(), Tracks({1}));

    // Choosing a pass only selects among lists already compiled, so no new compile() is needed
    // between these checks.
    cookie->setPass(CAnimationTreeCookie::EP_HANDLED);
    EXPECT_EQ(cookie->getCurrentTargets(), cookie->getHandledTargets());
    // With handlers set, the values pass leaves handled tracks out, unlike in the test without
    // them, where it took the full list.
    cookie->setPass(CAnimationTreeCookie::EP_VALUES);
    EXPECT_EQ(cookie->getCurrentTargets(), cookie->getUnhandledTargets());
    cookie->setPass(CAnimationTreeCookie::EP_NONE);
    EXPECT_EQ(cookie->getCurrentTargets(), cookie->getAllTargets());
}

TEST_F(Cookie, OnlyARealFilterChangeMarksDirty)
{
    boost::intrusive_ptr<CAnimationTreeCookie> cookie(new CAnimationTreeCookie(root.get(), SetOf(FiveTracks()), 0));
    cookie->compile();
    // No filter was set before, so setting null changes nothing and the compiled lists stay valid.
    cookie->setFilter(nullptr);
    EXPECT_FALSE(cookie->isDirty());
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(cookie.get()));
    filter->disableAnimation(2);
    cookie->setFilter(filter);
    EXPECT_TRUE(cookie->isDirty());
    cookie->compile();
    EXPECT_EQ(cookie->getAllTargets()->get(), Tracks({0, 1, 3, 4}));
    // The same filter object is set again, which must not force a rebuild.
    cookie->setFilter(filter);
    EXPECT_FALSE(cookie->isDirty());
    // Going from a filter to none is a change, since track 2 has to come back into the list.
    cookie->setFilter(nullptr);
    EXPECT_TRUE(cookie->isDirty());
}

TEST_F(Cookie, WeakReferenceIsNullAfterTheCookieGoes)
{
    boost::intrusive_ptr<CAnimationTreeCookie> cookie(new CAnimationTreeCookie(root.get(), SetOf(FiveTracks()), 0));
    // The weak pointer does not keep the cookie alive, so the single strong reference below
    // decides its lifetime.
    IWeakReferencePtr<CAnimationTreeCookie> weak(cookie);
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(cookie.get()));
    EXPECT_EQ(weak.get(), cookie.get());
    EXPECT_EQ(filter->getTrackCount(), 5);
    // Drops the last strong reference. Had the filter held the cookie strongly, the cookie would
    // survive this and the checks below would fail.
    cookie = nullptr;
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak);
    EXPECT_EQ(filter->getCookie(), nullptr);
    EXPECT_TRUE(filter->isEnabled(4)); // the bits stay
}

// Plays its set's first library onto the cookie's targets, as a player does.
class PlayingAnimator : public collada::ISceneNodeAnimator {
public:
    // The set supplies tracks and bindings while Data supplies the key accessors. Both must come
    // from the same database, because animateEx finds a record in Data by the id read from the
    // set.
    PlayingAnimator(boost::intrusive_ptr<CAnimationSet> set, const Db& db) : Set(std::move(set)), Data(db)
    {
        boost::intrusive_ptr<CTimelineController> tl(new CTimelineController);
        // The timeline loops over 0 to 1000, so updateTime wraps instead of stopping at the end.
        tl->setRange(0, 1000, true);
        setTimelineCtrl(tl);
    }

    boost::intrusive_ptr<CAnimationSet>& getAnimationSet() override { return Set; }
    // Compiles the cookie, walks its current pass list and writes each track's value at timeMs
    // straight into the bound target.
    void animateEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override
    {
        if (!cookie)
            return;
        // Compiling before the list is read lets a filter set since the last frame take effect in
        // this one.
        cookie->compile();
        const CAnimationFilter* filter = cookie->getFilter().get();
        for (std::uint16_t t : cookie->getCurrentTargets()->get()) {
            void* target = cookie->getTarget(t);
            const CAnimationSet::SBinding& b = Set->getBinding(0, t);
            // Skips tracks without a target and tracks the filter turned off. The kind check must
            // come before the cast below, which is valid only when the binding's data is an
            // SAnimation.
            if (!target || (filter && !filter->isEnabled(t)) || b.kind != CAnimationSet::EBK_ANIMATION)
                continue;
            const auto* record = static_cast<const SAnimation*>(b.data);
            const char* id = Set->getLibrary(0).text(record->Id);
            SAnimationAccessor accessor;
            // A record without an id, or one that Data cannot bind, leaves its target as it was.
            if (id && Data.bind(accessor, id))
                Set->getAnimationTrackEx(t)->applyValue(accessor, timeMs, target, cookie->getInfo(t), true);
        }
    }
    // These overrides do nothing here; poses reach the nodes only through animateEx.
    void computeAnimationValues(float, boost::intrusive_ptr<CAnimationTreeCookie>&, void*, int, int) override {}
    void applyAnimationValues(float, boost::intrusive_ptr<CAnimationTreeCookie>&) override {}
    int getTargetCount() const override { return Set->getTrackCount(); }
    const char* getTargetID(int t) const override { return Set->getTargetName(t); }
    int getTrackType(int t) const override { return Set->getTrackKind(t); }
    void getAnimationValue(int, float, void*) override {}

    boost::intrusive_ptr<CAnimationSet> Set;
    LoadedDatabase Data;
};

// Two tracks share one segment and one array of key times. Both read array 1 for their values,
// with the knee's keys placed behind the hip's.
Db Walk()
{
    Anim hip = Keyed("hip-pos", "hip", 1, 3);
    hip.KeyTimeArray = 0;
    hip.ValueArray = 1;
    Anim knee = Keyed("knee-scale", "knee", 10, 3);
    knee.KeyTimeArray = 0;
    knee.ValueArray = 1;
    // Three keys of three 4-byte floats take 3 * 3 * 4 = 36 bytes.
    knee.ValueOffset = 36; // after the hip's keys
    Db db = Animated({hip, knee}, {NodeDesc("hip", {NodeDesc("knee")})});
    vntools::lsdb::AnimationSegment s;
    s.First = 0;
    s.End = 1000;
    // Array 0 holds the three key times. Array 1 holds nine floats for the hip and then nine for
    // the knee's scale: (1,1,1), (2,3,4), (1,1,1).
    s.Arrays = {Bytes<std::int32_t>({0, 400, 1000}),
                Bytes<float>({0, 0, 0, 4, 8, -2, 10, 0, 6, 1, 1, 1, 2, 3, 4, 1, 1, 1})};
    db.Segments = {s};
    return db;
}

// The hip's keys: (0,0,0) at 0, (4,8,-2) at 400, (10,0,6) at 1000, linear between.
core::vector3df HipAt(float t)
{
    const core::vector3df k0(0, 0, 0), k1(4, 8, -2), k2(10, 0, 6);
    // At t = 400 both formulas give k1, so it does not matter which side owns the middle key.
    if (t <= 400)
        return k0 + (k1 - k0) * (t / 400.0f);
    // For t = 700 the factor is 300 / 600 = 0.5, which gives (7, 4, 2).
    return k1 + (k2 - k1) * ((t - 400.0f) / 600.0f);
}

TEST_F(Cookie, GeneratedDatabasePlaysOntoNodes)
{
    // The nodes must be in the tree before onBind, since the cookie made there looks them up by
    // uid. Here both hang directly under the root, unlike in the database, and are still found.
    auto hip = AddNode("hip");
    auto knee = AddNode("knee");
    const Db db = Walk();
    auto set = SetOf(db);
    ASSERT_EQ(set->getTrackCount(), 2);
    boost::intrusive_ptr<PlayingAnimator> animator(new PlayingAnimator(set, db));
    ASSERT_TRUE(animator->Data.Ok);
    animator->onBind(root.get());
    ASSERT_TRUE(animator->getCookie());

    // Steps of 150 ms wrap past 1000 twice; each sampled pose is the keys' interpolation.
    for (int step = 0; step < 15; ++step) {
        animator->updateTime(150.0f);
        // The pose is compared at the time the controller reports after wrapping, not at the sum
        // of the steps.
        const float t = animator->getTimelineCtrl()->getCurrentTime();
        animator->animateNode(root.get(), t);
        const core::vector3df expected = HipAt(t);
        EXPECT_NEAR(hip->getPosition().X, expected.X, 1e-4f) << t;
        EXPECT_NEAR(hip->getPosition().Y, expected.Y, 1e-4f) << t;
        EXPECT_NEAR(hip->getPosition().Z, expected.Z, 1e-4f) << t;
    }
    // Fifteen steps of 150 make 2250, and two wraps of 1000 leave 250.
    EXPECT_FLOAT_EQ(animator->getTimelineCtrl()->getCurrentTime(), 250.0f);
    // 250 of 400 ms is a factor of 0.625 between scale 1 and scale 2, so 1.625 is expected.
    const float kneeAt250 = 1.0f + (2.0f - 1.0f) * (250.0f / 400.0f);
    EXPECT_NEAR(knee->getScale().X, kneeAt250, 1e-4f);

    // A filter without the knee's track leaves the knee where it is.
    knee->setScale(core::vector3df(9, 9, 9));
    // The track is looked up by target name, so the test does not depend on the order in which the
    // set numbers its tracks.
    boost::intrusive_ptr<CAnimationFilter> filter(new CAnimationFilter(animator->getCookie().get()));
    for (int t = 0; t < set->getTrackCount(); ++t)
        if (std::string(set->getTargetName(t)) == "knee")
            filter->disableAnimation(t);
    animator->getCookie()->setFilter(filter);
    // If it were played at 700, the knee would get scale (1.5, 2, 2.5), so an unchanged (9, 9, 9)
    // proves that the track was skipped while the hip moved on.
    animator->animateNode(root.get(), 700.0f);
    EXPECT_EQ(knee->getScale(), core::vector3df(9, 9, 9));
    EXPECT_NEAR(hip->getPosition().X, HipAt(700).X, 1e-4f);

    // Binding again makes a new cookie; what referred to the old one sees it gone.
    animator->onBind(root.get());
    EXPECT_EQ(filter->getCookie(), nullptr);
    // The new cookie has no filter, so the knee plays again: halfway from 2 back to 1 is 1.5.
    animator->animateNode(root.get(), 700.0f);
    EXPECT_NEAR(knee->getScale().X, 1.0f + (2.0f - 1.0f) * 0.5f, 1e-4f);
}

TEST_F(Cookie, BindingToANodeThatIsNoDatabaseRootBindsNothing)
{
    auto set = SetOf(FiveTracks());
    const Db db = FiveTracks();
    boost::intrusive_ptr<PlayingAnimator> animator(new PlayingAnimator(set, db));
    // The node carries the uid the first track aims at, but it is no IAnimationTargetRoot. The
    // target must stay null even though the name matches.
    boost::intrusive_ptr<UidNode> plain(new UidNode("n0"));
    // The capture has to exist before onBind, which is the call that logs the warning.
    lsdbtest::LogCapture log;
    animator->onBind(plain.get());
    // A cookie is made even when nothing can be bound, so callers need not handle a missing one.
    ASSERT_TRUE(animator->getCookie());
    EXPECT_EQ(animator->getCookie()->getTarget(0), nullptr);
    EXPECT_TRUE(log->has(ELL_WARNING, "not the root"));
}

} // namespace
} // namespace animtest
