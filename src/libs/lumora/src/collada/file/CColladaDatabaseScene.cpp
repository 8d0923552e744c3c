// Building scene-node trees from a database's visual scenes through the handle's factory.
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/node/CCoronasSceneNode.h"
#include "lumora/collada/mesh/CMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/particles/forces/IForceSceneNode.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "lumora/scene/camera/ICameraSceneNode.h"

#include "collada/node/SLeafWalk.h"
#include "collada/root/SBuiltScene.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <type_traits>
#include <string>
#include <typeinfo>
#include <utility>

namespace lumora::collada {

namespace {

std::string fileDir(const CColladaDatabase& db)
{
    io::IFileSystem* fs = CResFileManager::Inst ? CResFileManager::Inst->getFileSystem() : nullptr;
    return fs ? fs->getFileDir(db.getFileName()) : std::string(".");
}

void addChild(scene::ISceneNode& parent, const boost::intrusive_ptr<scene::ISceneNode>& child)
{
    if (child)
        parent.addChild(child);
}

// Node records come from files: child lists and node instances may point back at their own
// nodes, or share lists so that a small file unfolds into an enormous tree. One construction
// (with the constructions of other files it starts) goes at most MaxDepth nodes deep and
// builds a bounded number of nodes; past either it logs once and builds nothing more.
constexpr int MaxDepth = 100;

struct SConstructionBudget {
    int Scopes = 0;
    int Depth = 0;
    std::size_t Built = 0;
    std::size_t Limit = 0;
    bool Reported = false;
    // The file of the handle the outside call was made on: it stays loaded until the call
    // returns, so what was found in it may be remembered until then.
    CResFile* Owner = nullptr;
    // The last geometry instance of that file whose mesh was left to first use; instances
    // naming the same URL skip the look-ups.
    std::uint32_t LastUrl = 0;
    const SGeometry* LastGeometry = nullptr;
    const SMesh* LastMesh = nullptr;
    // The box a group gets from one mesh node of that mesh record, once one was walked.
    const SMesh* OneMeshBoxOf = nullptr;
    core::aabbox3df OneMeshBox;
    bool OneMeshBoxFinite = false; // its six edges
    // Holds taken in batches and handed to the nodes one by one: each node of the owner's file
    // keeps the file, and a first-use mesh node its material. One locked operation per batch
    // instead of one per hold; what is left goes back when the outside call returns.
    int FileHolds = 0;
    video::CMaterial* Material = nullptr;
    int MaterialHolds = 0;
    // The material above is what Root's cache gives for the record at that index of the
    // owner's file's library (an index names one record: no look-up to compare). The root is
    // held by a reference taken by hand, so the budget has nothing to destroy: a thread-local
    // without a destructor is reached without a check that it was made.
    CRootSceneNode* MaterialRoot = nullptr;
    std::int32_t MaterialIndex = 0;

    void holdMaterialRoot(CRootSceneNode* root)
    {
        if (MaterialRoot == root)
            return;
        if (root != nullptr)
            intrusive_ptr_add_ref(root);
        if (CRootSceneNode* old = std::exchange(MaterialRoot, root))
            intrusive_ptr_release(old);
    }

    void giveBackHolds()
    {
        if (FileHolds != 0)
            Owner->dropMany(std::exchange(FileHolds, 0));
        if (MaterialHolds != 0)
            Material->dropMany(std::exchange(MaterialHolds, 0));
        Material = nullptr;
        MaterialIndex = 0;
        holdMaterialRoot(nullptr);
    }
};
static_assert(std::is_trivially_destructible_v<SConstructionBudget>);
constexpr int HoldBatch = 64;
constinit thread_local SConstructionBudget Budget;

// One call from outside; the budget counts everything built until it returns.
class SConstructionScope {
public:
    explicit SConstructionScope(const CColladaDatabase* db = nullptr)
    {
        if (Budget.Scopes++ == 0) {
            Budget.Built = 0;
            Budget.Limit = 0;
            Budget.Reported = false;
            Budget.Owner = db != nullptr ? db->getResFile().get() : nullptr;
            Budget.LastUrl = 0;
            Budget.OneMeshBoxOf = nullptr;
        }
    }
    ~SConstructionScope()
    {
        if (--Budget.Scopes == 0) {
            Budget.giveBackHolds();
            Budget.Owner = nullptr;
            Budget.LastUrl = 0;
            Budget.OneMeshBoxOf = nullptr;
        }
    }
    SConstructionScope(const SConstructionScope&) = delete;
    SConstructionScope& operator=(const SConstructionScope&) = delete;
};

// How many nodes one construction builds at most, from the file it reads.
std::size_t nodeLimit(const res::File& image)
{
    return 4 * image.recordCapacity(sizeof(SNode)) + 1024;
}

class SNodeGuard {
public:
    explicit SNodeGuard(const CColladaDatabase& db)
    {
        Budget.Limit = std::max(Budget.Limit, nodeLimit(db.getResFile()->getImage()));
        ++Budget.Depth;
        Ok = Budget.Depth <= MaxDepth && ++Budget.Built <= Budget.Limit;
        if (!Ok && !Budget.Reported) {
            Budget.Reported = true;
            os::Printer::logf(ELL_ERROR, "database %s: its node records nest too deep or loop; the rest is not built",
                              db.getFileName());
        }
    }
    ~SNodeGuard() { --Budget.Depth; }
    SConstructionScope Scope;
    SNodeGuard(const SNodeGuard&) = delete;
    SNodeGuard& operator=(const SNodeGuard&) = delete;
    bool ok() const { return Ok; }

private:
    bool Ok = false;
};

// A hold on the owner's file from the batch, for a node to keep. In line: every node built takes
// one.
[[gnu::always_inline]] inline CResFile* ownerFileHold()
{
    if (Budget.FileHolds == 0) {
        Budget.Owner->grabMany(HoldBatch);
        Budget.FileHolds = HoldBatch;
    }
    --Budget.FileHolds;
    return Budget.Owner;
}

// A handle on db for a node to keep. On the owner's file its hold comes from the batch.
[[gnu::always_inline]] inline CColladaDatabase nodeHandle(const CColladaDatabase& db)
{
    CResFile* file = db.getResFile().get();
    if (file == nullptr || file != Budget.Owner)
        return db;
    return CColladaDatabase(boost::intrusive_ptr<CResFile>(ownerFileHold(), false), db.getFactory());
}

// A node being built. One made here for the default factory is held without a reference: no
// one else knows it yet, so it may sit at a count of 0 until its parent's list takes the first
// reference, which saves a reference taken and dropped again on every node (each an atomic
// operation). A node from a factory hook, or one asked for a reference (ref()), is held
// through a pointer as usual.
class SBuiltNode {
public:
    SBuiltNode() = default;
    SBuiltNode(std::nullptr_t) {}
    explicit SBuiltNode(scene::ISceneNode* fresh) : Fresh(fresh) {}
    explicit SBuiltNode(boost::intrusive_ptr<scene::ISceneNode> held) : Held(std::move(held)) {}
    SBuiltNode(SBuiltNode&& other) noexcept
        : Fresh(std::exchange(other.Fresh, nullptr)), Held(std::move(other.Held)), Plain(std::exchange(other.Plain, false))
    {
    }
    SBuiltNode& operator=(SBuiltNode&& other) noexcept
    {
        SBuiltNode old(std::move(*this));
        Fresh = std::exchange(other.Fresh, nullptr);
        Held = std::move(other.Held);
        Plain = std::exchange(other.Plain, false);
        return *this;
    }
    SBuiltNode(const SBuiltNode&) = delete;
    SBuiltNode& operator=(const SBuiltNode&) = delete;
    ~SBuiltNode()
    {
        // Never attached (construction stopped early): released as a referenced node is.
        if (Fresh != nullptr)
            boost::intrusive_ptr<scene::ISceneNode> last(Fresh);
    }

