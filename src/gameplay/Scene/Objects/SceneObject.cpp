/*
 * Turns a resource id into a live tree of engine nodes and takes that tree down again. The
 * constructor picks a detail variant, gets its file through the shared cache, builds nodes and
 * animator, then prunes, sets up, measures and flags the tree, in that order, because each step
 * works on the nodes the earlier ones left. A failed load leaves m_rootNode null, and the later
 * operations test for that. The rest attaches a collision selector taken from a companion model,
 * casts rays against it, and compares or fills in the animation set and motion node that two
 * objects need in common.
 */
#include "Scene/Objects/SceneObject.h"

#include "Scene/Objects/AnimatorTreeSelector.h"
#include "Scene/Objects/CustomAnimators.h"
#include "Scene/Objects/LODSelector.h"
#include "Scene/Engine/CustomColladaFactory.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Engine/CustomReadFile.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Manager/SceneSettings.h"

#include "Core/BoxFunctions.h"
#include "Core/Sys.h"
#include "Core/lstr.h"
#include "Data/FileManager.h"

#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/animation/CTimelineController.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/mesh/CSkinnedMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/particles/forces/CForceSceneNode.h"
#include "lumora/scene/collision/COctTreeTriangleSelector.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using namespace lumora;

float SceneObject::c_lightmapFactor[4] = {2.0f, 2.0f, 2.0f, 1.0f};
float SceneObject::c_sunFactor[3] = {0.0f, 0.0f, 0.0f};

namespace {

using namespace scenekinds;

// A null text counts as no match, so engine names can be passed unchecked; part must not be null.
// The match is case-sensitive and may sit anywhere in the text.
bool Contains(char const* text, char const* part)
{
    return text && std::strstr(text, part) != nullptr;
}

// A null name and an empty one both count as unnamed, which decides whether OptimizeHierarchy may
// dissolve a group.
bool HasName(scene::ISceneNode const* node)
{
    char const* name = node->getName();
    return name && *name;
}

// Answers -1 without a file manager, so callers test for a negative id to learn that a variant or
// companion does not exist.
int ResourceId(std::string const& name)
{
    return FileManager::s_mgr ? FileManager::s_mgr->_GetId(name.c_str()) : -1;
}

// Ids run from 0 to the mapping count less one: with 10 mappings, 9 passes and 10 does not.
bool ValidResource(int id)
{
    return FileManager::s_mgr && id >= 0 && id < FileManager::s_mgr->_GetNumMappings();
}

} // namespace

// ---- construction ----

