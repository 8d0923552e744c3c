/*
 * Loads a scene object, hangs it under the scene manager's root and draws it in two passes around
 * the post effects. Load also changes shared settings: the lightmap factors, the active camera,
 * the overlay width and the active effects. Update and Draw do nothing until Load has stored the
 * object.
 */
#include "App/MenuBackground.h"

#include "Data/FileManager.h"
#include "Effects/LightManager.h"
#include "Effects/PostEffects.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/video/driver/IVideoDriver.h"

MenuBackground::MenuBackground() = default;

MenuBackground::~MenuBackground()
{
    Unload();
}

bool MenuBackground::Load(bool postEffect)
{
    if (m_object)
        return true;
    if (m_failed)
        return false;
    // Counts as failed until the last step, so every early return below leaves the failure
    // recorded.
    m_failed = true;
    CustomSceneManager* scene = CustomSceneManager::Get();
    FileManager* files = FileManager::s_mgr;
    int const sceneId = files ? files->_GetId(kSceneName) : -1;
    if (!scene || sceneId < 0)
        return false;
    // The file manager cannot be null here, since sceneId is -1 without one.
    int const irradianceId = files->_GetId(kIrradianceName);
    // The menu scene's lightmaps are authored at half strength.
    float const lightmapFactor[4] = {2.0f, 2.0f, 2.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        SceneObject::c_lightmapFactor[i] = lightmapFactor[i];
    if (irradianceId != -1 && scene->GetLightManager())
        scene->GetLightManager()->LoadIrradiance(irradianceId);
    // Held locally until the load is complete, so a failure destroys it before its root joins the
    // scene.
    auto object = std::make_unique<SceneObject>(sceneId, true);
    if (!object->IsLoaded())
        return false;
    // Without its irradiance the scene is drawn in its own colours.
    if (irradianceId == -1)
        SceneObject::DisableLighting(object->GetRootNode());
    if (object->GetNumAnims() > 0)
        object->SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
    boost::intrusive_ptr<lumora::scene::ISceneNode> root(object->GetRootNode());
    scene->getRootSceneNode()->addChild(root);
    boost::intrusive_ptr<lumora::scene::ISceneNode> const node = root->getSceneNodeFromType(scenekinds::kFreeCamera);
    // If the scene has no such camera node, the active camera stays as it was.
    if (auto* camera = dynamic_cast<lumora::scene::ICameraSceneNode*>(node.get())) {
        camera->setNearValue(kNear);
        camera->setFarValue(kFar);
        scene->setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(camera));
    }
    // The menu scene's overlay layer is drawn a little wider than a level's.
    scene->SetOverlayFovScale(kOverlayFovScale);
    if (PostEffects* stack = PostEffects::s_instance) {
        stack->DesactivateAllEffects();
        if (postEffect)
            stack->ActivateEffect(PostEffects::MenuBackground, 0);
    }
    m_sceneManager = scene;
    m_object = std::move(object);
    m_failed = false;
    return true;
}

void MenuBackground::Update(int ms)
{
    if (m_object)
        m_object->Update(ms);
}

bool MenuBackground::Draw()
{
    if (!m_object || !m_sceneManager)
        return false;
    // The overlay layers come after the post effects, everything else before them.
    constexpr int kOverlayLayers = 0x10 | 0x20;
    int const mask = CustomSceneManager::s_drawMask;
    PostEffects* stack = PostEffects::s_instance;
    if (stack)
        stack->PreDraw(false);
    // With a mask of 0xFF this pass draws 0xCF and the second one 0x30. A layer the caller had
    // switched off stays off in both.
    CustomSceneManager::s_drawMask = mask & ~kOverlayLayers;
    m_sceneManager->drawAll();
    // The caller's mask is back before PostDraw runs, so the stack never sees the mask of a single
    // pass.
    CustomSceneManager::s_drawMask = mask;
    if (stack)
        stack->PostDraw(false);
    CustomSceneManager::s_drawMask = mask & kOverlayLayers;
    m_sceneManager->drawAll();
    CustomSceneManager::s_drawMask = mask;
    return true;
}

void MenuBackground::Unload()
{
    // Cleared even when nothing is loaded, so that a failed load can be tried again.
    m_failed = false;
    if (!m_object)
        return;
    m_object.reset();
    if (m_sceneManager) {
        m_sceneManager->clear();
        // Comes last, once the object and the scene's contents have let go of their resources.
        if (lumora::video::IVideoDriver* driver = m_sceneManager->getVideoDriver())
            driver->removeUnused();
    }
    m_sceneManager = nullptr;
}
