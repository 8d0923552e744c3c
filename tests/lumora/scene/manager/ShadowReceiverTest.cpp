// Shadow receivers drawn into their targets through a mirrored camera: the call order per
// target and pass, the mirror on every pass and frame, the clear colour and active camera
// restored, and the receiver list emptied after the last target.
#include "SceneManagerTestSupport.h"

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/IShadowReceiverTarget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace scenetest;

namespace {

// Keeps the clear colour it is given and records buffer clears and projections.
class ReceiverDriver : public videotest::TestDriver {
public:
    video::SColor getClearColor() const override { return Clear; }
    void setClearColor(video::SColor c) override { Clear = c; }
    void clearBuffers(int mask) override { Log->push_back("clear" + std::to_string(mask)); }
    void setTransform(video::E_TRANSFORMATION_STATE state, const core::CMatrix4<float>& m) override
    {
        if (state == video::ETS_PROJECTION)
            Projections.push_back(m);
        CNullDriver::setTransform(state, m);
    }
    video::SColor Clear{0xFF102030u};
    std::vector<std::string>* Log = nullptr;
    std::vector<core::CMatrix4<float>> Projections;
};

class RecordingTarget : public IShadowReceiverTarget {
public:
    RecordingTarget(std::string name, int passes, std::vector<std::string>* log)
        : Name(std::move(name)), Passes(passes), Log(log)
    {
    }
    int getPassCount() override { return Passes; }
    void preparePass(int pass) override { Log->push_back(Name + ".prepare" + std::to_string(pass)); }
    void begin(video::IVideoDriver*) override { Log->push_back(Name + ".begin"); }
    void beginPass(video::IVideoDriver* driver) override
    {
        Log->push_back(Name + ".beginPass");
        ClearSeen.push_back(driver->getClearColor().color);
    }
    void endPass(video::IVideoDriver*) override { Log->push_back(Name + ".endPass"); }

    std::string Name;
    int Passes;
    std::vector<std::string>* Log;
    std::vector<std::uint32_t> ClearSeen;
};

// A receiver that logs its draws into the same sequence as the targets.
class Receiver : public TestNode {
public:
    explicit Receiver(std::vector<std::string>* seq) : TestNode("receiver", nullptr), Seq(seq) {}
    void render(void* data) override
    {
        Seq->push_back("draw");
        TestNode::render(data);
    }
    std::vector<std::string>* Seq;
};

TEST(SceneManagerShadowReceivers, EveryTargetPassDrawsTheReceiversThroughAMirroredCamera)
{
    std::vector<std::string> seq;
    boost::intrusive_ptr<ReceiverDriver> driver(new ReceiverDriver());
    driver->Log = &seq;
    boost::intrusive_ptr<CSceneManager> manager(
        new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr));
    ISceneNode* root = manager->getRootSceneNode();

    boost::intrusive_ptr<CCameraSceneNode> main(new CCameraSceneNode(-1, {0, 0, 0}, {0, 0, 100}));
    boost::intrusive_ptr<CCameraSceneNode> mirror(new CCameraSceneNode(-1, {0, 5, 0}, {0, 5, 100}));
    root->addChild(main);
    root->addChild(mirror);
    manager->setActiveCamera(main);
    const core::CMatrix4<float> plain = mirror->getProjectionMatrix();
    ASSERT_GT(plain[0], 0.0f);

    boost::intrusive_ptr<RecordingTarget> first(new RecordingTarget("a", 2, &seq));
    first->Camera = mirror;
    first->ClearColor = video::SColor(0xFF0000FFu);
    boost::intrusive_ptr<RecordingTarget> second(new RecordingTarget("b", 1, &seq));
    second->Camera = mirror;
    second->ClearColor = video::SColor(0xFF00FF00u);
    manager->addShadowReceiverTarget(first);
    manager->addShadowReceiverTarget(second);
    manager->addShadowReceiverTarget(first);
    EXPECT_EQ(manager->getShadowReceiverTargetCount(), 2u) << "a listed target is not added twice";

    boost::intrusive_ptr<Receiver> receiver(new Receiver(&seq));
    root->addChild(receiver);

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        seq.clear();
        driver->Projections.clear();
        manager->registerNode(receiver.get(), nullptr, nullptr, nullptr, ESNRP_SHADOW_RECEIVERS, nullptr, 0);
        manager->drawShadowReceivers();

        const std::vector<std::string> expected = {
            "a.begin", "a.prepare0", "a.beginPass", "clear3", "draw", "a.endPass",
            "a.prepare1", "a.beginPass", "clear3", "draw", "a.endPass",
            "b.begin", "b.prepare0", "b.beginPass", "clear3", "draw", "b.endPass"};
        EXPECT_EQ(seq, expected);
        // Every pass of every frame sees the mirror of the camera's own projection.
        ASSERT_EQ(driver->Projections.size(), 3u);
        for (const core::CMatrix4<float>& p : driver->Projections) {
            EXPECT_FLOAT_EQ(p[0], -plain[0]);
            EXPECT_FLOAT_EQ(p[5], plain[5]);
            EXPECT_FLOAT_EQ(p[14], plain[14]);
        }
        EXPECT_EQ(mirror->getProjectionMatrix(), plain) << "the camera keeps its own projection";
        EXPECT_EQ(driver->Clear.color, 0xFF102030u) << "the clear colour is restored";
        EXPECT_EQ(manager->getActiveCamera(), main) << "the scene's camera is active again";

        // The list emptied after the last target: nothing more to draw.
        seq.clear();
        manager->drawShadowReceivers();
        EXPECT_TRUE(seq.empty());
    }
    // Each pass of two frames cleared to its target's colour.
    EXPECT_EQ(first->ClearSeen, std::vector<std::uint32_t>(4, 0xFF0000FFu));
    EXPECT_EQ(second->ClearSeen, std::vector<std::uint32_t>(2, 0xFF00FF00u));

    // Removal takes the target out; clear() drops the rest.
    manager->removeShadowReceiverTarget(second);
    EXPECT_EQ(manager->getShadowReceiverTargetCount(), 1u);
    manager->clear();
    EXPECT_EQ(manager->getShadowReceiverTargetCount(), 0u);
}

TEST(SceneManagerShadowReceivers, WithoutTargetsTheReceiversAreDroppedAtTheEndOfTheFrame)
{
    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
    boost::intrusive_ptr<CSceneManager> manager(
        new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr));
    EventLog log;
    auto receiver = makeNode("receiver", &log, manager->getRootSceneNode());
    for (int frame = 0; frame < 3; ++frame) {
        manager->registerNode(receiver.get(), nullptr, nullptr, nullptr, ESNRP_SHADOW_RECEIVERS, nullptr, 0);
        manager->drawAll(nullptr, true, true);
    }
    EXPECT_EQ(receiver->Renders, 0) << "receivers are drawn only into targets";
    // Nothing piled up: a target added now finds no receiver left from those frames.
    std::vector<std::string> seq;
    boost::intrusive_ptr<RecordingTarget> target(new RecordingTarget("t", 1, &seq));
    manager->addShadowReceiverTarget(target);
    manager->drawShadowReceivers();
    EXPECT_TRUE(seq.empty());
    EXPECT_EQ(receiver->Renders, 0);
    manager->clear();
}

} // namespace