SceneObject::SceneObject(int resId, bool withAnimation) : m_resId(resId), m_initialBoundingBox(EmptyBox())
{
    FileManager const* table = FileManager::s_mgr;
    CustomSceneManager* manager = CustomSceneManager::Get();
    if (!ValidResource(resId) || !manager) {
        sys::println("scene object: resource %d is not in the resource table", resId);
        return;
    }
    std::string const name = table->_GetName(resId);
    int loadId = resId;
    DeviceProfile const& profile = SceneSettings::Get();
    // For a model "tree" this tries "lr_tree" first. "lrm_tree" is taken only if the first is
    // absent and the profile also lacks highEndEffects; otherwise the requested id stays.
    if (!profile.highDetail) {
        if (int const low = ResourceId("lr_" + name); low >= 0)
            loadId = low;
        else if (int const lowest = ResourceId("lrm_" + name); lowest >= 0 && !profile.highEndEffects)
            loadId = lowest;
    }
    // Set before the load is tried, so a valid id here does not prove that a model exists;
    // IsLoaded does.
    m_loadedResId = loadId;

    boost::intrusive_ptr<collada::CResFile> file = LoadSharedResFile(loadId);
    // A model that does not load leaves an empty object: every operation checks for the root.
    if (!file) {
        sys::println("scene object: %s does not load", table->_GetDvdName(loadId));
        return;
    }
    boost::intrusive_ptr<collada::CRootSceneNode> root;
    boost::intrusive_ptr<collada::CSceneNodeAnimatorSet> animator;
    {
        // The database lives for this block only; the intrusive pointers declared outside it carry
        // the root and the animator out.
        collada::CColladaDatabase database(file, &CustomColladaFactory::factory);
        root = database.constructScene(manager->getVideoDriver(), 0);
        if (root && withAnimation)
            animator = database.constructAnimator();
    }
    if (!root) {
        sys::println("scene object: %s has no scene", table->_GetDvdName(loadId));
        return;
    }
    m_rootNode = root;
    manager->getRootSceneNode()->addChild(root);

    // The joints are collected as an argument, so while the tree is still whole. The cinematic
    // test uses the requested name, since a low-detail variant's name would start with "lr_"
    // instead of "cin_".
    OptimizeHierarchy(root.get(), StartsWith(name.c_str(), "cin_"), SkinJoints(root.get()));
    // Runs after the pruning, so only the surviving nodes are set up.
    CallRecursively(
        [](scene::ISceneNode* node, void*) {
            SetupSceneNode(node);
            node->setAutomaticCulling(scene::EAC_OFF);
            node->setAutomaticCulling(nullptr, scene::EAC_OFF);
            return true;
        },
        nullptr, root.get());

    // Must come before the root's box is copied, as it is what fills that box. A model whose only
    // content is a modular mesh keeps EmptyBox here.
    ComputeBoundingBox();
    m_initialBoundingBox = root->getBoundingBox();

    // The model's only mesh node: static meshes first, then skinned, then modular ones.
    for (scene::E_SCENE_NODE_TYPE type : {kMesh, kSkinned, kModular}) {
        // The first kind with any node ends the search, even if it has several. Two static meshes
        // and one skinned mesh therefore leave m_meshNode null: the static kind matched, but not
        // with a single node.
        scene::CSceneManager::NodeList nodes;
        manager->getSceneNodesFromType(type, nodes, root.get());
        if (nodes.empty())
            continue;
        if (nodes.size() == 1)
            m_meshNode = nodes.front().get();
        break;
    }
    MarkDistortion();

    // An animator of zero length is dropped. Binding waits until the pruning is done, so that it
    // meets the final tree, and a non-null m_ownAnimator means it is bound, which the destructor
    // relies on.
    if (animator && animator->getLength() > 0.0f) {
        animator->setTimelineCtrl(new CustomTimelineController());
        animator->onBind(root.get());
        m_ownAnimator = animator;
    }
}

SceneObject::~SceneObject()
{
    // The helpers working on the nodes go first, while the tree still exists.
    m_backgroundAnimatorTrees.reset();
    m_lodSelector.reset();
    m_animatorTrees.reset();
    if (m_rootNode) {
        // Takes the tree out of the scene; m_rootNode still holds a reference, so the animator can
        // be unbound from a live root afterwards.
        m_rootNode->remove();
        if (m_ownAnimator)
            m_ownAnimator->onUnbind(m_rootNode.get());
    }
    // These materials are shared by the whole class, so the end of any one object drops them for
    // all, including the temporary one in InitCollisionMesh.
    ReleaseOverlayMaterials();
    m_ownAnimator = nullptr;
    m_motionNode = nullptr;
    m_rootNode = nullptr;
}

void SceneObject::MarkDistortion()
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    std::vector<scene::ISceneNode*> nodes;
    // Same order of kinds as the constructor's mesh search, but here every node of the first kind
    // found is taken.
    for (scene::E_SCENE_NODE_TYPE type : {kMesh, kSkinned, kModular}) {
        scene::CSceneManager::NodeList list;
        manager->getSceneNodesFromType(type, list, m_rootNode.get());
        if (list.empty())
            continue;
        for (auto const& n : list)
            nodes.push_back(n.get());
        break;
    }
    for (scene::ISceneNode* system : m_rootNode->getParticleSystems())
        nodes.push_back(system);
    for (scene::ISceneNode* node : nodes) {
        // One matching material is enough to flag the whole node, and a node with materials of
        // both sorts is given both flags.
        for (unsigned i = 0; i < node->getMaterialCount(); ++i) {
            boost::intrusive_ptr<video::CMaterial> material = node->getMaterial(i);
            if (!material)
                continue;
            video::CMaterialRenderer const* renderer = material->getMaterialRenderer().get();
            // The two name tests do not overlap: "smoke_PostDistortion" does not contain
            // "_Distortion", because "Post" stands between. A GL_Distortion renderer wins over a
            // "_PostDistortion" material name.
            if ((renderer && Contains(renderer->getName(), "GL_Distortion")) ||
                Contains(material->getName(), "_Distortion"))
                EnableGameData(node, k_gameDataDistortion, true);
            else if (Contains(material->getName(), "_PostDistortion"))
                EnableGameData(node, k_gameDataPostDistortion, true);
        }
    }
}

