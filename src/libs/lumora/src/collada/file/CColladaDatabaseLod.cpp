// Level-of-detail instances of a database's nodes: LOD mesh nodes (one mesh per level) and
// scene-graph LOD nodes (a tree of levels of whole nodes).
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/node/CLODMeshSceneNode.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/lod/CLODSceneNode.h"

namespace lumora::collada {

namespace {

// Level records come from files: child levels may loop or fan out. One LOD node gets at most
// MaxLevels levels; levels nest at most MaxLevelDepth deep, counting those of LOD nodes
// inside other LOD nodes' levels.
constexpr int MaxLevelDepth = 32;
// Counted over one LOD node's whole tree of child levels, not per parent.
constexpr int MaxLevels = 1024;
// Kept outside SLevelFill because building a level's nodes can start another LOD node with its own
// filler, and the depth must carry on across both. Each thread counts for itself.
thread_local int LevelDepth = 0;

// Raises the depth for as long as it lives, so it is restored on an early return or an exception
// too. A copy would lower it twice for one raise, hence no copying.
struct SLevelDepthScope {
    SLevelDepthScope() { ++LevelDepth; }
    ~SLevelDepthScope() { --LevelDepth; }
    SLevelDepthScope(const SLevelDepthScope&) = delete;
    SLevelDepthScope& operator=(const SLevelDepthScope&) = delete;
};

// Fills the levels of one LOD node. Levels and Reported start afresh for each LOD node, while
// LevelDepth is shared with any that enclose it.
struct SLevelFill {
    const CColladaDatabase& Db;
    video::IVideoDriver* Driver;
    const boost::intrusive_ptr<CRootSceneNode>& Root;
    scene::CLODSceneNode& Node;
    int Levels = 0;
    bool Reported = false;

    void fail()
    {
        // Once per filler, since a limit can be hit again in many branches of the same tree.
        if (!Reported)
            os::Printer::logf(ELL_ERROR, "database %s: its LOD levels nest too deep or are too many; the rest is dropped",
                              Db.getFileName());
        Reported = true;
    }

    // Builds the main node and the extra nodes of one level, then adds a record for each child
    // level and fills it in turn. The scope comes first so that LOD nodes met while building these
    // nodes already count this level.
    void fill(const SInstanceNodeLod& instance, scene::CLODSceneNode::SLodNode& level)
    {
        SLevelDepthScope scope;
        level.MainNode = Db.constructNode(Driver, &instance.Node, Root);
        for (const SNode& extra : Db.get(instance.ExtraNodes, instance.ExtraNodeCount))
            level.ExtraNodes.push_back(Db.constructNode(Driver, &extra, Root));
        for (const SInstanceEntry& entry : Db.get(instance.ChildLevels, instance.ChildLevelCount)) {
            const SInstanceNodeLod* child = Db.get(entry.Instance.as<SInstanceNodeLod>());
            if (child == nullptr)
                continue;
            // The depth already includes this level: at 32 a child would be the 33rd, so it is
            // refused. Of the children counted, the 1024th passes and the 1025th fails. The rest
            // of this level's children are dropped, but what was built so far stays.
            if (LevelDepth >= MaxLevelDepth || ++Levels > MaxLevels) {
                fail();
                return;
            }
            fill(*child, *Node.addChildRecord(&level));
        }
    }
};

} // namespace

// With a root, the selector is shared: one already registered under the controller's id is
// returned, and a new one is registered for later calls. Without a root each call makes a new one.
boost::intrusive_ptr<scene::ILODSelector>
CColladaDatabase::constructLodSelector(const SController* controller, const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (controller == nullptr || Factory == nullptr)
        return nullptr;
    // Keyed by the record's own id text: its address names the controller.
    const char* name = text(controller->Id);
    if (root && name != nullptr)
        if (boost::intrusive_ptr<scene::ILODSelector> known = root->getLodSelector(name))
            return known;
    boost::intrusive_ptr<scene::ILODSelector> selector = Factory->createLodSelector(*this, controller, root.get());
    if (selector && root)
        root->addLodSelector(selector, name);
    return selector;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaDatabase::constructLodInstance(video::IVideoDriver* driver,
                                                                               const SInstanceEntry& entry,
                                                                               const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    // At most one of the two is set, as they depend on different kinds; any other kind of entry
    // leaves both null and gives no node.
    const SInstanceLodMesh* mesh = entry.Kind == EIK_LOD_MESH ? get(entry.Instance.as<SInstanceLodMesh>()) : nullptr;
    const SInstanceNodeLod* node = entry.Kind == EIK_LOD_NODE ? get(entry.Instance.as<SInstanceNodeLod>()) : nullptr;
    if (mesh == nullptr && node == nullptr)
        return nullptr;
    const SController* controller = getController(urlId(mesh ? mesh->ControllerUrl : node->ControllerUrl));
    if (controller == nullptr)
        return nullptr;
    // The result isn't used. With a root, the selector is then looked up there and not made here,
    // so it must have been registered by this point.
    constructController(driver, controller, root);
    // Without a root to share it through, the selector is the one just made.
    boost::intrusive_ptr<scene::ILODSelector> selector =
        root ? root->getLodSelector(text(controller->Id)) : constructLodSelector(controller, root);
    if (!selector)
        return nullptr;

    if (mesh != nullptr) {
        boost::intrusive_ptr<CLODMeshSceneNode> made(new CLODMeshSceneNode(selector));
        const auto entries = get(mesh->Entries, mesh->EntryCount);
        // Stops at the shorter of the two: three entries with a selector of two levels fill two
        // meshes. An entry that is neither a controller nor a geometry sets a null mesh, so later
        // entries keep their level number.
        for (std::uint32_t i = 0; i < entries.size() && i < made->getLevelCount(); ++i) {
            boost::intrusive_ptr<IMesh> level;
            if (entries[i].Kind == EIK_CONTROLLER)
                level = constructController(driver, get(entries[i].Instance.as<SInstanceController>()), root);
            else if (entries[i].Kind == EIK_GEOMETRY)
                level = constructGeometry(driver, get(entries[i].Instance.as<SInstanceGeometry>()), root);
            made->setLevelMesh(i, level);
        }
        return made;
    }

    boost::intrusive_ptr<scene::CLODSceneNode> made(new scene::CLODSceneNode(selector, 0));
    SLevelFill filler{*this, driver, root, *made};
    // Tested before fill, which would raise the depth to 33. This is reached by LOD nodes nested
    // inside other LOD nodes' levels; the inner one is given up and null returned.
    if (LevelDepth >= MaxLevelDepth) {
        filler.fail();
        return nullptr;
    }
    filler.fill(*node, made->getRoot());
    // Comes after the whole tree is filled, so the update sees all the levels and their nodes.
    made->updateLODNodes();
    return made;
}

} // namespace lumora::collada
