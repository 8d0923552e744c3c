#pragma once
// A line of text at a point of the scene: at each draw the node's world position is projected to
// the screen and the text is drawn there in 2D, centred on that pixel, at the same pixel size
// whatever the distance. Its box is empty, so box culling and picking never find it.
//
// The node holds its font but not the collision manager it projects with: that must outlive it.
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/scene/special/ITextSceneNode.h"

#include <string>

namespace lumora::scene {

class CTextSceneNode : public ITextSceneNode {
public:
    // A null text is taken as empty.
    CTextSceneNode(int id, const boost::intrusive_ptr<gui::IGUIFont>& font, ISceneCollisionManager* collisionManager,
                   const core::vector3df& position, const wchar_t* text, video::SColor color);

    void setText(const wchar_t* text) override;
    void setTextColor(video::SColor color) override { Color = color; }
    const std::wstring& getText() const { return Text; }
    video::SColor getTextColor() const { return Color; }
    const boost::intrusive_ptr<gui::IGUIFont>& getFont() const { return Font; }
    void setFont(const boost::intrusive_ptr<gui::IGUIFont>& font) { Font = font; }
    ISceneCollisionManager* getCollisionManager() const { return Collision; }
    void setCollisionManager(ISceneCollisionManager* collisionManager) { Collision = collisionManager; }

    bool onRegisterSceneNode(const void* context) override;
    // Nothing without a font or a collision manager.
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    E_SCENE_NODE_TYPE getType() const override { return ESNT_TEXT; }
    // Text nodes are not copied: always empty.
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }

private:
    std::wstring Text;
    video::SColor Color;
    boost::intrusive_ptr<gui::IGUIFont> Font;
    ISceneCollisionManager* Collision;
    core::aabbox3df Box;
};

} // namespace lumora::scene
