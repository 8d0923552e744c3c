#pragma once
// Players over generated databases: key data written by the project's writer, a root node that
// finds animated nodes by UID, and helpers for the values the tests compute themselves.
#include "AnimationSetFixture.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include <functional>

namespace animtest {

// The root of an animated tree: finds nodes below it by UID.
class TestRoot : public UidNode, public IAnimationTargetRoot {
public:
    TestRoot() : UidNode("root") {}
    scene::ISceneNode* findAnimatedNode(const char* uid) override { return find(this, uid); }

    boost::intrusive_ptr<UidNode> add(const std::string& uid)
    {
        boost::intrusive_ptr<UidNode> node(new UidNode(uid));
        addChild(node);
        return node;
    }

private:
    static scene::ISceneNode* find(scene::ISceneNode* node, const char* uid)
    {
        if (uid && std::string(node->getUID()) == uid)
            return node;
        for (const scene::ISceneNode& child : node->getChildren())
            if (scene::ISceneNode* hit = find(const_cast<scene::ISceneNode*>(&child), uid))
                return hit;
        return nullptr;
    }
};

// One animated property with float keys at whole milliseconds.
struct KeyTrack {
    std::string Target;
    int Kind = 1;
    int Components = 3;
    std::vector<std::int32_t> Times;
    std::vector<std::vector<float>> Values; // one per key
    std::int32_t Interpolation = 1;
};

// Each track's keys in arrays of their own (per-animation key data), or, with shared, one
// key-time array (the first track's) and one interleaved value array.
inline Db KeyedDatabase(const std::vector<KeyTrack>& tracks, bool shared, std::int32_t start, std::int32_t end)
{
    std::vector<SceneNodeDesc> nodes;
    for (const KeyTrack& t : tracks) {
        bool known = false;
        for (const SceneNodeDesc& n : nodes)
            known = known || n.Id == t.Target;
        if (!known)
            nodes.push_back(NodeDesc(t.Target));
    }
    Db db = SceneOf(nodes);
    db.DefaultClip = {"all", start, end};
    vntools::lsdb::AnimationSegment segment;
    segment.First = start;
    segment.End = end + 1;
    if (shared) {
        db.SharedKeyTimes = 1;
        segment.Arrays.push_back(Bytes(tracks.front().Times));
        std::uint16_t stride = 0;
        for (const KeyTrack& t : tracks)
            stride = static_cast<std::uint16_t>(stride + 4 * t.Components);
        std::vector<float> interleaved;
        for (std::size_t k = 0; k < tracks.front().Times.size(); ++k)
            for (const KeyTrack& t : tracks)
                interleaved.insert(interleaved.end(), t.Values[k].begin(), t.Values[k].end());
        segment.Arrays.push_back(Bytes(interleaved));
        std::uint16_t offset = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            Anim a = KeyedAnimation("anim" + std::to_string(i), tracks[i].Target, tracks[i].Kind,
                                    tracks[i].Components, 0, 1);
            a.Interpolation = tracks[i].Interpolation;
            a.ValueOffset = offset;
            a.KeyStride = stride;
            offset = static_cast<std::uint16_t>(offset + 4 * tracks[i].Components);
            db.Animations.push_back(a);
        }
    } else {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const KeyTrack& t = tracks[i];
            segment.Arrays.push_back(Bytes(t.Times));
            std::vector<float> values;
            for (const auto& v : t.Values)
                values.insert(values.end(), v.begin(), v.end());
            segment.Arrays.push_back(Bytes(values));
            Anim a = KeyedAnimation("anim" + std::to_string(i), t.Target, t.Kind, t.Components,
                                    static_cast<std::int32_t>(2 * i), static_cast<std::int32_t>(2 * i + 1));
            a.Interpolation = t.Interpolation;
            db.Animations.push_back(a);
        }
    }
    segment.Kind = static_cast<std::int32_t>(segment.Arrays.size());
    db.Segments.push_back(segment);
    return db;
}

// The value of a key track at a time, interpolated linearly (held past the ends).
inline std::vector<float> Expected(const KeyTrack& t, float time)
{
    if (time <= static_cast<float>(t.Times.front()))
        return t.Values.front();
    for (std::size_t k = 0; k + 1 < t.Times.size(); ++k) {
        const float t0 = static_cast<float>(t.Times[k]);
        const float t1 = static_cast<float>(t.Times[k + 1]);
        if (time < t1) {
            const float f = (time - t0) / (t1 - t0);
            std::vector<float> v(t.Values[k].size());
            for (std::size_t c = 0; c < v.size(); ++c)
                v[c] = t.Values[k][c] + (t.Values[k + 1][c] - t.Values[k][c]) * f;
            return v;
        }
    }
    return t.Values.back();
}

inline void ExpectPosition(const scene::ISceneNode& node, const std::vector<float>& v, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(node.getPosition().X, v[0], 1e-4f);
    EXPECT_NEAR(node.getPosition().Y, v[1], 1e-4f);
    EXPECT_NEAR(node.getPosition().Z, v[2], 1e-4f);
}

} // namespace animtest