boost::intrusive_ptr<collada::CResFile> SceneObject::LoadSharedResFile(int resId)
{
    collada::CResFileManager* cache = collada::CResFileManager::Inst;
    if (!cache || !ValidResource(resId))
        return nullptr;
    char const* path = FileManager::s_mgr->_GetDvdName(resId);
    // This database has no file and serves to hand the custom factory to the cache. The cast picks
    // the constructor that takes a path.
    collada::CColladaDatabase database(static_cast<char const*>(nullptr), &CustomColladaFactory::factory);
    if (boost::intrusive_ptr<collada::CResFile> cached = cache->get(path, &database, false))
        return cached;
    // Reached only on a cache miss; a resource that cannot be opened gives null and nothing is
    // passed to the cache.
    boost::intrusive_ptr<CustomReadFile> file(new CustomReadFile(resId));
    if (!file->isOpen())
        return nullptr;
    return cache->load(file, &database, false, nullptr, false);
}

// The set holds plain pointers that own nothing; they serve as keys for OptimizeHierarchy while
// the tree lives. A joint used by several skins appears once.
std::unordered_set<scene::ISceneNode const*> SceneObject::SkinJoints(scene::ISceneNode* root)
{
    std::unordered_set<scene::ISceneNode const*> joints;
    // Joint names are looked up as scope ids below root, and a name with no node is passed over. A
    // null or unskinned mesh fails the cast and adds nothing.
    auto addSkin = [&](scene::IMesh const* mesh) {
        auto const* skinned = dynamic_cast<collada::CSkinnedMesh const*>(mesh);
        if (!skinned)
            return;
        for (char const* name : skinned->getSkin().JointNames)
            if (boost::intrusive_ptr<scene::ISceneNode> joint = root->getSceneNodeFromScopeID(name))
                joints.insert(joint.get());
    };
    CustomSceneManager* manager = CustomSceneManager::Get();
    for (scene::E_SCENE_NODE_TYPE type : {kSkinned, kModular}) {
        scene::CSceneManager::NodeList nodes;
        manager->getSceneNodesFromType(type, nodes, root);
        for (auto const& node : nodes) {
            auto const* meshNode = dynamic_cast<collada::CMeshSceneNode const*>(node.get());
            scene::IMesh const* mesh = meshNode ? meshNode->getMesh().get() : nullptr;
            // A modular mesh has no single skin to read, so the module it currently gives for each
            // category is asked for its joints.
            if (auto const* modular = dynamic_cast<collada::CModularSkinnedMesh const*>(mesh)) {
                for (int c = 0; c < modular->getCategoryCount(); ++c)
                    addSkin(modular->getModule(c).get());
            } else {
                addSkin(mesh);
            }
        }
    }
    return joints;
}