    explicit operator bool() const { return Fresh != nullptr || Held; }
    scene::ISceneNode* get() const { return Fresh != nullptr ? Fresh : Held.get(); }
    scene::ISceneNode* operator->() const { return get(); }
    scene::ISceneNode& operator*() const { return *get(); }

    const boost::intrusive_ptr<scene::ISceneNode>& ref()
    {
        if (Fresh != nullptr)
            Held = std::exchange(Fresh, nullptr);
        return Held;
    }
    boost::intrusive_ptr<scene::ISceneNode> release()
    {
        ref();
        return std::move(Held);
    }

    void addTo(scene::ISceneNode& parent)
    {
        if (Fresh == nullptr) {
            if (Held)
                parent.addChild(Held);
            return;
        }
        // The list's reference is the node's first.
        parent.addFreshChild(std::exchange(Fresh, nullptr));
    }

    // A plain group (CSceneNode of the default factory) whose subtree holds only plain groups
    // and database mesh nodes without children; or such a mesh node.
    bool plain() const { return Plain; }
    void setPlain(bool plain) { Plain = plain; }

private:
    scene::ISceneNode* Fresh = nullptr;
    boost::intrusive_ptr<scene::ISceneNode> Held;
    bool Plain = false;
};

SBuiltNode buildNode(const CColladaDatabase& db, video::IVideoDriver* driver, const SNode* node,
                     const boost::intrusive_ptr<CRootSceneNode>& root);

// The material record an instance material names (in another file, or by index in this one)
// and the file it lies in. Another file's handle keeps that file loaded while the record is
// used, and the record's texts are read through it.
struct SInstanceMaterialRecord {
    const CColladaDatabase* Same = nullptr;
    CColladaDatabase Other;
    const SMaterial* Record = nullptr;

