#pragma once
// Small fakes for scene node tests: a concrete node that records its callbacks, a culler that
// records the change notices it is given, and an animator that records what it is called with.
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/culling/ICullerBase.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace nodetest {

using lumora::scene::ISceneNode;
using NodePtr = boost::intrusive_ptr<ISceneNode>;

// The journal shared by the fakes of one test, in call order.
struct Journal {
    std::vector<std::string> Lines;
    void add(const std::string& line) { Lines.push_back(line); }
};

class TestNode : public ISceneNode {
public:
    explicit TestNode(const char* name, Journal* journal = nullptr, int id = -1,
                      const lumora::core::vector3df& position = {0.0f, 0.0f, 0.0f},
                      const lumora::core::quaternion& rotation = {},
                      const lumora::core::vector3df& scale = {1.0f, 1.0f, 1.0f})
        : ISceneNode(id, position, rotation, scale), Log(journal)
    {
        setName(name);
    }

    void render(void*) override {}
    const lumora::core::aabbox3df& getBoundingBox() const override { return Box; }
    NodePtr clone() const override
    {
        // The copy starts with the default id and transform, and cloneMembers brings over what the
        // base class holds. Box is declared in this class, so it has to be copied by hand
        // afterwards.
        boost::intrusive_ptr<TestNode> copy(new TestNode(getName(), Log));
        copy->cloneMembers(this);
        copy->Box = Box;
        return copy;
    }
    void onVisibilityChange(bool visibleNow) override
    {
        if (Log != nullptr)
            Log->add(std::string("visibility ") + getName() + (visibleNow ? " on" : " off"));
    }
    void onChangedSceneManager() override
    {
        if (Log != nullptr)
            Log->add(std::string("manager ") + getName());
    }

    // A cube of side 2 around the local origin. Tests may overwrite it directly, and the node gets
    // no notice when they do.
    lumora::core::aabbox3df Box{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    Journal* Log;
};

inline boost::intrusive_ptr<TestNode> makeNode(const char* name, Journal* journal = nullptr, int id = -1)
{
    return boost::intrusive_ptr<TestNode>(new TestNode(name, journal, id));
}

inline std::string nameOf(const ISceneNode* node)
{
    return node != nullptr ? node->getName() : "null";
}

class RecordingCuller : public lumora::scene::ICullerBase {
public:
    explicit RecordingCuller(Journal* journal) : Log(journal) {}

    // These tests draw nothing: no walk.
    void start(lumora::scene::CSceneManager*, const boost::intrusive_ptr<ISceneNode>&) override {}
    void start(lumora::scene::CSceneManager*, const std::vector<boost::intrusive_ptr<ISceneNode>>&) override {}

    void notifyHierarchyChanged(ISceneNode* node, ISceneNode* other) override
    {
        // Either pointer may be null and is then written as "null": an animator change is recorded
        // as "hierarchy null n".
        Log->add("hierarchy " + nameOf(node) + " " + nameOf(other));
    }
    void notifyVisibilityChanged(ISceneNode* node) override { Log->add("culler visibility " + nameOf(node)); }
    void notifySceneManagerChanged(lumora::scene::CSceneManager*, ISceneNode* node) override
    {
        Log->add("culler manager " + nameOf(node));
    }

    Journal* Log;
};

// A scene manager without driver, files or cache: enough for the nodes' notices.
inline boost::intrusive_ptr<lumora::scene::CSceneManager> makeManager(Journal* journal)
{
    boost::intrusive_ptr<lumora::scene::ICuller> culler(new RecordingCuller(journal));
    return boost::intrusive_ptr<lumora::scene::CSceneManager>(
        new lumora::scene::CSceneManager(nullptr, nullptr, culler, nullptr, nullptr, nullptr));
}

class RecordingAnimator : public lumora::scene::ISceneNodeAnimator {
public:
    explicit RecordingAnimator(Journal* journal, const char* name = "a") : Log(journal), Name(name) {}

    using ISceneNodeAnimator::animateNode;
    using ISceneNodeAnimator::updateTime;

    void animateNode(ISceneNode* node, float time) override
    {
        // The cast drops the fraction, so 7.0f and 7.9f both read "7"; tests should pass whole
        // numbers.
        Log->add("animate " + Name + " " + nameOf(node) + " " + std::to_string(static_cast<int>(time)));
    }
    void updateTime(float time) override { Log->add("time " + Name + " " + std::to_string(static_cast<int>(time))); }
    boost::intrusive_ptr<lumora::scene::ISceneNodeAnimator> clone() const override
    {
        // The prime marks a clone: "a" becomes "a'", and a journal line shows which of the two was
        // called. The temporary string lives until the constructor has copied it into Name.
        return boost::intrusive_ptr<lumora::scene::ISceneNodeAnimator>(new RecordingAnimator(Log, (Name + "'").c_str()));
    }
    void onBind(ISceneNode* node) override { Log->add("bind " + Name + " " + nameOf(node)); }
    void onUnbind(ISceneNode* node) override { Log->add("unbind " + Name + " " + nameOf(node)); }

    Journal* Log;
    std::string Name;
};

} // namespace nodetest