// Works from the leaves up, so removing a child can make its parent removable too. A plain
// "Bone_01" whose one child is a plain leaf "Bone_01Nub" loses the child first, is then childless
// itself, and the answer is 2.
int SceneObject::OptimizeHierarchy(scene::ISceneNode* node, bool cinematic,
                                   std::unordered_set<scene::ISceneNode const*> const& joints)
{
    int removed = 0;
    // The walk needs a snapshot because a child may remove itself or hand its own children to this
    // node. Those arrivals were already handled one level down.
    for (auto const& child : ChildrenOf(node))
        removed += OptimizeHierarchy(child.get(), cinematic, joints);

    // A skin keeps pointers to its joints' transformations and moves with them: they stay.
    if (joints.contains(node))
        return removed;
    scene::ISceneNode* parent = node->getParent();
    // Keeps the node alive through its own remove(), which may give up the tree's reference.
    boost::intrusive_ptr<scene::ISceneNode> const hold(node);
    const scene::E_SCENE_NODE_TYPE type = node->getType();
    if (type == kPlain) {
        auto const& children = node->getChildren();
        if (HasName(node)) {
            char const* name = node->getName();
            if (children.size() == 1) {
                scene::ISceneNode* child = FirstChildOf(node);
                if (Contains(name, "_PIVOT") && child->getType() != kForce && !HasName(child) && parent) {
                    // The pivot's transformation is folded into the child before the pivot goes,
                    // so the child keeps its place under the new parent. With plain offsets, a
                    // pivot at (0,1,0) and a child at (2,0,0) give (2,1,0).
                    child->setRelativeTransformation(child->getRelativeTransformation() *
                                                     node->getRelativeTransformation());
                    parent->addChild(child);
                    node->remove();
                    return removed + 1;
                }
            } else if (children.empty()) {
                // Named leaves with these markers go; "Toe0" leaves stay in cinematic models.
                if (Contains(name, "_PIVOT") || Contains(name, "Nub") || StartsWith(name, "Bone_") ||
                    (!cinematic && Contains(name, "Toe0"))) {
                    node->remove();
                    return removed + 1;
                }
            }
            // Any other named group stays, as names are what later searches go by.
            return removed;
        }
        if (!parent)
            return removed;
        // An unnamed group hands its transformation to its children and goes.
        for (auto const& child : ChildrenOf(node)) {
            // A group without a transformation of its own changes nothing for its children. A
            // child without one simply takes the group's, and otherwise the two are multiplied. An
            // unnamed group with no children just disappears.
            if (node->definitelyHaveRelativeTransformation()) {
                if (!child->definitelyHaveRelativeTransformation())
                    child->setRelativeTransformation(node->getRelativeTransformation());
                else
                    child->setRelativeTransformation(child->getRelativeTransformation() *
                                                     node->getRelativeTransformation());
            }
            parent->addChild(child);
        }
        node->remove();
        return removed + 1;
    }
    // Its remaining children are not handed on: they leave with it, and the count rises by one
    // only. The same holds for the ambient light below.
    if (type == kMesh && StartsWith(node->getUID(), "Box") && parent) {
        node->remove();
        return removed + 1;
    }
    if (type == scene::ESNT_LIGHT && parent) {
        auto const* light = static_cast<scene::CLightSceneNode*>(node);
        if (light->getLight() && light->getLight()->getType() == video::ELT_AMBIENT) {
            node->remove();
            return removed + 1;
        }
    }
    return removed;
}

// Fills the boxes of groups from the bottom up, each in its own frame. The answer tells the parent
// what to add: the child's transformed box, its position, or nothing, as for a modular mesh.
int SceneObject::ComputeBoundingBox(scene::ISceneNode* node)
{
    const scene::E_SCENE_NODE_TYPE type = node->getType();
    if (type == kModular)
        return -1;
    if (type != kRoot && type != kPlain)
        return 1;
    // The cast rests on the type test above, which lets only root and plain nodes through.
    auto* group = static_cast<scene::CEmptySceneNode*>(node);
    group->setBoundingBox(EmptyBox());
    if (node->getChildren().empty())
        return 0;
    // Must precede the recursion and the inverse below, since the children's world boxes build on
    // this node's absolute transformation.
    node->updateAbsolutePosition(false);
    core::matrix4 toLocal;
    const bool transform = node->definitelyHaveAbsoluteTransformation() &&
                           node->getAbsoluteTransformation().getInverse(toLocal);
    bool first = true;
    core::aabbox3df box = EmptyBox();
    // The first point resets the box instead of extending it, so the values of EmptyBox never mix
    // into the result.
    auto add = [&](core::vector3df const& p) {
        if (first)
            box.reset(p);
        else
            box.addInternalPoint(p);
        first = false;
    };
    for (auto const& child : ChildrenOf(node)) {
        const int code = ComputeBoundingBox(child.get());
        if (code == 1) {
            // The child's box comes in world space and is brought back into this group's frame.
            // With the group at X = 10, a child spanning 9 to 12 becomes -1 to 2.
            child->updateAbsolutePosition(false);
            core::aabbox3df world = child->getTransformedBoundingBox();
            core::vector3df lo = world.MinEdge;
            core::vector3df hi = world.MaxEdge;
            if (transform) {
                toLocal.transformVect(lo);
                toLocal.transformVect(hi);
            }
            // Each axis re-ordered so that min <= max.
            add(core::vector3df(std::min(lo.X, hi.X), std::min(lo.Y, hi.Y), std::min(lo.Z, hi.Z)));
            add(core::vector3df(std::max(lo.X, hi.X), std::max(lo.Y, hi.Y), std::max(lo.Z, hi.Z)));
        } else if (code == 0) {
            // An empty group's position is already relative to this node, so it needs no
            // conversion.
            add(child->getPosition());
        }
    }
    // There were children, but none had anything to add; the parent then skips this group too.
    if (first)
        return -1;
    group->setBoundingBox(box);
    return 1;
}

