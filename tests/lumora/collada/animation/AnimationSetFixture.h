#pragma once
// Databases written by the project's writer into a temporary data folder and opened through
// the cache, as animation sets and players meet them.
#include "../file/DatabaseFixture.h"
#include "AnimationFixture.h"
#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace animtest {

using Db = vntools::lsdb::Database;
using Anim = vntools::lsdb::Animation;
using SceneNodeDesc = vntools::lsdb::Node;

// An animation of `target` with float keys at the given milliseconds; each key value is
// `components` floats.
inline Anim KeyedAnimation(const std::string& id, const std::string& target, int kind, int components,
                           std::int32_t timeArray, std::int32_t valueArray)
{
    Anim a;
    a.Id = id;
    a.Target = target;
    a.ChannelKind = kind;
    a.Components = components;
    a.KeyTimeEncoding = 4;
    a.KeyTimeArray = timeArray;
    a.ValueArray = valueArray;
    a.KeyStride = static_cast<std::uint16_t>(4 * components);
    return a;
}

inline SceneNodeDesc NodeDesc(const std::string& id, std::vector<SceneNodeDesc> children = {})
{
    SceneNodeDesc n;
    n.Id = id;
    n.Children = std::move(children);
    return n;
}

inline Db SceneOf(std::vector<SceneNodeDesc> nodes)
{
    Db db;
    vntools::lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = std::move(nodes);
    db.VisualScenes.push_back(std::move(scene));
    return db;
}

// A node with a UID, as a database builds it (the node record's id).
class UidNode : public scene::CEmptySceneNode {
public:
    explicit UidNode(std::string uid) : Uid(std::move(uid)) {}
    const char* getUID() const override { return Uid.c_str(); }

private:
    std::string Uid;
};

class AnimationSetTest : public lsdbtest::CacheTest {
protected:
    // Writes the database under name and opens it through the cache.
    CColladaDatabase Open(const std::string& name, const Db& db)
    {
        Write(name, db);
        return CColladaDatabase(name.c_str());
    }
};

} // namespace animtest
