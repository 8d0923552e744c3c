/*
 * Lets tests build database meshes and nodes on a null driver and see what the nodes hand to the
 * scene manager. The fixture owns a driver and a scene manager built on it. A node given that
 * manager adds an entry for each registration, and tests compare those entries as plain values.
 * Materials for such nodes come from small renderers made through the driver's own renderer
 * manager.
 */
#pragma once
// What the construction tests share: a cache over a temporary data folder with a null driver,
// a scene manager that records registrations, and a renderer whose first pass blends.
#include "lumora/collada/file/DatabaseFixture.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/mesh/CMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/CNullShaderManager.h"
#include "vntools/LsdbScenes.h"

#include <vector>

namespace constructiontest {

using namespace lumora;
using namespace lumora::collada;
namespace lsdb = vntools::lsdb;

class RecordingSceneManager : public scene::CSceneManager {
public:
    explicit RecordingSceneManager(const boost::intrusive_ptr<video::IVideoDriver>& driver)
        : CSceneManager(driver, nullptr, new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr)
    {
    }
    // Holds raw pointers for comparison only; an entry does not keep its node or material alive.
    struct SEntry {
        scene::ISceneNode* Node;
        video::CMaterial* Material;
        std::uintptr_t RenderData;
        scene::E_SCENE_NODE_RENDER_PASS Pass;
        // The defaulted comparison lets a whole list of entries be checked with one EXPECT_EQ.
        bool operator==(const SEntry&) const = default;
    };
    // Stores the call instead of queueing the node for drawing, and always reports success.
    bool registerNode(scene::ISceneNode* node, const void*, const boost::intrusive_ptr<video::CMaterial>& material,
                      void* renderData, scene::E_SCENE_NODE_RENDER_PASS pass, const core::vector3df*, int) override
    {
        Entries.push_back({node, material.get(), reinterpret_cast<std::uintptr_t>(renderData), pass});
        return true;
    }
    std::vector<SEntry> Entries;
};

class ConstructionTest : public lsdbtest::CacheTest {
protected:
    ConstructionTest() { lumora::init(); }
    ~ConstructionTest() override
    {
        // Members would otherwise be destroyed after this body, and so after lumora::exit(). The
        // manager goes first because it was built on the driver.
        Manager.reset();
        Driver.reset();
        lumora::exit();
    }

    // A renderer of one technique and one pass, blending or not.
    boost::intrusive_ptr<video::CMaterialRenderer> Renderer(const char* name, bool blend)
    {
        video::CMaterialRendererManager& m = *Driver->getMaterialRendererManager();
        if (m.beginMaterialRenderer(name, true)) {
            m.beginTechnique("main", true);
            boost::intrusive_ptr<video::IShader> shader;
            // With any other shader manager the shader stays null, and the pass is added without
            // one.
            if (auto* shaders = dynamic_cast<video::CNullShaderManager*>(Driver->getShaderManager()))
                shader = shaders->createShader("NULL");
            video::detail::renderpass::SRenderState state;
            state.setBlendEnable(blend);
            m.addRenderPass(boost::intrusive_ptr<const video::IShader>(shader), state);
            m.endTechnique(false, 0);
        }
        return m.get(m.endMaterialRenderer());
    }

    // Must be declared before Manager, whose initialiser uses it.
    boost::intrusive_ptr<video::IVideoDriver> Driver{new video::CNullDriver(Device.get())};
    boost::intrusive_ptr<RecordingSceneManager> Manager{new RecordingSceneManager(Driver)};
};

} // namespace constructiontest