// The root is put at the origin, unrotated and at unit scale for the measuring, then gets its
// placement back. The last update is needed because the absolute positions were computed for the
// neutral placement.
void SceneObject::ComputeBoundingBox()
{
    if (!m_rootNode)
        return;
    const core::vector3df position = m_rootNode->getPosition();
    const core::quaternion rotation = m_rootNode->getRotation();
    const core::vector3df scale = m_rootNode->getScale();
    m_rootNode->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    m_rootNode->setRotation(core::quaternion(0.0f, 0.0f, 0.0f));
    m_rootNode->setScale(core::vector3df(1.0f, 1.0f, 1.0f));
    ComputeBoundingBox(m_rootNode.get());
    m_rootNode->setPosition(position);
    m_rootNode->setRotation(rotation);
    m_rootNode->setScale(scale);
    m_rootNode->updateAbsolutePosition(true);
}

void SceneObject::InitCollisionMesh(char const* nodeName)
{
    if (!m_rootNode || !FileManager::s_mgr)
        return;
    // Built from the requested id, not the loaded one, so "crate" and its variant "lr_crate" share
    // "col_crate".
    const int id = ResourceId(std::string("col_") + FileManager::s_mgr->_GetName(m_resId));
    if (id < 0)
        return;
    // A temporary model, loaded without animation; its tree leaves the scene when this function
    // returns. Its m_meshNode is null unless it has exactly one mesh node of the leading kind, and
    // then no selector is set.
    SceneObject collision(id, false);
    CustomSceneManager* manager = CustomSceneManager::Get();
    boost::intrusive_ptr<scene::ISceneNode> node = manager->getSceneNodeFromName(nodeName, m_rootNode.get());
    auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(collision.m_meshNode);
    if (!meshNode || !meshNode->getMesh())
        return;
    // The triangles come from the companion's mesh but are placed by the named node of this model.
    m_rootNode->setTriangleSelector(
        new scene::COctTreeTriangleSelector(meshNode->getMesh(), node.get(), 32, false));
}

bool SceneObject::CollideRay(core::vector3df const& start, core::vector3df const& direction,
                             core::vector3df& outPoint, core::triangle3df& outTriangle)
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    if (!m_rootNode || !m_rootNode->getTriangleSelector() || !manager || !manager->getSceneCollisionManager())
        return false;
    // The ray is a segment whose reach is the length of direction: from (0,5,0) with (0,-10,0) it
    // ends at (0,-5,0). A unit vector would test one unit only.
    return manager->getSceneCollisionManager()->getCollisionPoint(core::line3df(start, start + direction),
                                                                  m_rootNode->getTriangleSelector(), outPoint,
                                                                  outTriangle);
}

// ---- sharing ----

bool SceneObject::CheckCompatibilityForSharing(SceneObject const* other) const
{
    if (!other)
        return false;
    // Both objects must have a motion node of the same name, or neither one. For the animation
    // sets only their presence is compared, not whether they are the same set.
    if ((m_motionNode != nullptr) != (other->m_motionNode != nullptr))
        return false;
    if (m_motionNode && std::strcmp(m_motionNode->getName(), other->m_motionNode->getName()) != 0)
        return false;
    return (m_animationSet != nullptr) == (other->m_animationSet != nullptr);
}

// Ranks candidates for the reference role: 0 for nothing to offer, 1 for a motion node, 2 for an
// animation set, 3 for both, so a set outweighs a motion node.
int SceneObject::GetSharingReferenceInterest() const
{
    if (!m_animationSet)
        return m_motionNode ? 1 : 0;
    return 2 + (m_motionNode ? 1 : 0);
}

void SceneObject::MakeCompatibleForSharing(SceneObject const* reference, int)
{
    if (!reference)
        return;
    // Fills gaps only; a set or motion node already present is kept. The set is shared by pointer,
    // while the motion node is looked up by name through InitMotion with the reference's heading
    // settings.
    if (!m_animationSet)
        m_animationSet = reference->m_animationSet;
    if (!m_motionNode && reference->m_motionNode)
        InitMotion(reference->m_motionNode->getName(), reference->m_motionHeadingEnabled,
                   reference->m_motionHeadingOffset);
}
