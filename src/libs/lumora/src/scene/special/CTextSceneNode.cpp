/*
 * Draws a text at the screen point onto which the node's 3D position falls. The node queues itself
 * for the transparent pass, and render asks the collision manager for the screen position under
 * the active camera, then hands the text to the font. Nothing is drawn without a font, a collision
 * manager and a scene manager.
 */
#include "lumora/scene/special/CTextSceneNode.h"

#include "lumora/scene/manager/CSceneManager.h"

#include <limits>

namespace lumora::scene {

// The box starts inside out, with its minimum above its maximum, which marks it as empty.
CTextSceneNode::CTextSceneNode(int id, const boost::intrusive_ptr<gui::IGUIFont>& font,
                               ISceneCollisionManager* collisionManager, const core::vector3df& position,
                               const wchar_t* text, video::SColor color)
    : ITextSceneNode(id, position),
      Text(text != nullptr ? text : L""),
      Color(color),
      Font(font),
      Collision(collisionManager),
      Box(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
          -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max())
{
}

void CTextSceneNode::setText(const wchar_t* text)
{
    Text = text != nullptr ? text : L"";
}

bool CTextSceneNode::onRegisterSceneNode(const void* context)
{
    if (SceneManager != nullptr)
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_TRANSPARENT, nullptr, ESNRP_NODE_LAYER);
    return true;
}

void CTextSceneNode::render(void*)
{
    if (!Font || Collision == nullptr || SceneManager == nullptr)
        return;
    const core::vector2d<int> at =
        Collision->getScreenCoordinatesFrom3DPosition(getAbsolutePosition(), SceneManager->getActiveCamera());
    // The rectangle is one pixel wide and high: it gives a place, not an area to fit the text
    // into.
    Font->draw(Text.c_str(), core::rect<int>(at.X, at.Y, at.X + 1, at.Y + 1), Color, true, true, nullptr);
}

} // namespace lumora::scene
