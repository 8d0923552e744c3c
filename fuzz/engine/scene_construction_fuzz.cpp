// Scene construction over arbitrary bytes: a database loaded in place through the cache is
// built into a scene with its animator on the null driver with the default factory, every
// mesh node (static, level-of-detail, skinned and modular) registers with a scene manager and
// draws what it registered, particle systems run a step (on the tracks their materials and
// names find in the streamed key data), and the scene is taken down.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/node/CLODMeshSceneNode.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"

#include <vector>

using namespace lumora;
using namespace lumora::collada;

namespace {

class Registrar : public scene::CSceneManager {
public:
    explicit Registrar(const boost::intrusive_ptr<video::IVideoDriver>& driver)
        : CSceneManager(driver, nullptr, new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr)
    {
    }
    bool registerNode(scene::ISceneNode* node, const void*, const boost::intrusive_ptr<video::CMaterial>&,
                      void* renderData, scene::E_SCENE_NODE_RENDER_PASS, const core::vector3df*, int) override
    {
        Entries.emplace_back(node, renderData);
        return true;
    }
    std::vector<std::pair<scene::ISceneNode*, void*>> Entries;
};

void visit(scene::ISceneNode& node, Registrar& registrar, int depth)
{
    if (depth > 200)
        return;
    const scene::E_SCENE_NODE_TYPE type = node.getType();
    // Particle systems run a step on the record's values and register.
    if (auto* particles = dynamic_cast<ps::IParticleSystemSceneNode*>(&node)) {
        particles->onAnimate(100.0f);
        particles->setSceneManager(&registrar);
        particles->onRegisterSceneNode(nullptr);
        (void)particles->getBoundingBox();
    }
    if (type == CMeshSceneNode::Type || type == CLODMeshSceneNode::Type || type == CSkinnedMeshSceneNode::Type ||
        type == CModularSkinnedMeshSceneNode::Type) {
        node.setSceneManager(&registrar);
        node.onRegisterSceneNode(nullptr);
        (void)node.getTransformedBoundingBox();
    }
    for (const scene::ISceneNode& child : node.getChildren())
        visit(const_cast<scene::ISceneNode&>(child), registrar, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResFileManager* cache = [] {
        lumora::init();
        return fuzzsupport::ResFileCache();
    }();
    // Particle tracks read key data streamed through the process's manager.
    static CAnimationStreamingManager* streaming = new CAnimationStreamingManager();
    (void)streaming;
    static video::CNullDriver* driver = fuzzsupport::NullDriver();
    static Registrar* registrar = [] {
        auto* r = new Registrar(boost::intrusive_ptr<video::IVideoDriver>(driver));
        r->grab();
        return r;
    }();
    {
        boost::intrusive_ptr<CResFile> loaded = cache->get(fuzzsupport::MemoryFile(data, size), nullptr, true, true);
        if (loaded) {
            CColladaDatabase db(loaded);
            boost::intrusive_ptr<CRootSceneNode> root = db.constructScene(driver, CColladaDatabase::ECF_ANIMATOR);
            if (root) {
                registrar->Entries.clear();
                visit(*root, *registrar, 0);
                for (auto [node, renderData] : registrar->Entries)
                    node->render(renderData);
                registrar->Entries.clear();
                root->removeAll();
            }
        }
    }
    cache->unloadAll();
    return 0;
}