    boost::intrusive_ptr<video::CMaterial> build(CRootSceneNode* root, video::IVideoDriver* driver) const
    {
        const CColladaDatabase& db = Same ? *Same : Other;
        return root ? root->getMaterial(db, Record, driver) : db.constructMaterial(driver, Record, nullptr);
    }
};

SInstanceMaterialRecord instanceMaterialRecord(const CColladaDatabase& db, const SInstanceMaterial& instance)
{
    SInstanceMaterialRecord found;
    const char* file = db.text(instance.File);
    if (file == nullptr || file[0] == 0) {
        found.Same = &db;
        found.Record = db.getMaterial(instance.Index);
        return found;
    }
    found.Other = CColladaDatabase(&db, file, db.getFactory());
    if (found.Other.isLoaded())
        found.Record = found.Other.getMaterial(db.urlId(instance.Url));
    return found;
}

// Whether the batch holds the material for the record at that index of the owner's library.
bool materialRemembered(std::int32_t index, const boost::intrusive_ptr<CRootSceneNode>& root)
{
    return Budget.MaterialHolds != 0 && Budget.MaterialRoot == root.get() && Budget.MaterialIndex == index;
}

// A hold on the remembered material, from the batch, for the caller to hand over.
[[gnu::always_inline]] inline video::CMaterial* rememberedMaterialHold()
{
    // One hold always stays with the batch, so the material outlives the cache entry.
    if (Budget.MaterialHolds == 1) {
        Budget.Material->grabMany(HoldBatch);
        Budget.MaterialHolds += HoldBatch;
    }
    --Budget.MaterialHolds;
    return Budget.Material;
}

[[gnu::always_inline]] inline boost::intrusive_ptr<video::CMaterial> rememberedMaterial()
{
    return boost::intrusive_ptr<video::CMaterial>(rememberedMaterialHold(), false);
}

// The material of an instance, for a first-use mesh node. The root's cache gives the same
// material for a record each time within one outside call (it only grows while nodes are
// built), so for the owner's file the last one is handed out again from a batch of holds.
boost::intrusive_ptr<video::CMaterial> instanceMaterial(const CColladaDatabase& db, const SInstanceMaterial& instance,
                                                        const boost::intrusive_ptr<CRootSceneNode>& root,
                                                        video::IVideoDriver* driver, bool remembered)
{
    const char* file = instance.File.Value != 0 ? db.text(instance.File) : nullptr;
    const bool same = file == nullptr || file[0] == 0;
    if (remembered && same && materialRemembered(instance.Index, root))
        return rememberedMaterial();
    const SInstanceMaterialRecord record = instanceMaterialRecord(db, instance);
    boost::intrusive_ptr<video::CMaterial> material = record.build(root.get(), driver);
    if (remembered && same && material && record.Record != nullptr) {
        if (Budget.MaterialHolds != 0)
            Budget.Material->dropMany(std::exchange(Budget.MaterialHolds, 0));
        Budget.Material = material.get();
        Budget.Material->grabMany(HoldBatch);
        Budget.MaterialHolds = HoldBatch;
        Budget.MaterialIndex = instance.Index;
        Budget.holdMaterialRoot(root.get());
    }
    return material;
}

// A geometry instance's node whose mesh is made on first use, when that cannot be told from
// making it now: the default factory (whose hooks nobody watches), a geometry of this file in its
// image, a file with no removable part left (releasing it would take records a later mesh reads),
// every group's shared buffer made already (by an earlier instance: making them may log), at most
// one material. Null when any of it does not hold; the caller then builds it all now.
SBuiltNode constructDeferredMeshNode(const CColladaDatabase& db, video::IVideoDriver* driver,
                                      const SInstanceGeometry& instance, const boost::intrusive_ptr<CRootSceneNode>& root)
{
    CColladaFactory* factory = db.getFactory();
    if (!root || factory == nullptr || typeid(*factory) != typeid(CColladaFactory) || instance.MaterialCount > 1 ||
        instance.File.Value != 0)
        return nullptr;
    const SGeometry* geometry = nullptr;
    const SMesh* mesh = nullptr;
    // Group buffers, once made, stay with the file's image.
    const bool remembered = Budget.Owner != nullptr && Budget.Owner == db.getResFile().get();
    if (remembered && instance.Url.Value != 0 && instance.Url.Value == Budget.LastUrl) {
        geometry = Budget.LastGeometry;
        mesh = Budget.LastMesh;
    } else {
        const res::File& image = db.getResFile()->getImage();
        if (image.liveSegmentCount() != 0 || (image.sharedFile() != nullptr && image.sharedFile()->liveSegmentCount() != 0))
            return nullptr;
        geometry = db.getGeometry(db.urlId(instance.Url));
        mesh = geometry != nullptr && geometry->Kind == EGK_MESH ? db.getMesh(geometry) : nullptr;
        if (mesh == nullptr)
            return nullptr;
        const auto groups = db.get(mesh->Groups, mesh->GroupCount);
        if (groups.empty() && mesh->GroupCount > 0)
            return nullptr;
        {
            std::lock_guard<std::mutex> lock(CMesh::ResFileSharedContentLock);
            for (const SMeshBuffer& group : groups)
                if (!db.getResFile()->getSharedObject(&group))
                    return nullptr;
        }
        if (remembered) {
            Budget.LastUrl = instance.Url.Value;
            Budget.LastGeometry = geometry;
            Budget.LastMesh = mesh;
        }
    }
    boost::intrusive_ptr<video::CMaterial> material;
    const auto materials = db.get(instance.Materials, instance.MaterialCount);
    if (!materials.empty())
        material = instanceMaterial(db, materials[0], root, driver, remembered);
    return SBuiltNode(new CMeshSceneNode(nodeHandle(db), driver, *geometry, *mesh, instance, std::move(material)));
}

// A top record of the scene being built (SBuiltScene) that holds only geometry instances of the
// geometry whose mesh the last one left to first use, each with no material or the remembered
// one, and no children: most records of a large scene. Built as buildNode and the walk at attach
// would build it (a group, a mesh node per instance in order, the group's visibility, attached to
// the root and walked), without their general steps. False, with nothing done, for any other
// record; buildNode then builds it.
// reader: the file's, for the record reads.
bool buildLeafOfBuiltScene(const CColladaDatabase& db, const res::File::BodyReader& reader, video::IVideoDriver* driver,
                           const SNode& node, const boost::intrusive_ptr<CRootSceneNode>& root, SBuiltScene& built,
                           bool rootIdentity)
{
    if (node.Billboard || node.ChildCount != 0 || Budget.LastUrl == 0 || Budget.Owner != db.getResFile().get() ||
        Budget.Depth >= MaxDepth || Budget.Built >= Budget.Limit)
        return false;
    // A few instances, as such records hold; more go the general way.
    constexpr std::size_t MaxInstances = 4;
    if (node.InstanceCount > static_cast<std::int32_t>(MaxInstances))
        return false;
    const auto entries = reader.get(node.Instances, node.InstanceCount);
    if (entries.empty() && node.InstanceCount != 0)
        return false;
    const SInstanceGeometry* instances[MaxInstances];
    std::size_t count = 0;
    for (const SInstanceEntry& entry : entries) {
        const SInstanceGeometry* instance =
            entry.Kind == EIK_GEOMETRY ? reader.get(entry.Instance.as<SInstanceGeometry>()) : nullptr;
        if (instance == nullptr || instance->Url.Value != Budget.LastUrl || instance->File.Value != 0 ||
            instance->MaterialCount > 1)
            return false;
        if (instance->MaterialCount == 1) {
            const auto materials = reader.get(instance->Materials, 1);
            if (materials.empty() || materials[0].File.Value != 0 || !materialRemembered(materials[0].Index, root))
                return false;
        }
        instances[count++] = instance;
    }
    ++Budget.Built;
    // Their worlds are written by the walk below (or before the root is told of them): nothing
    // reads them until then. Each node's handle is made in place of a hold from the batch (the
    // file is the owner's).
    using WorldLater = scene::ISceneNode::SWorldLater;
    CColladaFactory* factory = db.getFactory();
    auto* group = new CSceneNode(WorldLater{}, SHeldFile{ownerFileHold(), factory}, node);
    for (std::size_t i = 0; i < count; ++i) {
        const SInstanceGeometry& instance = *instances[i];
        auto* mesh = new CMeshSceneNode(WorldLater{}, SHeldFile{ownerFileHold(), factory}, driver, *Budget.LastGeometry,
                                        *Budget.LastMesh, instance,
                                        instance.MaterialCount != 0 ? rememberedMaterialHold() : nullptr);
        // Neither class sets these its own way, and a fresh node is on layer 0 and visible: only
        // a change is made.
        if (instance.RenderingLayer != 0)
            mesh->setRenderingLayer(instance.RenderingLayer);
        // Both just made: neither is in a scene yet, and both are visible.
        group->linkFreshChildOutsideScene(mesh);
    }
    if (node.Visible == 0)
        group->setVisible(false);
    // A fresh group, hidden or not, sees the same whatever it inherits: only the root's side is
    // asked (the records before may have changed it).
    if (root->getSceneManager() == nullptr && scene::isEffectivelyVisible(root->getFlags())) {
        root->linkFreshChildOutsideScene(group);
    } else {
        // A scene's culler may read them as it is told.
        group->writeLeafRestWorlds();
        root->addFreshChild(group);
    }
    const bool oneKnown = count == 1 && Budget.OneMeshBoxOf == Budget.LastMesh;
    if (!oneKnown || !Budget.OneMeshBoxFinite ||
        !group->walkKnownLeaf(built.Box, built.Walked == 0, rootIdentity, Budget.OneMeshBox))
        group->walkLeafAsAttachedToRoot(built.Box, built.Walked == 0, rootIdentity, oneKnown ? &Budget.OneMeshBox : nullptr);
    if (count == 1 && !oneKnown) {
        Budget.OneMeshBox = group->getBoundingBox();
        Budget.OneMeshBoxFinite = leafwalk::edgesFinite(Budget.OneMeshBox);
        Budget.OneMeshBoxOf = Budget.LastMesh;
    }
    ++built.Walked;
    return true;
}

} // namespace

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructScene(video::IVideoDriver* driver,
                                                                      unsigned flags) const
{
    if (!isLoaded() || Factory == nullptr)
        return nullptr;
    SConstructionScope scope(this);
    if (flags & ECF_ALL_IMAGES)
        constructAllImages(driver);
    boost::intrusive_ptr<CRootSceneNode> root = Factory->createScene(*this);
    if (!root)
        return nullptr;
    // The walk after construction is done on each top subtree as it is attached when no one
    // but this call can change the tree until post-load (SBuiltScene.h).
    struct SBuiltSceneScope {
        SBuiltScene Outer = std::exchange(builtScene(), SBuiltScene());
        ~SBuiltSceneScope() { builtScene() = Outer; }
    } builtScope;
    const CRootSceneNode& made = *root;
    if (typeid(*Factory) == typeid(CColladaFactory) && typeid(made) == typeid(CRootSceneNode) &&
        made.getChildren().empty() && walkLeavesRootAsItIs(made))
        builtScene().Root = &made;
    for (const SInstanceEntry& entry : getScene()) {
        if (entry.Kind != EIK_VISUAL_SCENE)
            continue;
        const SInstance* instance = get(entry.Instance);
        const char* id = instance ? urlId(instance->Url) : nullptr;
        constructVisualScene(driver, getVisualScene(id), root);
    }
    root->onPostLoad();
    root->resolveURLs();
    if (flags & ECF_ANIMATOR) {
        if (boost::intrusive_ptr<CSceneNodeAnimatorSet> animator = constructAnimator())
            root->addAnimator(animator);
    }
    return root;
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructScene(video::IVideoDriver* driver, const char* name,
                                                                      unsigned flags, CColladaFactory* factory)
{
    CColladaDatabase db(name, factory);
    return db.isLoaded() ? db.constructScene(driver, flags) : nullptr;
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructScene(video::IVideoDriver* driver,
                                                                      const boost::intrusive_ptr<io::IReadFile>& file,
                                                                      unsigned flags, CColladaFactory* factory)
{
    if (!file)
        return nullptr;
    CColladaDatabase db(file, (flags & ECF_IN_PLACE) != 0, factory);
    return db.isLoaded() ? db.constructScene(driver, flags) : nullptr;
}

boost::intrusive_ptr<CRootSceneNode>
CColladaDatabase::constructVisualScene(video::IVideoDriver* driver, const SVisualScene* scene,
                                       const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (scene == nullptr || !root)
        return root;
    SConstructionScope scope(this);
    const char* name = text(scene->Name);
    root->setName(name ? name : "");
    const auto nodes = get(scene->Nodes, scene->NodeCount);
    if (nodes.empty() && scene->NodeCount != 0)
        os::Printer::logf(ELL_ERROR, "database %s: visual scene %s: its %d nodes lie outside the file", getFileName(),
                          name ? name : "", static_cast<int>(scene->NodeCount));
    SBuiltScene& built = builtScene();
    // The root's world matrix stays as it is while its scene is built.
    const bool rootIdentity = built.Root == root.get() && CSceneNode::holdsIdentityValues(root->getAbsoluteTransformation());
    const bool leaves = built.Root == root.get() && Factory != nullptr && typeid(*Factory) == typeid(CColladaFactory);
    if (leaves) {
        const res::File& image = getResFile()->getImage();
        Budget.Limit = std::max(Budget.Limit, nodeLimit(image));
    }
    const res::File::BodyReader reader(leaves && getResFile() ? &getResFile()->getImage() : nullptr);
    for (const SNode& node : nodes) {
        if (leaves && !built.Others && buildLeafOfBuiltScene(*this, reader, driver, node, root, built, rootIdentity))
            continue;
        SBuiltNode made = buildNode(*this, driver, &node, root);
        if (built.Root != root.get() || !made) {
            made.addTo(*root);
            continue;
        }
        // A plain top node is a group of the default factory.
        CSceneNode* group = made.plain() && !built.Others ? static_cast<CSceneNode*>(made.get()) : nullptr;
        made.addTo(*root);
        if (group == nullptr) {
            built.Others = true;
            continue;
        }
        group->walkAsAttachedToRoot(built.Box, built.Walked == 0, rootIdentity);
        ++built.Walked;
    }
    return root;
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructVisualScene(video::IVideoDriver* driver,
                                                                            const SVisualScene* scene) const
{
    if (scene == nullptr || Factory == nullptr)
        return nullptr;
    return constructVisualScene(driver, scene, Factory->createScene(*this));
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructVisualScene(video::IVideoDriver* driver,
                                                                            const char* id) const
{
    return constructVisualScene(driver, getVisualScene(id));
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructNode(video::IVideoDriver* driver,
                                                                     const SNode* node) const
{
    if (node == nullptr || Factory == nullptr)
        return nullptr;
    SConstructionScope scope(this);
    boost::intrusive_ptr<CRootSceneNode> root = Factory->createScene(*this);
    if (!root)
        return nullptr;
    buildNode(*this, driver, node, root).addTo(*root);
    root->onPostLoad();
    return root;
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructNode(video::IVideoDriver* driver, const char* id) const
{
    return constructNode(driver, getNode(id));
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructNode(video::IVideoDriver* driver, const char* name,
                                                                     const char* id, CColladaFactory* factory)
{
    CColladaDatabase db(name, factory);
    return db.isLoaded() ? db.constructNode(driver, id) : nullptr;
}

namespace {

SBuiltNode buildNode(const CColladaDatabase& db, video::IVideoDriver* driver, const SNode* node,
                     const boost::intrusive_ptr<CRootSceneNode>& root)
{
    CColladaFactory* factory = db.getFactory();
    if (node == nullptr || factory == nullptr || !db.isLoaded())
        return {};
    SNodeGuard guard(db);
    if (!guard.ok())
        return {};
    SBuiltNode made;
    // Whether the subtree stays plain (SBuiltNode::plain): any content but a mesh made on first
    // use, or a child that is not plain, ends it.
    bool plain = false;
    // A group made here from this record (known without asking the node its class).
    bool fromRecord = false;
    if (!node->Billboard && typeid(*factory) == typeid(CColladaFactory)) {
        // What the default factory's hook makes, without the reference it would hand back.
        made = SBuiltNode(new CSceneNode(nodeHandle(db), node));
        plain = true;
        fromRecord = true;
    } else {
        boost::intrusive_ptr<scene::ISceneNode> hooked;
        if (node->Billboard)
            hooked = factory->createBillboard(db, node);
        // Without a billboard class the node still holds its content and children.
        if (!hooked)
            hooked = factory->createNode(db, node);
        if (!hooked)
            return {};
        made = SBuiltNode(std::move(hooked));
    }
    const SUserProperty* property = db.get(node->UserProperty);

    for (const SInstanceEntry& entry : db.get(node->Instances, node->InstanceCount)) {
        if (entry.Kind != EIK_GEOMETRY)
            plain = false;
        switch (entry.Kind) {
        case EIK_CAMERA: {
            const SInstanceCamera* instance = db.get(entry.Instance.as<SInstanceCamera>());
            if (instance != nullptr)
                addChild(*made, db.constructCamera(db.getCamera(db.urlId(instance->Url)), root));
            break;
        }
        case EIK_CONTROLLER: {
            const SInstanceController* instance = db.get(entry.Instance.as<SInstanceController>());
            if (instance == nullptr)
                break;
            boost::intrusive_ptr<IMesh> mesh = db.constructController(driver, instance, root);
            boost::intrusive_ptr<scene::ISceneNode> child;
            if (mesh && (mesh->getType() == ECMT_SKINNED || mesh->getType() == ECMT_MODULAR_SKINNED))
                child = factory->createSkinNode(db, mesh, property);
            else
                child = factory->createMeshNode(db, mesh, property);
            if (child) {
                child->setRenderingLayer(instance->RenderingLayer);
                child->setAutomaticCulling(nullptr, scene::EAC_FRUSTUM_BOX);
                made->addChild(child);
            }
            break;
        }
        case EIK_GEOMETRY: {
            const SInstanceGeometry* instance = db.get(entry.Instance.as<SInstanceGeometry>());
            SBuiltNode child = instance ? constructDeferredMeshNode(db, driver, *instance, root) : SBuiltNode();
            if (!child) {
                boost::intrusive_ptr<IMesh> mesh = instance ? db.constructGeometry(driver, instance, root) : nullptr;
                if (mesh)
                    child = SBuiltNode(factory->createMeshNode(db, mesh, property));
                // The first instance of a geometry makes its mesh now.
                const scene::ISceneNode* meshNode = child.get();
                if (meshNode == nullptr || typeid(*meshNode) != typeid(CMeshSceneNode) || !meshNode->getChildren().empty())
                    plain = false;
            }
            if (child) {
                child->setRenderingLayer(instance->RenderingLayer);
                child.addTo(*made);
            }
            break;
        }
        case EIK_LIGHT: {
            const SInstanceLight* instance = db.get(entry.Instance.as<SInstanceLight>());
            boost::intrusive_ptr<scene::CLightSceneNode> light =
                instance ? db.constructLight(db.getLight(db.urlId(instance->Url)), root) : nullptr;
            if (light) {
                light->setRenderingLayer(instance->RenderingLayer);
                made->addChild(light);
            }
            break;
        }
        case EIK_EMITTER:
        case EIK_NIMBUS_EMITTER: {
            const SInstanceEmitter* instance = db.get(entry.Instance.as<SInstanceEmitter>());
            if (instance == nullptr)
                break;
            boost::intrusive_ptr<scene::ISceneNode> child = entry.Kind == EIK_EMITTER
                                                                ? db.constructEmitter(instance, driver, root)
                                                                : db.constructNimbusEmitter(instance, driver, root);
            if (child) {
                child->setRenderingLayer(instance->RenderingLayer);
                if (auto* system = dynamic_cast<ps::IParticleSystemSceneNode*>(child.get()))
                    system->init();
                made->addChild(child);
            }
            break;
        }
        case EIK_NODE: {
            const SInstanceNode* instance = db.get(entry.Instance.as<SInstanceNode>());
            if (instance == nullptr)
                break;
            const char* id = db.urlId(instance->Url);
            const char* file = db.text(instance->File);
            boost::intrusive_ptr<CRootSceneNode> child =
                file == nullptr || file[0] == 0
                    ? db.constructNode(driver, id)
                    : CColladaDatabase::constructNode(driver, (fileDir(db) + "/" + file).c_str(), id, factory);
            if (!child)
                break;
            // Nodes of another file play that file's animations.
            if (file != nullptr && file[0] != 0 && factory->getCreateAndAddAnimatorsForExternEmitters(db)) {
                if (boost::intrusive_ptr<CSceneNodeAnimatorSet> animator =
                        CColladaDatabase::constructAnimator((fileDir(db) + "/" + file).c_str(), factory))
                    child->addAnimator(animator);
            }
            if (root && !child->getParticleSystems().empty())
                root->addParticleSystem(child->getParticleSystems().front());
            made->addChild(child);
            break;
        }
        case EIK_CORONAS: {
            const SInstanceCoronas* instance = db.get(entry.Instance.as<SInstanceCoronas>());
            if (instance != nullptr)
                addChild(*made, db.constructCoronas(instance, driver, root));
            break;
        }
        case EIK_FORCE: {
            const SInstanceForce* instance = db.get(entry.Instance.as<SInstanceForce>());
            boost::intrusive_ptr<scene::ISceneNode> child = instance ? db.constructForce(instance, root) : nullptr;
            if (!child)
                break;
            made->addChild(child);
            if (auto* force = dynamic_cast<ps::IForceSceneNode*>(child.get()))
                force->setTransformationPtr(made.ref());
            break;
        }
        case EIK_MODULAR_SKIN: {
            const SInstanceModularSkin* instance = db.get(entry.Instance.as<SInstanceModularSkin>());
            if (instance == nullptr)
                break;
            boost::intrusive_ptr<IMesh> mesh = factory->createModularSkin(db, instance, root.get());
            boost::intrusive_ptr<scene::ISceneNode> child = factory->createModularSkinNode(db, mesh, property);
            if (child) {
                child->setRenderingLayer(instance->RenderingLayer);
                child->setAutomaticCulling(nullptr, scene::EAC_FRUSTUM_BOX);
                made->addChild(child);
            }
            break;
        }
        case EIK_LOD_MESH:
        case EIK_LOD_NODE:
            addChild(*made, db.constructLodInstance(driver, entry, root));
            break;
        default:
            // Kinds without content here.
            break;
        }
    }

    // A plain group node made from this record took its name and transform from it already
    // (setting them again would copy the name a second time).
    const scene::ISceneNode& madeNode = *made;
    if (!fromRecord)
        fromRecord = typeid(madeNode) == typeid(CSceneNode) &&
                     static_cast<const CSceneNode&>(madeNode).getNodeRecord() == node;
    if (!fromRecord) {
        const char* name = db.text(node->Name);
        made->setName(name ? name : "");
        made->setPosition(core::vector3df(node->Position[0], node->Position[1], node->Position[2]));
        made->setRotation(
            core::quaternion(node->Rotation[0], node->Rotation[1], node->Rotation[2], node->Rotation[3]));
        made->setScale(core::vector3df(node->Scale[0], node->Scale[1], node->Scale[2]));
    }
    made->setVisible(node->Visible != 0);
    for (const SNode& child : db.get(node->Children, node->ChildCount)) {
        SBuiltNode built = buildNode(db, driver, &child, root);
        // A record that builds nothing leaves the tree as it is.
        if (built && !built.plain())
            plain = false;
        built.addTo(*made);
    }
    made.setPlain(plain);
    return made;
}

} // namespace

boost::intrusive_ptr<scene::ISceneNode> CColladaDatabase::constructNode(video::IVideoDriver* driver, const SNode* node,
                                                                        const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    return buildNode(*this, driver, node, root).release();
}

boost::intrusive_ptr<IMesh> CColladaDatabase::constructGeometry(video::IVideoDriver* driver,
                                                                const SGeometry* geometry) const
{
    if (geometry == nullptr || geometry->Kind != EGK_MESH || Factory == nullptr)
        return nullptr;
    return Factory->createGeometry(*this, driver, geometry);
}

boost::intrusive_ptr<IMesh> CColladaDatabase::constructGeometry(video::IVideoDriver* driver, const char* id) const
{
    return constructGeometry(driver, getGeometry(id));
}

boost::intrusive_ptr<IMesh> CColladaDatabase::constructGeometry(video::IVideoDriver* driver, const char* file,
                                                                const char* id) const
{
    CColladaDatabase other(this, file, Factory);
    if (!other.isLoaded()) {
        os::Printer::logf(ELL_ERROR, "database %s: geometry file not found: %s", getFileName(), file ? file : "");
        return nullptr;
    }
    boost::intrusive_ptr<IMesh> mesh = other.constructGeometry(driver, id);
    if (!mesh) {
        os::Printer::log("Geometry not found", ELL_ERROR);
        os::Printer::log(file ? file : "", ELL_ERROR);
        os::Printer::log(id ? id : "", ELL_ERROR);
    }
    return mesh;
}

boost::intrusive_ptr<IMesh> CColladaDatabase::constructGeometry(video::IVideoDriver* driver,
                                                                const SInstanceGeometry* instance,
                                                                const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (instance == nullptr)
        return nullptr;
    const char* file = text(instance->File);
    const char* id = urlId(instance->Url);
    boost::intrusive_ptr<IMesh> mesh =
        file != nullptr && file[0] != 0 ? constructGeometry(driver, file, id) : constructGeometry(driver, id);
    if (!mesh)
        return nullptr;
    const auto materials = get(instance->Materials, instance->MaterialCount);
    for (std::uint32_t i = 0; i < materials.size(); ++i) {
        boost::intrusive_ptr<video::CMaterial> material =
            instanceMaterialRecord(*this, materials[i]).build(root.get(), driver);
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map =
            Factory->createMaterialVertexAttributeMap(*this, &materials[i], mesh.get(), material, i, false);
        mesh->setMaterial(i, material, map);
    }
    return mesh;
}

boost::intrusive_ptr<IMesh> CColladaDatabase::constructController(video::IVideoDriver* driver,
                                                                  const SController* controller,
                                                                  const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (controller == nullptr || Factory == nullptr)
        return nullptr;
    // A controller's source may be another controller; a file whose sources loop would
    // otherwise recurse without end.
    static thread_local int nesting = 0;
    constexpr int MaxNesting = 16;
    if (nesting >= MaxNesting) {
        const char* id = text(controller->Id);
        os::Printer::logf(ELL_ERROR, "Controller \"%s\": its sources nest too deeply or loop", id ? id : "");
        return nullptr;
    }
    struct SNesting {
        SNesting() { ++nesting; }
        ~SNesting() { --nesting; }
    } nested;
    boost::intrusive_ptr<IMesh> mesh;
    switch (controller->Kind) {
    case ECK_SKIN:
        mesh = Factory->createSkin(*this, driver, controller, root.get());
        if (mesh && root)
            root->attachSkin(mesh.get());
        break;
    case ECK_MORPH:
        mesh = Factory->createMorph(*this, driver, controller, root.get());
        if (mesh && root)
            root->addMorphingMesh(mesh.get());
        break;
    case ECK_LOD:
        // Only registers the selector with the root; there is no mesh.
        constructLodSelector(controller, root);
        break;
    default: break;
    }
    return mesh;
}

boost::intrusive_ptr<IMesh> CColladaDatabase::constructController(video::IVideoDriver* driver,
                                                                  const SInstanceController* instance,
                                                                  const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (instance == nullptr)
        return nullptr;
    const SController* controller = getController(urlId(instance->Url));
    boost::intrusive_ptr<IMesh> mesh = constructController(driver, controller, root);
    if (!mesh)
        return nullptr;
    const auto materials = get(instance->Materials, instance->MaterialCount);
    for (std::uint32_t i = 0; i < materials.size(); ++i) {
        mesh->setMaterial(i, instanceMaterialRecord(*this, materials[i]).build(root.get(), driver), nullptr);
    }
    if (controller->Kind == ECK_SKIN)
        mesh->init(driver, Factory->isSharingSkinningBuffer(*this, controller));
    else if (controller->Kind == ECK_MORPH)
        mesh->init(driver, Factory->isSharingMorphingBuffer(*this, controller));
    for (std::uint32_t i = 0; i < materials.size(); ++i) {
        boost::intrusive_ptr<video::CMaterial> material = mesh->getMaterial(i);
        mesh->setMaterial(i, material,
                          Factory->createMaterialVertexAttributeMap(*this, &materials[i], mesh.get(), material, i, false));
    }
    return mesh;
}

boost::intrusive_ptr<scene::CLightSceneNode>
CColladaDatabase::constructLight(const SLight* light, const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (light == nullptr || Factory == nullptr)
        return nullptr;
    boost::intrusive_ptr<scene::CLightSceneNode> node = Factory->createLight(*this, light);
    if (node && root)
        root->addLight(node.get());
    return node;
}

boost::intrusive_ptr<scene::ICameraSceneNode>
CColladaDatabase::constructCamera(const SCamera* camera, const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (camera == nullptr || Factory == nullptr)
        return nullptr;
    boost::intrusive_ptr<scene::ICameraSceneNode> node = Factory->createCameraNode(*this, camera);
    if (node && root)
        root->addCamera(node.get());
    return node;
}

boost::intrusive_ptr<scene::ISceneNode>
CColladaDatabase::constructCoronas(const SCoronas* coronas, video::IVideoDriver* driver,
                                   const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (coronas == nullptr || Factory == nullptr)
        return nullptr;
    return Factory->createCoronas(*this, driver, coronas, root.get());
}

boost::intrusive_ptr<scene::ISceneNode>
CColladaDatabase::constructCoronas(const SInstanceCoronas* instance, video::IVideoDriver* driver,
                                   const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (instance == nullptr)
        return nullptr;
    boost::intrusive_ptr<scene::ISceneNode> node = constructCoronas(getCoronas(urlId(instance->Url)), driver, root);
    auto* coronas = dynamic_cast<CCoronasSceneNode*>(node.get());
    if (coronas == nullptr)
        return node;
    // Materials by index into this file's library; an index outside it gives no material.
    for (const SInstanceMaterial& material : get(instance->Materials, instance->MaterialCount))
        if (const SMaterial* record = getMaterial(material.Index))
            coronas->setMaterial(record, driver);
    return node;
}

namespace {

// The instance's materials handed to a particle system (by index into the file's library).
void addEmitterMaterials(const CColladaDatabase& db, const SInstanceEmitter& instance, scene::ISceneNode* node,
                         video::IVideoDriver* driver, CRootSceneNode* root)
{
    auto* system = dynamic_cast<ps::IParticleSystemSceneNode*>(node);
    if (system == nullptr || root == nullptr)
        return;
    for (const SInstanceMaterial& material : db.get(instance.Materials, instance.MaterialCount))
        if (const SMaterial* record = db.getMaterial(material.Index))
            system->addMaterial(root->getMaterial(record, driver));
}

} // namespace

boost::intrusive_ptr<scene::ISceneNode>
CColladaDatabase::constructEmitter(const SEmitter* emitter, video::IVideoDriver* driver,
                                   const res::vector<res::String>* names,
                                   const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (emitter == nullptr || Factory == nullptr)
        return nullptr;
    boost::intrusive_ptr<scene::ISceneNode> node = Factory->createParticleSystem(*this, driver, emitter, names, root.get());
    if (node && root)
        root->addParticleSystem(node.get());
    return node;
}

boost::intrusive_ptr<scene::ISceneNode>
CColladaDatabase::constructEmitter(const SInstanceEmitter* instance, video::IVideoDriver* driver,
                                   const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (instance == nullptr)
        return nullptr;
    boost::intrusive_ptr<scene::ISceneNode> node =
        constructEmitter(getEmitter(urlId(instance->Url)), driver, &instance->Names, root);
    addEmitterMaterials(*this, *instance, node.get(), driver, root.get());
    return node;
}

boost::intrusive_ptr<scene::ISceneNode>
CColladaDatabase::constructNimbusEmitter(const SNimbusEmitter* emitter, video::IVideoDriver* driver,
                                         const res::vector<res::String>* names,
                                         const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (emitter == nullptr || Factory == nullptr)
        return nullptr;
    boost::intrusive_ptr<scene::ISceneNode> node =
        Factory->createLumoraNewParticleSystem(*this, driver, emitter, names, root.get());
    if (node && root)
        root->addParticleSystem(node.get());
    return node;
}

boost::intrusive_ptr<scene::ISceneNode>
CColladaDatabase::constructNimbusEmitter(const SInstanceEmitter* instance, video::IVideoDriver* driver,
                                         const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    if (instance == nullptr)
        return nullptr;
    boost::intrusive_ptr<scene::ISceneNode> node =
        constructNimbusEmitter(getNimbusEmitter(urlId(instance->Url)), driver, &instance->Names, root);
    addEmitterMaterials(*this, *instance, node.get(), driver, root.get());
    return node;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaDatabase::constructForce(const SForce* force,
                                                                         const boost::intrusive_ptr<CRootSceneNode>&) const
{
    if (force == nullptr || Factory == nullptr)
        return nullptr;
    switch (force->Kind) {
    case SForce::EFK_GRAVITY: return Factory->createParticleSystemGravityForce(*this, force);
    case SForce::EFK_WIND: return Factory->createParticleSystemWindForce(*this, force);
    case SForce::EFK_DEFLECTOR: return Factory->createParticleSystemDeflectorForce(*this, force);
    case SForce::EFK_VORTEX: return Factory->createParticleSystemVortexForce(*this, force);
    default: return nullptr;
    }
}

boost::intrusive_ptr<scene::ISceneNode>
CColladaDatabase::constructForce(const SInstanceForce* instance, const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    return instance ? constructForce(getForce(urlId(instance->Url)), root) : nullptr;
}

boost::intrusive_ptr<CRootSceneNode> CColladaDatabase::constructVisualScene(video::IVideoDriver* driver,
                                                                            int index) const
{
    return constructVisualScene(driver, getVisualScene(index));
}

boost::intrusive_ptr<CRootSceneNode>
CColladaDatabase::constructVisualScene(video::IVideoDriver* driver, int index,
                                       const boost::intrusive_ptr<CRootSceneNode>& root) const
{
    return constructVisualScene(driver, getVisualScene(index), root);
}

boost::intrusive_ptr<IMesh> CColladaDatabase::constructGeometry(video::IVideoDriver* driver, int index) const
{
    return constructGeometry(driver, getGeometry(index));
}

boost::intrusive_ptr<CSceneNodeAnimatorSet> CColladaDatabase::constructAnimator() const
{
    const SCollada* root = getRoot();
    if (root == nullptr || Factory == nullptr || (root->Animations.Count <= 0 && !root->Events))
        return nullptr;
    return Factory->createAnimator(*this);
}

boost::intrusive_ptr<CSceneNodeAnimatorSet>
CColladaDatabase::constructAnimator(const boost::intrusive_ptr<io::IReadFile>& file, bool inPlace,
                                    CColladaFactory* factory)
{
    if (!file)
        return nullptr;
    CColladaDatabase db(file, inPlace, factory);
    return db.isLoaded() ? db.constructAnimator() : nullptr;
}

boost::intrusive_ptr<CSceneNodeAnimatorSet>
CColladaDatabase::constructAnimator(const boost::intrusive_ptr<io::IReadFile>& file, CColladaFactory* factory)
{
    return constructAnimator(file, false, factory);
}

boost::intrusive_ptr<CSceneNodeAnimatorSet> CColladaDatabase::constructAnimator(const char* name,
                                                                                CColladaFactory* factory)
{
    CColladaDatabase db(name, factory);
    return db.isLoaded() ? db.constructAnimator() : nullptr;
}

boost::intrusive_ptr<scene::CLightSceneNode>
CColladaDatabase::getExternalLightSceneNode(const boost::intrusive_ptr<const video::CMaterial>& material,
                                            std::uint16_t parameter, std::uint32_t element, const char* url) const
{
    return Factory ? Factory->getExternalLightSceneNode(*this, material, parameter, element, url) : nullptr;
}

boost::intrusive_ptr<scene::CLightSceneNode>
CColladaDatabase::getExternalLightSceneNode(const boost::intrusive_ptr<const video::CMaterialRenderer>& renderer,
                                            std::uint16_t parameter, std::uint32_t element, const char* url) const
{
    return Factory ? Factory->getExternalLightSceneNode(*this, renderer, parameter, element, url) : nullptr;
}

} // namespace lumora::collada
